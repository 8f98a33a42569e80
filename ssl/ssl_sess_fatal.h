// The handshake's fatal path as the session operations take it.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/ssl_later.h"

// s3.flags: the ClientHello or ServerHello carried extended_master_secret.
inline constexpr std::int32_t ssl_sess_received_extms = 0x200;

// Until the handshake driver is linked, the reason is raised without an
// alert.
inline void ssl_sess_fatal(SSL* s, int alert, int func, int reason, const char* path,
                           std::source_location where = std::source_location::current()) {
  const int line = static_cast<int>(where.line());
  if (statem_fatal_error != nullptr) {
    statem_fatal_error(s, alert, func, reason, path, line);
  } else {
    err_raise_at(ERR_LIB_SSL, func, reason, path, line);
  }
}
