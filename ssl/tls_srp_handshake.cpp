// The SRP operations' way into the handshake: its fatal path and the master
// secret made from a premaster. Until the state machine is linked, a fatal
// error is raised and marks the connection failed, without an alert.
#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_later.h"
#include "ssl/tls_srp_local.h"

namespace {

constexpr const char* source_path = "ssl/tls_srp_handshake";
// The state machine's top-level state of a connection that failed for good.
constexpr int flow_error = 1;

}  // namespace

void srp_fatal(SSL* s, int alert, int func, int reason, const char* path,
               std::source_location where) {
  const int line = static_cast<int>(where.line());
  if (statem_fatal_error != nullptr) {
    statem_fatal_error(s, alert, func, reason, path, line);
    return;
  }
  err_raise_at(ERR_LIB_SSL, func, reason, path, line);
  s->statem.in_init = 1;
  s->statem.state = flow_error;
}

int srp_master_secret(SSL* s, unsigned char* pms, std::size_t length, int) {
  return ssl_make_master_secret(s, pms, length, 1);
}
