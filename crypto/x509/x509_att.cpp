// Attributes and attribute lists: building values, finding, taking out and
// adding copies.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// Builds attributes, each an object identifier with a set of ASN1_TYPE values, and keeps them in
// stacks. The creators by NID and by text resolve their key to an object and go on through
// X509_ATTRIBUTE_create_by_OBJ, which sets the object before the data because text conversion
// depends on it. The list functions that add go through X509at_add1_attr, which stores a
// duplicate, so the caller keeps what it passed. Getters hand out pointers that the attribute or
// list still owns, while a deleted attribute passes to the caller.
constexpr const char source_path[] = "crypto/x509/x509_att";

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

// Gives the getter and the deleter one bounds check: a null list or an index outside 0 to count -
// 1 yields null.
X509_ATTRIBUTE* attribute_at(const STACK_OF(X509_ATTRIBUTE)* x, int loc) {
  if (x == nullptr || loc < 0 || loc >= sk_X509_ATTRIBUTE_num(x)) return nullptr;
  return sk_X509_ATTRIBUTE_value(x, loc);
}

// Appends a copy of a temporary attribute and frees it.
STACK_OF(X509_ATTRIBUTE)* add1_and_free(STACK_OF(X509_ATTRIBUTE)** x, X509_ATTRIBUTE* attr) {
  // Null means the creator failed, and the list is left untouched.
  if (attr == nullptr) return nullptr;
  STACK_OF(X509_ATTRIBUTE)* ret = X509at_add1_attr(x, attr);
  // The list holds its own duplicate, so the temporary goes whether or not the append worked.
  X509_ATTRIBUTE_free(attr);
  return ret;
}

}  // namespace

extern "C" int X509_ATTRIBUTE_set1_object(X509_ATTRIBUTE* attr, const ASN1_OBJECT* obj) {
  if (attr == nullptr || obj == nullptr) return 0;
  ASN1_OBJECT_free(attr->object);
  attr->object = OBJ_dup(obj);
  return attr->object != nullptr;
}

// Appends one value to the attribute's set, so repeated calls add values and do not replace them.
// With MBSTRING_FLAG the data is text to convert; with any other type, len bytes are copied into a
// new string of that type; and len -1 without the flag means data already points to a value of
// type attrtype.
extern "C" int X509_ATTRIBUTE_set1_data(X509_ATTRIBUTE* attr, int attrtype, const void* data, int len) {
  if (attr == nullptr) return 0;
  ASN1_STRING* stmp = nullptr;
  int atype = 0;
  if (attrtype & MBSTRING_FLAG) {
    // The attribute's object selects the conversion rules, so it must be set before this call.
    stmp = ASN1_STRING_set_by_NID(nullptr, static_cast<const unsigned char*>(data), len, attrtype,
                                  OBJ_obj2nid(attr->object));
    if (stmp == nullptr) {
      raise(X509_F_X509_ATTRIBUTE_SET1_DATA, ERR_R_ASN1_LIB);
      return 0;
    }
    // With the flag set, attrtype names the input encoding, so the ASN.1 type is read from the
    // converted string.
    atype = stmp->type;
  } else if (len != -1) {
    stmp = ASN1_STRING_type_new(attrtype);
    if (stmp == nullptr || !ASN1_STRING_set(stmp, data, len)) {
      raise(X509_F_X509_ATTRIBUTE_SET1_DATA, ERR_R_MALLOC_FAILURE);
      ASN1_STRING_free(stmp);
      return 0;
    }
    atype = attrtype;
  }
  // Type 0 asks for an attribute with no values.
  if (attrtype == 0) {
    // A string may have been built above, for example with len 0, and is dropped here; with len -1
    // stmp is still null.
    ASN1_STRING_free(stmp);
    return 1;
  }
  ASN1_TYPE* ttmp = ASN1_TYPE_new();
  bool ok = ttmp != nullptr;
  if (ok && len == -1 && !(attrtype & MBSTRING_FLAG)) {
    // ASN1_TYPE_set1 copies the value, so data stays with the caller.
    ok = ASN1_TYPE_set1(ttmp, attrtype, data) != 0;
  } else if (ok) {
    ASN1_TYPE_set(ttmp, atype, stmp);
    // The ASN1_TYPE owns the string from here on; without this reset the failure path below would
    // free it twice.
    stmp = nullptr;
  }
  // Once pushed, the value belongs to the attribute's set.
  if (ok && TOLVANE_sk_push(attr->set, ttmp)) return 1;
  raise(X509_F_X509_ATTRIBUTE_SET1_DATA, ERR_R_MALLOC_FAILURE);
  ASN1_TYPE_free(ttmp);
  ASN1_STRING_free(stmp);
  return 0;
}

