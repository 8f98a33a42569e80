// Raising a failed socket call: the system error (library 2) names the call
// and carries the task's error number.
#pragma once

#include <source_location>

#include "crypto/err/err_raise.h"
#include "frame/task_context.h"

inline void bio_raise_sys(int call, const char* path,
                          int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_SYS, call, task_errno_get(), path, line);
}

inline void bio_raise_here(int func, int reason, const char* path,
                           int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_BIO, func, reason, path, line);
}
