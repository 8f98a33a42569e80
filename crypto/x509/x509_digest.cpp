// Digests of certificates, names and public keys.
#include <cstring>

#include "crypto/x509/x509_local.h"
#include "tolvane/evp.h"
#include "tolvane/x509v3.h"
#include "tolvane/pkcs7.h"

// Hashes the DER of whole structures through their ASN.1 items, except that a certificate's SHA-1
// may come from its cache and a public key is hashed as bare key bits.
extern "C" int X509_digest(const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len) {
  // The test compares method pointers, so a different SHA-1 method object takes the full path
  // below. The cached hash counts only once the extension cache is set and not marked as lacking a
  // fingerprint.
  if (type == EVP_sha1() && (data->ex_flags & EXFLAG_SET) && !(data->ex_flags & EXFLAG_NO_FINGERPRINT)) {
    if (len != nullptr) *len = sizeof data->sha1_hash;
    std::memcpy(md, data->sha1_hash, sizeof data->sha1_hash);
    return 1;
  }
  return ASN1_item_digest(X509_item(), type, const_cast<X509*>(data), md, len);
}

extern "C" int X509_pubkey_digest(const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len) {
  const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(data);
  if (key == nullptr) return 0;
  // Only the content of the bit string is hashed, without the algorithm identifier.
  return EVP_Digest(key->data, static_cast<size_t>(key->length), md, len, type, nullptr);
}

extern "C" int X509_NAME_digest(const X509_NAME* data, const EVP_MD* type, unsigned char* md, unsigned int* len) {
  return ASN1_item_digest(X509_NAME_item(), type, const_cast<X509_NAME*>(data), md, len);
}

extern "C" int PKCS7_ISSUER_AND_SERIAL_digest(PKCS7_ISSUER_AND_SERIAL* data, const EVP_MD* type, unsigned char* md,
                                              unsigned int* len) {
  return ASN1_item_digest(PKCS7_ISSUER_AND_SERIAL_item(), type, data, md, len);
}
