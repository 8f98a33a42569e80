// Fuzz target of the PKCS#1 key decoders. The input is decoded as a private
// and as a public key; what decodes must encode again, decode from that
// encoding once more, and survive the key check and a release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/rsa.h"

namespace {

using decoder = RSA* (*)(RSA**, const unsigned char**, long);
using encoder = int (*)(const RSA*, unsigned char**);

void check_round_trip(const uint8_t* data, size_t size, decoder decode, encoder encode,
                      bool private_key) {
  const unsigned char* p = data;
  RSA* rsa = decode(nullptr, &p, static_cast<long>(size));
  if (rsa == nullptr) return;
  size_t consumed = static_cast<size_t>(p - data);
  if (consumed == 0 || consumed > size) std::abort();
  int len = encode(rsa, nullptr);
  if (len > 0) {
    std::vector<unsigned char> der(static_cast<size_t>(len));
    unsigned char* out = der.data();
    if (encode(rsa, &out) != len || out != der.data() + len) std::abort();
    const unsigned char* q = der.data();
    RSA* again = decode(nullptr, &q, len);
    if (again == nullptr) std::abort();
    RSA_free(again);
  }
  // Small keys only: the check tests primality.
  if (private_key && RSA_bits(rsa) <= 1024) RSA_check_key(rsa);
  RSA_free(rsa);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  check_round_trip(data, size, d2i_RSAPrivateKey, i2d_RSAPrivateKey, true);
  check_round_trip(data, size, d2i_RSAPublicKey, i2d_RSAPublicKey, false);
  ERR_clear_error();
  return 0;
}
