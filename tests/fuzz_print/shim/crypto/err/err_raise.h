// The raise helper for the fuzz target: clang 14 with this C++ library has
// no std::source_location, and the target's error queue forgets anyway.
#pragma once

#include "tolvane/err.h"

inline void err_raise_at(int lib, int func, int reason, const char* path, int line) {
  ERR_put_error(lib, func, reason, path, line);
}

inline void err_raise(int lib, int func, int reason, const char* path, int line = __builtin_LINE()) {
  err_raise_at(lib, func, reason, path, line);
}
