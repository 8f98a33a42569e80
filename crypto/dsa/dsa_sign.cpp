// The signature fronts: through the key's method, with a DSA_SIG or with its
// DER form.
#include <cstring>

#include "crypto/dsa/dsa_local.h"
#include "frame/callback.h"
#include "tolvane/asn1.h"

namespace {

constexpr const char source_path[] = "crypto/dsa/dsa_sign";

}  // namespace

extern "C" DSA_SIG* DSA_do_sign(const unsigned char* dgst, int dlen, DSA* dsa) {
  return frame::invoke_callback(dsa->meth->dsa_do_sign, dgst, dlen, dsa);
}

extern "C" int DSA_sign_setup(DSA* dsa, BN_CTX* ctx, BIGNUM** kinvp, BIGNUM** rp) {
  return frame::invoke_callback(dsa->meth->dsa_sign_setup, dsa, ctx, kinvp, rp);
}

extern "C" int DSA_do_verify(const unsigned char* dgst, int dgst_len, DSA_SIG* sig, DSA* dsa) {
  return frame::invoke_callback(dsa->meth->dsa_do_verify, dgst, dgst_len, sig, dsa);
}

// The largest DER signature: two INTEGERs of q's length plus a leading zero.
extern "C" int DSA_size(const DSA* dsa) {
  if (dsa->q == nullptr) return 0;
  const int integer_length = (BN_num_bits(dsa->q) + 7) / 8 + 1;
  const int element = ASN1_object_size(0, integer_length, V_ASN1_INTEGER);
  return ASN1_object_size(1, 2 * element, V_ASN1_SEQUENCE);
}

extern "C" int DSA_sign(int, const unsigned char* dgst, int dlen, unsigned char* sig,
                        unsigned int* siglen, DSA* dsa) {
  DSA_SIG* s = DSA_do_sign(dgst, dlen, dsa);
  const int len = s != nullptr ? i2d_DSA_SIG(s, &sig) : 0;
  DSA_SIG_free(s);
  if (len <= 0) {
    *siglen = 0;
    return 0;
  }
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

// Only the exact DER form is accepted: a signature that decodes but does not
// encode back to the same bytes is an error, not a mismatch.
extern "C" int DSA_verify(int, const unsigned char* dgst, int dgst_len,
                          const unsigned char* sigbuf, int siglen, DSA* dsa) {
  DSA_SIG* s = DSA_SIG_new();
  if (s == nullptr) return -1;
  int ret = -1;
  unsigned char* der = nullptr;
  int derlen = -1;
  const unsigned char* p = sigbuf;
  if (d2i_DSA_SIG(&s, &p, siglen) == nullptr) goto done;
  derlen = i2d_DSA_SIG(s, &der);
  if (derlen != siglen || std::memcmp(sigbuf, der, static_cast<size_t>(derlen)) != 0) goto done;
  ret = DSA_do_verify(dgst, dgst_len, s, dsa);
done:
  if (derlen > 0) CRYPTO_clear_free(der, static_cast<size_t>(derlen), source_path, __LINE__);
  DSA_SIG_free(s);
  return ret;
}
