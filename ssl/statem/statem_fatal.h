// The fatal path of a failed handshake. Until the state machine is linked,
// the error is raised under the TLS library and the connection is marked
// failed; the alert goes out once the state machine sends it.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/ssl_later.h"

// The top-level flow state of a connection that failed for good.
inline constexpr int FLOW_ERROR = 1;

inline void ssl_fatal(SSL* s, int alert, int func, int reason, const char* path, int line) {
  if (statem_fatal_error != nullptr) {
    statem_fatal_error(s, alert, func, reason, path, line);
    return;
  }
  err_raise_at(ERR_LIB_SSL, func, reason, path, line);
  s->statem.in_init = 1;
  s->statem.state = FLOW_ERROR;
}
