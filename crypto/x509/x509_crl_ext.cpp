// The extension lists of CRLs and of their entries, over the list
// operations. None of them marks the saved encoding: signing re-encodes.
#include "crypto/x509/x509_crl_local.h"
#include "tolvane/x509v3.h"

// Applies the shared extension list functions to the extensions field of a CRL or of one of its
// revoked entries, which are separate lists. Reading and deleting pass the list itself, while
// adding passes the field's address, so that a list can be created where there was none. An
// extension from a get call still belongs to the list. Searches resume after lastpos, with -1 for
// the start.
extern "C" int X509_CRL_get_ext_count(const X509_CRL* x) { return X509v3_get_ext_count(x->crl.extensions); }
extern "C" int X509_CRL_get_ext_by_NID(const X509_CRL* x, int nid, int lastpos) {
  return X509v3_get_ext_by_NID(x->crl.extensions, nid, lastpos);
}
extern "C" int X509_CRL_get_ext_by_OBJ(const X509_CRL* x, const ASN1_OBJECT* obj, int lastpos) {
  return X509v3_get_ext_by_OBJ(x->crl.extensions, obj, lastpos);
}
extern "C" int X509_CRL_get_ext_by_critical(const X509_CRL* x, int crit, int lastpos) {
  return X509v3_get_ext_by_critical(x->crl.extensions, crit, lastpos);
}
extern "C" X509_EXTENSION* X509_CRL_get_ext(const X509_CRL* x, int loc) {
  return X509v3_get_ext(x->crl.extensions, loc);
}
// The removed extension passes to the caller, who has to free it.
extern "C" X509_EXTENSION* X509_CRL_delete_ext(X509_CRL* x, int loc) {
  return X509v3_delete_ext(x->crl.extensions, loc);
}
// The list takes a copy, so ex stays with the caller; a loc of -1 appends.
extern "C" int X509_CRL_add_ext(X509_CRL* x, X509_EXTENSION* ex, int loc) {
  return X509v3_add_ext(&x->crl.extensions, ex, loc) != nullptr;
}

// The typed forms, through the extension methods.
extern "C" void* X509_CRL_get_ext_d2i(const X509_CRL* x, int nid, int* crit, int* idx) {
  return X509V3_get_d2i(x->crl.extensions, nid, crit, idx);
}
// The flags decide what happens when the extension is already there; 0 makes a second one an
// error.
extern "C" int X509_CRL_add1_ext_i2d(X509_CRL* x, int nid, void* value, int crit, unsigned long flags) {
  return X509V3_add1_i2d(&x->crl.extensions, nid, value, crit, flags);
}

extern "C" int X509_REVOKED_get_ext_count(const X509_REVOKED* x) { return X509v3_get_ext_count(x->extensions); }
extern "C" int X509_REVOKED_get_ext_by_NID(const X509_REVOKED* x, int nid, int lastpos) {
  return X509v3_get_ext_by_NID(x->extensions, nid, lastpos);
}
extern "C" int X509_REVOKED_get_ext_by_OBJ(const X509_REVOKED* x, const ASN1_OBJECT* obj, int lastpos) {
  return X509v3_get_ext_by_OBJ(x->extensions, obj, lastpos);
}
extern "C" int X509_REVOKED_get_ext_by_critical(const X509_REVOKED* x, int crit, int lastpos) {
  return X509v3_get_ext_by_critical(x->extensions, crit, lastpos);
}
extern "C" X509_EXTENSION* X509_REVOKED_get_ext(const X509_REVOKED* x, int loc) {
  return X509v3_get_ext(x->extensions, loc);
}
extern "C" X509_EXTENSION* X509_REVOKED_delete_ext(X509_REVOKED* x, int loc) {
  return X509v3_delete_ext(x->extensions, loc);
}
extern "C" int X509_REVOKED_add_ext(X509_REVOKED* x, X509_EXTENSION* ex, int loc) {
  return X509v3_add_ext(&x->extensions, ex, loc) != nullptr;
}
extern "C" void* X509_REVOKED_get_ext_d2i(const X509_REVOKED* x, int nid, int* crit, int* idx) {
  return X509V3_get_d2i(x->extensions, nid, crit, idx);
}
extern "C" int X509_REVOKED_add1_ext_i2d(X509_REVOKED* x, int nid, void* value, int crit, unsigned long flags) {
  return X509V3_add1_i2d(&x->extensions, nid, value, crit, flags);
}
