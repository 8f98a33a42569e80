// The copy-and-replace form that the time-stamp record setters share.
#pragma once

#include "crypto/err/err_raise.h"
#include "tolvane/err.h"

namespace ts {

enum class absent { fails, clears };

// Stores a copy of value in *field, freeing the old one; storing the value
// already held does nothing. No value fails like a failed copy unless the
// field is optional, and a failure leaves the field as it was.
template <class T, class Copy, class Free>
int set_copy(T** field, const T* value, Copy copy, Free release, int func, const char* path,
             absent none = absent::fails) {
  if (*field == value) return 1;
  T* fresh = nullptr;
  if (value != nullptr || none == absent::fails) {
    if (value != nullptr) fresh = copy(const_cast<T*>(value));
    if (fresh == nullptr) {
      err_raise(ERR_LIB_TS, func, ERR_R_MALLOC_FAILURE, path);
      return 0;
    }
  }
  release(*field);
  *field = fresh;
  return 1;
}

}  // namespace ts
