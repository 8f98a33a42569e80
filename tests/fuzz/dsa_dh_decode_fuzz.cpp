// Fuzz target of the DSA and DH decoders: the input is decoded as a DSA
// signature, private key, public key and parameters, and as PKCS#3 and X9.42
// DH parameters; what decodes must encode again and decode from that
// encoding once more. Small decoded private keys sign
// and verify, so that degenerate parameters show whether any retry loop is
// unbounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/dh.h"
#include "tolvane/dsa.h"
#include "tolvane/err.h"

namespace {

template <class T>
using decoder = T* (*)(T**, const unsigned char**, long);
template <class T>
using encoder = int (*)(const T*, unsigned char**);

template <class T>
T* round_trip(const uint8_t* data, size_t size, decoder<T> decode, encoder<T> encode,
              void (*release)(T*)) {
  const unsigned char* p = data;
  T* value = decode(nullptr, &p, static_cast<long>(size));
  if (value == nullptr) return nullptr;
  const size_t consumed = static_cast<size_t>(p - data);
  if (consumed == 0 || consumed > size) std::abort();
  const int len = encode(value, nullptr);
  if (len > 0) {
    std::vector<unsigned char> der(static_cast<size_t>(len));
    unsigned char* out = der.data();
    if (encode(value, &out) != len || out != der.data() + len) std::abort();
    const unsigned char* q = der.data();
    T* again = decode(nullptr, &q, len);
    if (again == nullptr) std::abort();
    release(again);
  }
  return value;
}

// Sizes that keep one run short.
bool small(const DSA* dsa) {
  const BIGNUM *p, *q, *g;
  DSA_get0_pqg(dsa, &p, &q, &g);
  return BN_num_bits(p) <= 256 && BN_num_bits(q) <= 256;
}

void sign_and_verify(DSA* dsa) {
  const unsigned char digest[32] = {1, 2, 3};
  DSA_SIG* sig = DSA_do_sign(digest, sizeof(digest), dsa);
  if (sig != nullptr && DSA_do_verify(digest, sizeof(digest), sig, dsa) < 0) {
    const BIGNUM* q = DSA_get0_q(dsa);
    const int qbits = BN_num_bits(q);
    // Verification refuses other sizes of q, and nothing else of a key
    // that just signed.
    if (qbits == 160 || qbits == 224 || qbits == 256) std::abort();
  }
  DSA_SIG_free(sig);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  DSA_SIG_free(round_trip<DSA_SIG>(data, size, d2i_DSA_SIG, i2d_DSA_SIG, DSA_SIG_free));
  if (DSA* dsa = round_trip<DSA>(data, size, d2i_DSAPrivateKey, i2d_DSAPrivateKey, DSA_free)) {
    if (small(dsa)) sign_and_verify(dsa);
    DSA_free(dsa);
  }
  DSA_free(round_trip<DSA>(data, size, d2i_DSAPublicKey, i2d_DSAPublicKey, DSA_free));
  DSA_free(round_trip<DSA>(data, size, d2i_DSAparams, i2d_DSAparams, DSA_free));
  DH_free(round_trip<DH>(data, size, d2i_DHparams, i2d_DHparams, DH_free));
  DH_free(round_trip<DH>(data, size, d2i_DHxparams, i2d_DHxparams, DH_free));
  ERR_clear_error();
  return 0;
}
