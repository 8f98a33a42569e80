// Public keys of any type as DER SubjectPublicKeyInfo.
#include "crypto/x509/x509_local.h"

// Converts between a key object and its DER by way of a temporary X509_PUBKEY; when reading, the
// key is fetched with its own reference, so it survives the freeing of that record.
extern "C" EVP_PKEY* d2i_PUBKEY(EVP_PKEY** a, const unsigned char** pp, long length) {
  const unsigned char* q = *pp;
  X509_PUBKEY* xpk = d2i_X509_PUBKEY(nullptr, &q, length);
  if (xpk == nullptr) return nullptr;
  EVP_PKEY* pktmp = X509_PUBKEY_get(xpk);
  X509_PUBKEY_free(xpk);
  if (pktmp == nullptr) return nullptr;
  *pp = q;
  if (a != nullptr) {
    EVP_PKEY_free(*a);
    *a = pktmp;
  }
  return pktmp;
}

extern "C" int i2d_PUBKEY(EVP_PKEY* a, unsigned char** pp) {
  if (a == nullptr) return 0;
  X509_PUBKEY* xpk = nullptr;
  if (!X509_PUBKEY_set(&xpk, a)) return -1;
  // The length or error is kept until the temporary record is gone.
  int ret = i2d_X509_PUBKEY(xpk, pp);
  X509_PUBKEY_free(xpk);
  return ret;
}
