// A key's attribute list (the PKCS#8 attributes kept with a private key),
// created on the first addition and owned by the key.
#include "crypto/evp/pkey_local.h"
#include "tolvane/x509.h"

// Forwards attribute calls on a key to the X509at list functions, working on key->attributes. The
// readers and the delete call pass the list pointer itself, while the add calls pass its address
// so that a newly created list can be stored in the key. No lock is taken here, so callers that
// share a key must order their own changes.
extern "C" int EVP_PKEY_get_attr_count(const EVP_PKEY* key) { return X509at_get_attr_count(key->attributes); }

// The search starts after lastpos: -1 begins at the front, and passing back the index just
// returned finds the next match.
extern "C" int EVP_PKEY_get_attr_by_NID(const EVP_PKEY* key, int nid, int lastpos) {
  return X509at_get_attr_by_NID(key->attributes, nid, lastpos);
}

extern "C" int EVP_PKEY_get_attr_by_OBJ(const EVP_PKEY* key, const ASN1_OBJECT* obj, int lastpos) {
  return X509at_get_attr_by_OBJ(key->attributes, obj, lastpos);
}

extern "C" X509_ATTRIBUTE* EVP_PKEY_get_attr(const EVP_PKEY* key, int loc) {
  return X509at_get_attr(key->attributes, loc);
}

// The removed attribute is handed to the caller and is no longer released with the key.
extern "C" X509_ATTRIBUTE* EVP_PKEY_delete_attr(EVP_PKEY* key, int loc) {
  return X509at_delete_attr(key->attributes, loc);
}

extern "C" int EVP_PKEY_add1_attr(EVP_PKEY* key, X509_ATTRIBUTE* attr) {
  return X509at_add1_attr(&key->attributes, attr) != nullptr;
}

extern "C" int EVP_PKEY_add1_attr_by_OBJ(EVP_PKEY* key, const ASN1_OBJECT* obj, int type,
                                         const unsigned char* bytes, int len) {
  return X509at_add1_attr_by_OBJ(&key->attributes, obj, type, bytes, len) != nullptr;
}

extern "C" int EVP_PKEY_add1_attr_by_NID(EVP_PKEY* key, int nid, int type, const unsigned char* bytes, int len) {
  return X509at_add1_attr_by_NID(&key->attributes, nid, type, bytes, len) != nullptr;
}

extern "C" int EVP_PKEY_add1_attr_by_txt(EVP_PKEY* key, const char* attrname, int type,
                                         const unsigned char* bytes, int len) {
  return X509at_add1_attr_by_txt(&key->attributes, attrname, type, bytes, len) != nullptr;
}
