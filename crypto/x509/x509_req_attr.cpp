// The attribute list of a request. Changes mark the saved encoding
// modified, so that signing covers the attributes added or removed.
#include "crypto/x509/x509_crl_local.h"

// Passes each call on to the X509at functions with the request's attribute list. The readers leave
// the request untouched, and the calls that change the list set the modified flag only after the
// change has succeeded.
extern "C" int X509_REQ_get_attr_count(const X509_REQ* req) {
  return X509at_get_attr_count(req->req_info.attributes);
}
extern "C" int X509_REQ_get_attr_by_NID(const X509_REQ* req, int nid, int lastpos) {
  return X509at_get_attr_by_NID(req->req_info.attributes, nid, lastpos);
}
extern "C" int X509_REQ_get_attr_by_OBJ(const X509_REQ* req, const ASN1_OBJECT* obj, int lastpos) {
  return X509at_get_attr_by_OBJ(req->req_info.attributes, obj, lastpos);
}
extern "C" X509_ATTRIBUTE* X509_REQ_get_attr(const X509_REQ* req, int loc) {
  return X509at_get_attr(req->req_info.attributes, loc);
}

extern "C" X509_ATTRIBUTE* X509_REQ_delete_attr(X509_REQ* req, int loc) {
  X509_ATTRIBUTE* attr = X509at_delete_attr(req->req_info.attributes, loc);
  // The removed attribute passes to the caller, who frees it. When loc names none, nothing has
  // changed and the saved encoding still holds.
  if (attr != nullptr) req->req_info.enc.modified = 1;
  return attr;
}

extern "C" int X509_REQ_add1_attr(X509_REQ* req, X509_ATTRIBUTE* attr) {
  // The list goes in by address, because a request without attributes may have no list yet and the
  // call may have to create one.
  if (X509at_add1_attr(&req->req_info.attributes, attr) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

extern "C" int X509_REQ_add1_attr_by_OBJ(X509_REQ* req, const ASN1_OBJECT* obj, int type, const unsigned char* bytes,
                                         int len) {
  if (X509at_add1_attr_by_OBJ(&req->req_info.attributes, obj, type, bytes, len) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

// X509_REQ_add_extensions_nid comes through here, so adding extensions also marks the encoding as
// modified.
extern "C" int X509_REQ_add1_attr_by_NID(X509_REQ* req, int nid, int type, const unsigned char* bytes, int len) {
  if (X509at_add1_attr_by_NID(&req->req_info.attributes, nid, type, bytes, len) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

extern "C" int X509_REQ_add1_attr_by_txt(X509_REQ* req, const char* attrname, int type, const unsigned char* bytes,
                                         int len) {
  if (X509at_add1_attr_by_txt(&req->req_info.attributes, attrname, type, bytes, len) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}
