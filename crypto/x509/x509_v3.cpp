// Extensions and extension lists: building, finding, taking out and
// inserting copies.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// Keeps X.509 extensions and the stacks that hold them. The searches return an index, which goes
// to the get or delete call, or back in as lastpos to find the next match. Adding stores a
// duplicate, so the caller keeps its own extension. The NID form of create resolves the object and
// hands over to the OBJ form, which fills the extension through the three setters.
constexpr const char source_path[] = "crypto/x509/x509_v3";

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

// 0xFF is DER TRUE and -1 means absent, so a non-critical extension is encoded without the field,
// as DER asks for a default value. Readers must test for > 0, since -1 is nonzero too.
constexpr ASN1_BOOLEAN critical_value(int crit) { return crit ? 0xFF : -1; }

}  // namespace

extern "C" int X509v3_get_ext_count(const STACK_OF(X509_EXTENSION)* x) {
  return x == nullptr ? 0 : sk_X509_EXTENSION_num(x);
}

// The search starts after lastpos, so feeding each hit back walks through duplicates: with matches
// at 1 and 4, calls starting from -1 return 1, 4 and then -1.
extern "C" int X509v3_get_ext_by_OBJ(const STACK_OF(X509_EXTENSION)* x, const ASN1_OBJECT* obj, int lastpos) {
  if (x == nullptr) return -1;
  if (lastpos < 0) lastpos = -1;
  const int n = sk_X509_EXTENSION_num(x);
  for (int i = lastpos + 1; i < n; ++i) {
    if (OBJ_cmp(sk_X509_EXTENSION_value(x, i)->object, obj) == 0) return i;
  }
  return -1;
}

extern "C" int X509v3_get_ext_by_NID(const STACK_OF(X509_EXTENSION)* x, int nid, int lastpos) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  // A NID without an object gives -2, distinct from the -1 for "not found", so callers should test
  // for < 0.
  if (obj == nullptr) return -2;
  return X509v3_get_ext_by_OBJ(x, obj, lastpos);
}

extern "C" int X509v3_get_ext_by_critical(const STACK_OF(X509_EXTENSION)* x, int crit, int lastpos) {
  if (x == nullptr) return -1;
  if (lastpos < 0) lastpos = -1;
  const int n = sk_X509_EXTENSION_num(x);
  for (int i = lastpos + 1; i < n; ++i) {
    const bool critical = sk_X509_EXTENSION_value(x, i)->critical > 0;
    if (critical == (crit != 0)) return i;
  }
  return -1;
}

extern "C" X509_EXTENSION* X509v3_get_ext(const STACK_OF(X509_EXTENSION)* x, int loc) {
  if (x == nullptr || loc < 0 || loc >= sk_X509_EXTENSION_num(x)) return nullptr;
  return sk_X509_EXTENSION_value(x, loc);
}

// The removed extension is not freed but passes to the caller, and the indexes after loc move down
// by one.
extern "C" X509_EXTENSION* X509v3_delete_ext(STACK_OF(X509_EXTENSION)* x, int loc) {
  if (x == nullptr || loc < 0 || loc >= sk_X509_EXTENSION_num(x)) return nullptr;
  return sk_X509_EXTENSION_delete(x, loc);
}

extern "C" STACK_OF(X509_EXTENSION)* X509v3_add_ext(STACK_OF(X509_EXTENSION)** x, X509_EXTENSION* ex, int loc) {
  if (x == nullptr) {
    raise(X509_F_X509V3_ADD_EXT, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  STACK_OF(X509_EXTENSION)* sk = *x;
  if (sk == nullptr && (sk = sk_X509_EXTENSION_new_null()) == nullptr) {
    raise(X509_F_X509V3_ADD_EXT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  const int n = sk_X509_EXTENSION_num(sk);
  // An loc out of range appends: with three entries, -1 and 9 both become 3.
  if (loc > n || loc < 0) loc = n;
  X509_EXTENSION* copy = X509_EXTENSION_dup(ex);
  if (copy != nullptr && sk_X509_EXTENSION_insert(sk, copy, loc)) {
    // A new stack is handed over only after the insert worked, so a failed call leaves a null *x
    // null.
    if (*x == nullptr) *x = sk;
    return sk;
  }
  if (copy != nullptr) raise(X509_F_X509V3_ADD_EXT, ERR_R_MALLOC_FAILURE);
  X509_EXTENSION_free(copy);
  // Only a stack made in this call differs from *x; the caller's own must survive the failure.
  if (sk != *x) sk_X509_EXTENSION_free(sk);
  return nullptr;
}

extern "C" X509_EXTENSION* X509_EXTENSION_create_by_OBJ(X509_EXTENSION** ex, const ASN1_OBJECT* obj, int crit,
                                                        ASN1_OCTET_STRING* data) {
  X509_EXTENSION* ret;
  if (ex == nullptr || *ex == nullptr) {
    ret = X509_EXTENSION_new();
    if (ret == nullptr) {
      raise(X509_F_X509_EXTENSION_CREATE_BY_OBJ, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
  } else {
    ret = *ex;
  }
  if (!X509_EXTENSION_set_object(ret, obj) || !X509_EXTENSION_set_critical(ret, crit) ||
      !X509_EXTENSION_set_data(ret, data)) {
    // An extension passed in by the caller is not freed on failure, though it may already hold the
    // fields set before the failing one.
    if (ex == nullptr || ret != *ex) X509_EXTENSION_free(ret);
    return nullptr;
  }
  if (ex != nullptr && *ex == nullptr) *ex = ret;
  return ret;
}

extern "C" X509_EXTENSION* X509_EXTENSION_create_by_NID(X509_EXTENSION** ex, int nid, int crit,
                                                        ASN1_OCTET_STRING* data) {
  ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  if (obj == nullptr) {
    raise(X509_F_X509_EXTENSION_CREATE_BY_NID, X509_R_UNKNOWN_NID);
    return nullptr;
  }
  X509_EXTENSION* ret = X509_EXTENSION_create_by_OBJ(ex, obj, crit, data);
  ASN1_OBJECT_free(obj);
  return ret;
}

extern "C" int X509_EXTENSION_set_object(X509_EXTENSION* ex, const ASN1_OBJECT* obj) {
  if (ex == nullptr || obj == nullptr) return 0;
  // Copying before the free keeps the old object when the copy fails, and lets obj be ex->object
  // itself.
  ASN1_OBJECT* copy = OBJ_dup(obj);
  if (copy == nullptr) return 0;
  ASN1_OBJECT_free(ex->object);
  ex->object = copy;
  return 1;
}

extern "C" int X509_EXTENSION_set_critical(X509_EXTENSION* ex, int crit) {
  if (ex == nullptr) return 0;
  ex->critical = critical_value(crit);
  return 1;
}

extern "C" int X509_EXTENSION_set_data(X509_EXTENSION* ex, ASN1_OCTET_STRING* data) {
  if (ex == nullptr || data == nullptr) return 0;
  return ASN1_OCTET_STRING_set(&ex->value, data->data, data->length);
}

extern "C" ASN1_OBJECT* X509_EXTENSION_get_object(X509_EXTENSION* ex) {
  return ex == nullptr ? nullptr : ex->object;
}

// The result points into ex, so it must not be freed and is valid only as long as ex is.
extern "C" ASN1_OCTET_STRING* X509_EXTENSION_get_data(X509_EXTENSION* ex) {
  return ex == nullptr ? nullptr : &ex->value;
}

extern "C" int X509_EXTENSION_get_critical(const X509_EXTENSION* ex) {
  return ex != nullptr && ex->critical > 0 ? 1 : 0;
}
