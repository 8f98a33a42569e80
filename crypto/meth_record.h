// Method records that applications build themselves (DH, DSA, RSA): heap
// records whose name is an owned copy. A failure is raised under the
// calling family's library, function code and path.
#pragma once

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace tolv {

// Where a method-record operation raises: the family's library code, the
// operation's function code and the family's source path.
struct meth_record_raise {
  int lib;
  int func;
  const char* path;
};

template <class Method>
Method* meth_record_new(const char* name, int flags, meth_record_raise where) {
  auto* meth = static_cast<Method*>(CRYPTO_zalloc(sizeof(Method), where.path, __LINE__));
  if (meth != nullptr) {
    meth->flags = flags;
    meth->name = CRYPTO_strdup(name, where.path, __LINE__);
    if (meth->name != nullptr) return meth;
    CRYPTO_free(meth, where.path, __LINE__);
  }
  err_raise_at(where.lib, where.func, ERR_R_MALLOC_FAILURE, where.path, __LINE__);
  return nullptr;
}

template <class Method>
Method* meth_record_dup(const Method* meth, meth_record_raise where) {
  auto* copy = static_cast<Method*>(CRYPTO_malloc(sizeof(Method), where.path, __LINE__));
  if (copy != nullptr) {
    *copy = *meth;
    copy->name = CRYPTO_strdup(meth->name, where.path, __LINE__);
    if (copy->name != nullptr) return copy;
    CRYPTO_free(copy, where.path, __LINE__);
  }
  err_raise_at(where.lib, where.func, ERR_R_MALLOC_FAILURE, where.path, __LINE__);
  return nullptr;
}

template <class Method>
void meth_record_free(Method* meth, const char* path) {
  if (meth == nullptr) return;
  CRYPTO_free(meth->name, path, __LINE__);
  CRYPTO_free(meth, path, __LINE__);
}

// The name is replaced only once its copy exists.
template <class Method>
int meth_record_set1_name(Method* meth, const char* name, meth_record_raise where) {
  char* copy = CRYPTO_strdup(name, where.path, __LINE__);
  if (copy == nullptr) {
    err_raise_at(where.lib, where.func, ERR_R_MALLOC_FAILURE, where.path, __LINE__);
    return 0;
  }
  CRYPTO_free(meth->name, where.path, __LINE__);
  meth->name = copy;
  return 1;
}

}  // namespace tolv

// Defines the getter and the setter of one field of a method record (any
// record of function slots that applications assemble), typed as the field
// is; the setter always succeeds.
#define TOLV_METH_FIELD(Method, getter, setter, field)                        \
  decltype(Method::field) getter(const Method* meth) { return meth->field; } \
  int setter(Method* meth, decltype(Method::field) value) {                  \
    meth->field = value;                                                     \
    return 1;                                                                \
  }
