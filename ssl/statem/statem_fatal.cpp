// The one fatal path of handshakes, and the check that a failing hook took
// it.
#include "crypto/err/err_raise.h"
#include "ssl/record/record_prot.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr int alert_level_fatal = 2;

bool fatal_path_taken(const SSL* s) {
  return s->statem.in_init != 0 && s->statem.state == FLOW_ERROR;
}

}  // namespace

extern "C" void statem_fatal_error(SSL* s, int al, int func, int reason, const char* file,
                                   int line) {
  err_raise_at(ERR_LIB_SSL, func, reason, file, line);
  // Only the first failure of a connection sends its alert.
  if (fatal_path_taken(s)) return;
  s->statem.in_init = 1;
  s->statem.state = FLOW_ERROR;
  if (al == SSL_AD_NO_ALERT || s->statem.enc_write_state == ENC_WRITE_INVALID) return;
  ssl3_send_alert(s, alert_level_fatal, al);
}

void statem_check_fatal(SSL* s, int func, const char* file, int line) {
  if (!fatal_path_taken(s)) {
    statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_MISSING_FATAL, file, line);
  }
}
