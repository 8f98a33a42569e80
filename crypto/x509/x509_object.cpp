// Store objects (a certificate or a CRL) and the searches of a sorted
// stack of them: by type, then by subject or issuer name.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_crl_local.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_object_local.h"
#include "tolvane/err.h"

namespace {

// Wraps a certificate or a CRL in a tagged object and finds such objects in a stack ordered by
// x509_object_cmp. A search by name builds a throwaway key with just the compared field set, finds
// the first equal object and, on request, counts the run behind it. X509_OBJECT_retrieve_match
// walks the same run to pick out one exact item. An object holds one reference to its item, taken
// by the set1 calls and dropped by release_item.
constexpr const char source_path[] = "crypto/x509/x509_object";

// Drops the reference to the item but neither frees the object nor resets its type, so the caller
// must do one or the other straight after.
void release_item(X509_OBJECT* a) {
  switch (a->type) {
    case X509_LU_X509:
      X509_free(a->data.x509);
      break;
    case X509_LU_CRL:
      X509_CRL_free(a->data.crl);
      break;
    default:
      break;
  }
}

}  // namespace

int x509_object_cmp(const X509_OBJECT* const* pa, const X509_OBJECT* const* pb) {
  const X509_OBJECT* a = *pa;
  const X509_OBJECT* b = *pb;
  // The type decides first, which keeps certificates and CRLs in separate runs and lets the switch
  // read the same union member from both.
  const int ret = a->type - b->type;
  if (ret != 0) return ret;
  switch (a->type) {
    case X509_LU_X509:
      return X509_NAME_cmp(X509_get_subject_name(a->data.x509), X509_get_subject_name(b->data.x509));
    case X509_LU_CRL:
      return X509_NAME_cmp(X509_CRL_get_issuer(a->data.crl), X509_CRL_get_issuer(b->data.crl));
    default:
      return 0;
  }
}

// The result is -1 also for a type other than certificate or CRL. *pnmatch is written only when
// something is found, so callers must check the index first.
int x509_object_idx_cnt(STACK_OF(X509_OBJECT)* h, X509_LOOKUP_TYPE type, X509_NAME* name, int* pnmatch) {
  // A key object whose certificate or CRL has only the name.
  X509 x509_key{};
  // The keys live on the stack and borrow name without taking a reference, so they must not be
  // freed.
  X509_CRL crl_key{};
  X509_OBJECT key{};
  key.type = type;
  switch (type) {
    case X509_LU_X509:
      key.data.x509 = &x509_key;
      x509_key.cert_info.subject = name;
      break;
    case X509_LU_CRL:
      key.data.crl = &crl_key;
      crl_key.crl.issuer = name;
      break;
    default:
      return -1;
  }
  const int idx = sk_X509_OBJECT_find(h, &key);
  if (idx >= 0 && pnmatch != nullptr) {
    int n = 1;
    // Equal objects lie side by side in sorted order, so the first different one ends the count.
    // For names A, B, B, C a search for B gives index 1 and a count of 2.
    while (idx + n < sk_X509_OBJECT_num(h)) {
      const X509_OBJECT* next = sk_X509_OBJECT_value(h, idx + n);
      const X509_OBJECT* kp = &key;
      if (x509_object_cmp(&next, &kp) != 0) break;
      ++n;
    }
    *pnmatch = n;
  }
  return idx;
}

extern "C" X509_OBJECT* X509_OBJECT_new(void) {
  auto* ret = static_cast<X509_OBJECT*>(CRYPTO_zalloc(sizeof(X509_OBJECT), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_OBJECT_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // With this type release_item has nothing to free, so a new object can be freed before it is
  // filled.
  ret->type = X509_LU_NONE;
  return ret;
}

extern "C" void X509_OBJECT_free(X509_OBJECT* a) {
  if (a == nullptr) return;
  release_item(a);
  CRYPTO_free(a, source_path, __LINE__);
}

// Raises the count of the item held, not of the object, which has none; an object without an item
// counts as success.
extern "C" int X509_OBJECT_up_ref_count(X509_OBJECT* a) {
  switch (a->type) {
    case X509_LU_X509:
      return X509_up_ref(a->data.x509);
    case X509_LU_CRL:
      return X509_CRL_up_ref(a->data.crl);
    default:
      return 1;
  }
}

extern "C" X509_LOOKUP_TYPE X509_OBJECT_get_type(const X509_OBJECT* a) { return a->type; }

extern "C" X509* X509_OBJECT_get0_X509(const X509_OBJECT* a) {
  if (a == nullptr || a->type != X509_LU_X509) return nullptr;
  return a->data.x509;
}

extern "C" X509_CRL* X509_OBJECT_get0_X509_CRL(X509_OBJECT* a) {
  if (a == nullptr || a->type != X509_LU_CRL) return nullptr;
  return a->data.crl;
}

extern "C" int X509_OBJECT_set1_X509(X509_OBJECT* a, X509* obj) {
  // The new reference is taken before the old item is released, so setting the item already held
  // cannot free it in between. On failure the object is unchanged.
  if (a == nullptr || !X509_up_ref(obj)) return 0;
  release_item(a);
  a->type = X509_LU_X509;
  a->data.x509 = obj;
  return 1;
}

extern "C" int X509_OBJECT_set1_X509_CRL(X509_OBJECT* a, X509_CRL* obj) {
  if (a == nullptr || !X509_CRL_up_ref(obj)) return 0;
  release_item(a);
  a->type = X509_LU_CRL;
  a->data.crl = obj;
  return 1;
}

// For a CRL the name compared is its issuer, despite the function's name.
extern "C" int X509_OBJECT_idx_by_subject(STACK_OF(X509_OBJECT)* h, X509_LOOKUP_TYPE type, X509_NAME* name) {
  return x509_object_idx_cnt(h, type, name, nullptr);
}

// The object found still belongs to the stack, and no reference is taken for the caller.
extern "C" X509_OBJECT* X509_OBJECT_retrieve_by_subject(STACK_OF(X509_OBJECT)* h, X509_LOOKUP_TYPE type,
                                                        X509_NAME* name) {
  const int idx = X509_OBJECT_idx_by_subject(h, type, name);
  return idx < 0 ? nullptr : sk_X509_OBJECT_value(h, idx);
}

// The order looks only at names, so several different certificates may compare equal to x. From
// the first of them each is checked in full, by X509_cmp or by the CRL's stored hash, until one
// matches or the name changes.
extern "C" X509_OBJECT* X509_OBJECT_retrieve_match(STACK_OF(X509_OBJECT)* h, X509_OBJECT* x) {
  const int idx = sk_X509_OBJECT_find(h, x);
  if (idx < 0) return nullptr;
  if (x->type != X509_LU_X509 && x->type != X509_LU_CRL) return sk_X509_OBJECT_value(h, idx);
  for (int i = idx; i < sk_X509_OBJECT_num(h); ++i) {
    X509_OBJECT* obj = sk_X509_OBJECT_value(h, i);
    const X509_OBJECT* a = obj;
    const X509_OBJECT* b = x;
    if (x509_object_cmp(&a, &b) != 0) return nullptr;
    if (x->type == X509_LU_X509) {
      if (X509_cmp(obj->data.x509, x->data.x509) == 0) return obj;
    } else if (std::memcmp(obj->data.crl->sha1_hash, x->data.crl->sha1_hash, sizeof x->data.crl->sha1_hash) == 0) {
      return obj;
    }
  }
  return nullptr;
}
