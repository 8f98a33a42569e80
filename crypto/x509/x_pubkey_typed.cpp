// RSA, DSA and EC keys as DER SubjectPublicKeyInfo, through the key object.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/rsa.h"

namespace {

// Reads and writes the public keys of three algorithms with one pair of templates. Each exported
// function supplies the accessor for its key type, and the generic d2i_PUBKEY and i2d_PUBKEY do
// the DER work on a temporary EVP_PKEY.
constexpr const char source_path[] = "crypto/x509/x_pubkey_typed";

template <class Key>
Key* d2i_typed(Key** a, const unsigned char** pp, long length, Key* (*get1)(EVP_PKEY*),
               void (*key_free)(Key*)) {
  // A local cursor keeps *pp in place until the key is known to be of the wanted type.
  const unsigned char* q = *pp;
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &q, length);
  if (pkey == nullptr) return nullptr;
  // get1 returns a reference of its own, so the key survives the freeing of its wrapper. When it
  // returns null, neither *a nor *pp has changed.
  Key* key = get1(pkey);
  EVP_PKEY_free(pkey);
  if (key == nullptr) return nullptr;
  *pp = q;
  if (a != nullptr) {
    if (*a != nullptr) key_free(*a);
    *a = key;
  }
  return key;
}

template <class Key>
int i2d_typed(Key* a, unsigned char** pp, int (*set1)(EVP_PKEY*, Key*), int func) {
  // A null key writes nothing and gives 0, while -1 reports a failure.
  if (a == nullptr) return 0;
  EVP_PKEY* pktmp = EVP_PKEY_new();
  if (pktmp == nullptr) {
    err_raise(ERR_LIB_ASN1, func, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  set1(pktmp, a);
  int ret = i2d_PUBKEY(pktmp, pp);
  EVP_PKEY_free(pktmp);
  return ret;
}

}  // namespace

extern "C" RSA* d2i_RSA_PUBKEY(RSA** a, const unsigned char** pp, long length) {
  return d2i_typed(a, pp, length, EVP_PKEY_get1_RSA, RSA_free);
}
extern "C" int i2d_RSA_PUBKEY(RSA* a, unsigned char** pp) {
  return i2d_typed(a, pp, EVP_PKEY_set1_RSA, ASN1_F_I2D_RSA_PUBKEY);
}
extern "C" DSA* d2i_DSA_PUBKEY(DSA** a, const unsigned char** pp, long length) {
  return d2i_typed(a, pp, length, EVP_PKEY_get1_DSA, DSA_free);
}
extern "C" int i2d_DSA_PUBKEY(DSA* a, unsigned char** pp) {
  return i2d_typed(a, pp, EVP_PKEY_set1_DSA, ASN1_F_I2D_DSA_PUBKEY);
}
extern "C" EC_KEY* d2i_EC_PUBKEY(EC_KEY** a, const unsigned char** pp, long length) {
  return d2i_typed(a, pp, length, EVP_PKEY_get1_EC_KEY, EC_KEY_free);
}
extern "C" int i2d_EC_PUBKEY(EC_KEY* a, unsigned char** pp) {
  return i2d_typed(a, pp, EVP_PKEY_set1_EC_KEY, ASN1_F_I2D_EC_PUBKEY);
}
