// Decoding an extension's value through its method, alone or found by NID
// in an extension list.
#include "crypto/x509v3/v3_local.h"
#include "frame/callback.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

// Decodes and frees extension values through the method registered for their type. X509V3_get_d2i
// searches a list by NID and passes the match to X509V3_EXT_d2i, which finds the method and calls
// x509v3_ext_value_d2i. A method with an ASN.1 item is served by that item, an older one by its
// own callbacks. The decoded value belongs to the caller and must be freed through the same
// method.
void* x509v3_ext_value_d2i(const X509V3_EXT_METHOD* method, const ASN1_OCTET_STRING* data) {
  const unsigned char* p = ASN1_STRING_get0_data(data);
  const long len = ASN1_STRING_length(data);
  if (method->it != nullptr) {
    return ASN1_item_d2i(nullptr, &p, len, frame::invoke_callback(method->it));
  }
  if (method->d2i == nullptr) return nullptr;
  return frame::invoke_callback(method->d2i, static_cast<void*>(nullptr), &p, len);
}

// Tests the item first, as decoding does, so a value is released by the same mechanism that made
// it.
void x509v3_ext_value_free(const X509V3_EXT_METHOD* method, void* value) {
  if (value == nullptr) return;
  if (method->it != nullptr) {
    ASN1_item_free(static_cast<ASN1_VALUE*>(value), frame::invoke_callback(method->it));
  } else if (method->ext_free != nullptr) {
    frame::invoke_callback(method->ext_free, value);
  }
}

extern "C" const X509V3_EXT_METHOD* X509V3_EXT_get(X509_EXTENSION* ext) {
  const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(ext));
  // An identifier without a NID cannot be looked up, so it counts as having no method.
  if (nid == NID_undef) return nullptr;
  return X509V3_EXT_get_nid(nid);
}

extern "C" void* X509V3_EXT_d2i(X509_EXTENSION* ext) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext);
  if (method == nullptr) return nullptr;
  return x509v3_ext_value_d2i(method, X509_EXTENSION_get_data(ext));
}

// With idx the search resumes after *idx and stops at the first match; without it the whole list
// is scanned, so that a repeat is noticed. On a null result crit tells why: -1 absent, -2
// repeated, 0 or more present but not decoded.
extern "C" void* X509V3_get_d2i(const STACK_OF(X509_EXTENSION)* x, int nid, int* crit, int* idx) {
  X509_EXTENSION* found = nullptr;
  if (x != nullptr) {
    int lastpos = 0;
    // Start with -1 to search from entry 0; passing back 2 goes on at 3. Lower values are raised
    // to 0.
    if (idx != nullptr) lastpos = *idx + 1 < 0 ? 0 : *idx + 1;
    for (int i = lastpos; i < sk_X509_EXTENSION_num(x); ++i) {
      X509_EXTENSION* ex = sk_X509_EXTENSION_value(x, i);
      if (OBJ_obj2nid(X509_EXTENSION_get_object(ex)) != nid) continue;
      if (idx != nullptr) {
        *idx = i;
        found = ex;
        break;
      }
      if (found != nullptr) {
        // Present more than once, and no index to tell them apart.
        if (crit != nullptr) *crit = -2;
        return nullptr;
      }
      found = ex;
    }
  }
  if (found != nullptr) {
    if (crit != nullptr) *crit = X509_EXTENSION_get_critical(found);
    return X509V3_EXT_d2i(found);
  }
  // The -1 also makes idx ready for a fresh search.
  if (idx != nullptr) *idx = -1;
  if (crit != nullptr) *crit = -1;
  return nullptr;
}
