// The handshake's fatal path for callers that pass their own file's path:
// the alert, the error on the queue and the connection's error state, with
// the caller's line.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/statem/statem_local.h"

inline void ssl_fatal(SSL* s, int alert, int func, int reason, const char* path,
                      int line = __builtin_LINE()) {
  statem_fatal_error(s, alert, func, reason, path, line);
}
