// The extension lists of requests, request entries, basic responses and
// single responses: each operation is the extension-list operation on the
// owner's list.
#include "crypto/ocsp/ocsp_local.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using extension_list = STACK_OF(X509_EXTENSION);

// Reaches the extension list inside four record types through one overloaded name, then stamps out
// the same set of C accessors for each type from a macro. Each accessor selects its list_of
// overload by the type of its first argument and hands that list to the generic extension call.
// Reading and deleting pass the list pointer itself, while adding passes the address of the
// owner's field. The accessors do not test the owner for null, so it must point at a live record.
extension_list** list_of(OCSP_REQUEST* x) { return &x->tbsRequest.requestExtensions; }
extension_list** list_of(OCSP_ONEREQ* x) { return &x->singleRequestExtensions; }
extension_list** list_of(OCSP_BASICRESP* x) { return &x->tbsResponseData.responseExtensions; }
extension_list** list_of(OCSP_SINGLERESP* x) { return &x->singleExtensions; }

template <typename T>
int add_ext(T* x, X509_EXTENSION* ex, int loc) {
  // Only whether the list call gave a pointer matters here, so callers get the 1 or 0 of a C
  // status. Passing the field's address lets a list that is still null be created and stored in
  // the owner.
  return X509v3_add_ext(list_of(x), ex, loc) != nullptr ? 1 : 0;
}

}  // namespace

// T is pasted into the function names as well as used as a type, so it must be a plain typedef
// name that has a list_of overload: OCSP_ONEREQ yields OCSP_ONEREQ_get_ext_count and its siblings.
#define QZ_OCSP_EXTENSION_LIST(T)                                                              \
  extern "C" int T##_get_ext_count(T* x) { return X509v3_get_ext_count(*list_of(x)); }         \
  extern "C" int T##_get_ext_by_NID(T* x, int nid, int lastpos) {                              \
    return X509v3_get_ext_by_NID(*list_of(x), nid, lastpos);                                   \
  }                                                                                            \
  extern "C" int T##_get_ext_by_OBJ(T* x, const ASN1_OBJECT* obj, int lastpos) {               \
    return X509v3_get_ext_by_OBJ(*list_of(x), obj, lastpos);                                   \
  }                                                                                            \
  extern "C" int T##_get_ext_by_critical(T* x, int crit, int lastpos) {                        \
    return X509v3_get_ext_by_critical(*list_of(x), crit, lastpos);                             \
  }                                                                                            \
  extern "C" X509_EXTENSION* T##_get_ext(T* x, int loc) {                                      \
    return X509v3_get_ext(*list_of(x), loc);                                                   \
  }                                                                                            \
  extern "C" X509_EXTENSION* T##_delete_ext(T* x, int loc) {                                   \
    return X509v3_delete_ext(*list_of(x), loc);                                                \
  }                                                                                            \
  extern "C" void* T##_get1_ext_d2i(T* x, int nid, int* crit, int* idx) {                      \
    return X509V3_get_d2i(*list_of(x), nid, crit, idx);                                        \
  }                                                                                            \
  extern "C" int T##_add1_ext_i2d(T* x, int nid, void* value, int crit, unsigned long flags) { \
    return X509V3_add1_i2d(list_of(x), nid, value, crit, flags);                               \
  }                                                                                            \
  extern "C" int T##_add_ext(T* x, X509_EXTENSION* ex, int loc) { return add_ext(x, ex, loc); }

QZ_OCSP_EXTENSION_LIST(OCSP_REQUEST)
QZ_OCSP_EXTENSION_LIST(OCSP_ONEREQ)
QZ_OCSP_EXTENSION_LIST(OCSP_BASICRESP)
QZ_OCSP_EXTENSION_LIST(OCSP_SINGLERESP)

#undef QZ_OCSP_EXTENSION_LIST
