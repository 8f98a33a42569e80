// The extension list of a certificate, over the list operations.
#include "crypto/x509/x509_local.h"
#include "tolvane/x509v3.h"

// Forwards each call to the list functions, handing them the certificate's own extension list.
// Readers and the delete pass the list pointer, while the two adders pass its address, so that a
// list can be created where the certificate had none.
extern "C" int X509_get_ext_count(const X509* x) { return X509v3_get_ext_count(x->cert_info.extensions); }

// The search starts after lastpos: pass -1 first, then the previous result to find the next match.
extern "C" int X509_get_ext_by_NID(const X509* x, int nid, int lastpos) {
  return X509v3_get_ext_by_NID(x->cert_info.extensions, nid, lastpos);
}

extern "C" int X509_get_ext_by_OBJ(const X509* x, const ASN1_OBJECT* obj, int lastpos) {
  return X509v3_get_ext_by_OBJ(x->cert_info.extensions, obj, lastpos);
}

extern "C" int X509_get_ext_by_critical(const X509* x, int crit, int lastpos) {
  return X509v3_get_ext_by_critical(x->cert_info.extensions, crit, lastpos);
}

extern "C" X509_EXTENSION* X509_get_ext(const X509* x, int loc) { return X509v3_get_ext(x->cert_info.extensions, loc); }

// The removed extension is handed to the caller, who must free it.
extern "C" X509_EXTENSION* X509_delete_ext(X509* x, int loc) {
  return X509v3_delete_ext(x->cert_info.extensions, loc);
}

extern "C" int X509_add_ext(X509* x, X509_EXTENSION* ex, int loc) {
  // The list pointer that comes back is reduced to 1 or 0.
  return X509v3_add_ext(&x->cert_info.extensions, ex, loc) != nullptr;
}

extern "C" void* X509_get_ext_d2i(const X509* x, int nid, int* crit, int* idx) {
  return X509V3_get_d2i(x->cert_info.extensions, nid, crit, idx);
}

extern "C" int X509_add1_ext_i2d(X509* x, int nid, void* value, int crit, unsigned long flags) {
  return X509V3_add1_i2d(&x->cert_info.extensions, nid, value, crit, flags);
}
