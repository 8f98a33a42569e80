// The one way the library raises an error: library, function, reason, the
// raising file's path without extension ("crypto/stack/stack") and a line,
// by default the line of the raise itself.
#pragma once

#include <source_location>

#include "tolvane/err.h"

inline void err_raise_at(int lib, int func, int reason, const char* path, int line) {
  ERR_put_error(lib, func, reason, path, line);
}

inline void err_raise(int lib, int func, int reason, const char* path,
                      std::source_location where = std::source_location::current()) {
  err_raise_at(lib, func, reason, path, static_cast<int>(where.line()));
}