// Fills *attr in place when the caller supplies one and otherwise makes a new attribute. After a
// failure a supplied attribute stays with the caller, though it may already carry the new object.
extern "C" X509_ATTRIBUTE* X509_ATTRIBUTE_create_by_OBJ(X509_ATTRIBUTE** attr, const ASN1_OBJECT* obj,
                                                        int atrtype, const void* data, int len) {
  X509_ATTRIBUTE* ret;
  if (attr == nullptr || *attr == nullptr) {
    ret = X509_ATTRIBUTE_new();
    if (ret == nullptr) {
      raise(X509_F_X509_ATTRIBUTE_CREATE_BY_OBJ, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
  } else {
    ret = *attr;
  }
  if (!X509_ATTRIBUTE_set1_object(ret, obj) || !X509_ATTRIBUTE_set1_data(ret, atrtype, data, len)) {
    // Only an attribute made by this call is freed; one that came in through attr is the caller's.
    if (attr == nullptr || ret != *attr) X509_ATTRIBUTE_free(ret);
    return nullptr;
  }
  // The new attribute is stored in *attr only after both steps worked, so a failed call leaves
  // *attr null.
  if (attr != nullptr && *attr == nullptr) *attr = ret;
  return ret;
}

extern "C" X509_ATTRIBUTE* X509_ATTRIBUTE_create_by_NID(X509_ATTRIBUTE** attr, int nid, int atrtype,
                                                        const void* data, int len) {
  ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  if (obj == nullptr) {
    raise(X509_F_X509_ATTRIBUTE_CREATE_BY_NID, X509_R_UNKNOWN_NID);
    return nullptr;
  }
  X509_ATTRIBUTE* ret = X509_ATTRIBUTE_create_by_OBJ(attr, obj, atrtype, data, len);
  ASN1_OBJECT_free(obj);
  return ret;
}

extern "C" X509_ATTRIBUTE* X509_ATTRIBUTE_create_by_txt(X509_ATTRIBUTE** attr, const char* atrname,
                                                        int type, const unsigned char* bytes, int len) {
  ASN1_OBJECT* obj = OBJ_txt2obj(atrname, 0);
  if (obj == nullptr) {
    raise(X509_F_X509_ATTRIBUTE_CREATE_BY_TXT, X509_R_INVALID_FIELD_NAME);
    ERR_add_error_data(2, "name=", atrname);
    return nullptr;
  }
  X509_ATTRIBUTE* ret = X509_ATTRIBUTE_create_by_OBJ(attr, obj, type, bytes, len);
  // The attribute got its own object through X509_ATTRIBUTE_set1_object, so this one can be
  // released on success and failure alike.
  ASN1_OBJECT_free(obj);
  return ret;
}

extern "C" int X509_ATTRIBUTE_count(const X509_ATTRIBUTE* attr) {
  return attr != nullptr ? TOLVANE_sk_num(attr->set) : 0;
}

extern "C" ASN1_OBJECT* X509_ATTRIBUTE_get0_object(X509_ATTRIBUTE* attr) {
  return attr != nullptr ? attr->object : nullptr;
}

extern "C" ASN1_TYPE* X509_ATTRIBUTE_get0_type(X509_ATTRIBUTE* attr, int idx) {
  if (attr == nullptr || idx < 0 || idx >= TOLVANE_sk_num(attr->set)) return nullptr;
  return static_cast<ASN1_TYPE*>(TOLVANE_sk_value(attr->set, idx));
}

// The stored type has to equal atrtype, which lets the caller cast the result to the matching
// structure. A bad index returns null without raising an error, while a wrong type raises one.
extern "C" void* X509_ATTRIBUTE_get0_data(X509_ATTRIBUTE* attr, int idx, int atrtype, void*) {
  ASN1_TYPE* ttmp = X509_ATTRIBUTE_get0_type(attr, idx);
  if (ttmp == nullptr) return nullptr;
  // BOOLEAN and NULL values hold no pointer to hand out.
  if (atrtype == V_ASN1_BOOLEAN || atrtype == V_ASN1_NULL || atrtype != ASN1_TYPE_get(ttmp)) {
    raise(X509_F_X509_ATTRIBUTE_GET0_DATA, X509_R_WRONG_TYPE);
    return nullptr;
  }
  return ttmp->value.ptr;
}

extern "C" int X509at_get_attr_count(const STACK_OF(X509_ATTRIBUTE)* x) {
  return sk_X509_ATTRIBUTE_num(x);
}

extern "C" int X509at_get_attr_by_OBJ(const STACK_OF(X509_ATTRIBUTE)* sk, const ASN1_OBJECT* obj,
                                      int lastpos) {
  if (sk == nullptr) return -1;
  int n = sk_X509_ATTRIBUTE_num(sk);
  // The search starts after lastpos, so passing back the previous result finds the next match: 2
  // resumes at index 3, and a negative value starts at 0.
  for (int i = lastpos < 0 ? 0 : lastpos + 1; i < n; ++i) {
    if (OBJ_cmp(sk_X509_ATTRIBUTE_value(sk, i)->object, obj) == 0) return i;
  }
  return -1;
}

extern "C" int X509at_get_attr_by_NID(const STACK_OF(X509_ATTRIBUTE)* x, int nid, int lastpos) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  // An unknown NID gives -2, which a caller can tell from -1 for an attribute that is not in the
  // list.
  if (obj == nullptr) return -2;
  return X509at_get_attr_by_OBJ(x, obj, lastpos);
}

extern "C" X509_ATTRIBUTE* X509at_get_attr(const STACK_OF(X509_ATTRIBUTE)* x, int loc) {
  return attribute_at(x, loc);
}

extern "C" X509_ATTRIBUTE* X509at_delete_attr(STACK_OF(X509_ATTRIBUTE)* x, int loc) {
  if (attribute_at(x, loc) == nullptr) return nullptr;
  return sk_X509_ATTRIBUTE_delete(x, loc);
}

extern "C" STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr(STACK_OF(X509_ATTRIBUTE)** x, X509_ATTRIBUTE* attr) {
  if (x == nullptr) {
    raise(X509_F_X509AT_ADD1_ATTR, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // A list made here is not stored in *x until the append has worked.
  STACK_OF(X509_ATTRIBUTE)* sk = *x != nullptr ? *x : sk_X509_ATTRIBUTE_new_null();
  if (sk == nullptr) {
    raise(X509_F_X509AT_ADD1_ATTR, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  X509_ATTRIBUTE* copy = X509_ATTRIBUTE_dup(attr);
  if (copy != nullptr && sk_X509_ATTRIBUTE_push(sk, copy)) {
    *x = sk;
    return sk;
  }
  // Only a failed push is reported here; a failed duplication raises nothing at this level.
  if (copy != nullptr) raise(X509_F_X509AT_ADD1_ATTR, ERR_R_MALLOC_FAILURE);
  X509_ATTRIBUTE_free(copy);
  // Frees only a list created by this call, which is still empty; the caller's own list is kept.
  if (sk != *x) sk_X509_ATTRIBUTE_free(sk);
  return nullptr;
}

extern "C" STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr_by_OBJ(STACK_OF(X509_ATTRIBUTE)** x,
                                                             const ASN1_OBJECT* obj, int type,
                                                             const unsigned char* bytes, int len) {
  return add1_and_free(x, X509_ATTRIBUTE_create_by_OBJ(nullptr, obj, type, bytes, len));
}

extern "C" STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr_by_NID(STACK_OF(X509_ATTRIBUTE)** x, int nid, int type,
                                                             const unsigned char* bytes, int len) {
  return add1_and_free(x, X509_ATTRIBUTE_create_by_NID(nullptr, nid, type, bytes, len));
}

extern "C" STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr_by_txt(STACK_OF(X509_ATTRIBUTE)** x,
                                                             const char* attrname, int type,
                                                             const unsigned char* bytes, int len) {
  return add1_and_free(x, X509_ATTRIBUTE_create_by_txt(nullptr, attrname, type, bytes, len));
}

extern "C" void* X509at_get0_data_by_OBJ(const STACK_OF(X509_ATTRIBUTE)* x, const ASN1_OBJECT* obj,
                                         int lastpos, int type) {
  // Negative values of lastpos search from index 0. With matches at 1 and 4, lastpos -1 uses the
  // one at 1, while -2 returns null because the second search finds 4.
  int i = X509at_get_attr_by_OBJ(x, obj, lastpos);
  if (i == -1) return nullptr;
  // -2 and below ask for a single such attribute, -3 and below for a single value too.
  if (lastpos <= -2 && X509at_get_attr_by_OBJ(x, obj, i) != -1) return nullptr;
  X509_ATTRIBUTE* at = X509at_get_attr(x, i);
  if (lastpos <= -3 && X509_ATTRIBUTE_count(at) != 1) return nullptr;
  // Only the first value is returned, so a caller passing -1 or above does not learn of further
  // values.
  return X509_ATTRIBUTE_get0_data(at, 0, type, nullptr);
}
