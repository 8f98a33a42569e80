// Records of another type than the reader asked for: alerts, handshake
// messages the peer started (renegotiation, TLS 1.3 post-handshake
// messages), records after the own close_notify, and protocol violations.
#include <cstdio>
#include <cstring>

#include "frame/callback.h"
#include "ssl/record/rec_read_bytes_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/record/rec_read_unexpected";

constexpr int early_data_reading = 11;

// As a default argument, __builtin_LINE() is evaluated where read_fatal is called, so the error
// carries the line of the failing check and not of this helper.
void read_fatal(SSL* s, int alert, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_SSL3_READ_BYTES, reason, source_path, line);
}

// Returns 0 with *restart set when the alert is absorbed, 0 without it when the connection has
// ended for reading, and -1 on a protocol error.
int take_alert(SSL* s, SSL3_RECORD* rr, bool* restart) {
  // The length check comes before bytes[1] is read. A split alert, or two alerts in one record, is
  // refused as well.
  if (rr->length != 2) {
    read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_INVALID_ALERT);
    return -1;
  }
  const unsigned char* bytes = rr->data + rr->off;
  const int level = bytes[0];
  const int descr = bytes[1];
  ssl3_report_read_alert(s, bytes);
  const bool tls13 = SSL_IS_TLS13(s);
  // In TLS 1.3 user_cancelled counts as a warning whatever its level byte says. Marking the record
  // read here lets the later restarts move on to a new record.
  if (level == SSL3_AL_WARNING || (tls13 && descr == SSL_AD_USER_CANCELLED)) {
    s->s3->warn_alert = descr;
    rr->read = 1;
    // Ignored warnings make the dispatcher loop, so a peer sending nothing else could hold it
    // there; the count ends that, and the alert that reaches the limit already fails.
    if (++s->rlayer.alert_count == MAX_WARN_ALERT_COUNT) {
      read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_TOO_MANY_WARN_ALERTS);
      return -1;
    }
  }
  if (tls13 && descr == SSL_AD_USER_CANCELLED) {
    *restart = true;
    return 0;
  }
  // Before TLS 1.3 a close_notify at fatal level does not match here and goes on to
  // ssl3_take_fatal_alert.
  if (descr == SSL_AD_CLOSE_NOTIFY && (tls13 || level == SSL3_AL_WARNING)) {
    s->shutdown |= SSL_RECEIVED_SHUTDOWN;
    return 0;
  }
  // TLS 1.3 knows no other warnings: any other alert ends the connection.
  if (level == SSL3_AL_FATAL || tls13)
    return ssl3_take_fatal_alert(s, rr, descr, SSL_F_SSL3_READ_BYTES);
  if (descr == SSL_AD_NO_RENEGOTIATION) {
    read_fatal(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_RENEGOTIATION);
    return -1;
  }
  if (level == SSL3_AL_WARNING) {
    *restart = true;
    return 0;
  }
  // Reached only before TLS 1.3 with a level that is neither warning nor fatal, such as 3.
  read_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNKNOWN_ALERT_TYPE);
  return -1;
}

// After the own close_notify no full handshake can follow, and data is
// refused without an alert. *handled is cleared for a TLS 1.3 handshake
// record, which is still processed.
int after_close_notify(SSL* s, SSL3_RECORD* rr, bool* restart, bool* handled) {
  *handled = true;
  if (rr->type == SSL3_RT_HANDSHAKE) {
    // In TLS 1.3 close_notify ends only the sender's own direction, so the peer may still send
    // post-handshake messages.
    if (SSL_IS_TLS13(s)) {
      *handled = false;
      return 0;
    }
    rr->length = 0;
    rr->read = 1;
    if (s->mode & SSL_MODE_AUTO_RETRY) {
      *restart = true;
      return 0;
    }
    return ssl3_read_retry(s);
  }
  rr->length = 0;
  rr->read = 1;
  read_fatal(s, -1, SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY);
  return -1;
}

// Moves as much of the record as fits into the fragment buffer. With room for 3 more bytes and a
// 10-byte record, 3 are copied, off advances by 3, and 7 stay in the record, which is not yet
// marked read.
void stage_handshake_bytes(RECORD_LAYER* rl, SSL3_RECORD* rr) {
  std::size_t n = sizeof(rl->handshake_fragment) - rl->handshake_fragment_len;
  if (rr->length < n) n = rr->length;
  std::memcpy(rl->handshake_fragment + rl->handshake_fragment_len, rr->data + rr->off, n);
  rr->off += n;
  rr->length -= n;
  rl->handshake_fragment_len += n;
  if (rr->length == 0) rr->read = 1;
}

// The peer began a handshake while the application reads: the driver runs
// it now.
int enter_handshake(SSL* s, bool* restart) {
  if (s->handshake_func == nullptr) {
    read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  // Taken before the driver runs, because the handshake can change early_data_state.
  const bool reading_early_data = s->early_data_state == early_data_reading;
  tolv_statem_set_in_init(s, 1);
  int i = frame::invoke_callback(s->handshake_func, s);
  if (i < 0) return i;
  // A 0 passed on here would look like the end of reading that close_notify reports.
  if (i == 0) return -1;
  // What follows the handshake message is no longer early data.
  if (reading_early_data) return -1;
  // With bytes still in the read buffer the loop goes on even without auto-retry: a caller waiting
  // for the socket to become readable might never be woken for them.
  if (!(s->mode & SSL_MODE_AUTO_RETRY) && s->rlayer.rbuf.left == 0) return ssl3_read_retry(s);
  *restart = true;
  return 0;
}

int take_application_data(SSL* s, SSL3_RECORD* rr, bool* restart) {
  if (tolv_statem_app_data_allowed(s)) {
    // The application read that the handshake runs inside takes it.
    s->s3->in_read_app_data = 2;
    // The record is not marked read, so its data is still there for the application read.
    return -1;
  }
  if (tolv_statem_skip_early_data(s)) {
    if (!early_data_count_ok(s, rr->length, EARLY_DATA_CIPHERTEXT_OVERHEAD, 0)) return -1;
    rr->read = 1;
    *restart = true;
    return 0;
  }
  read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_RECORD);
  return -1;
}

}  // namespace

void ssl3_report_read_alert(SSL* s, const unsigned char* bytes) {
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 0, s->version, SSL3_RT_ALERT,
                           static_cast<const void*>(bytes), std::size_t{2}, s, s->msg_callback_arg);
  }
  SSL_info_cb cb = s->info_callback != nullptr ? s->info_callback : s->ctx->info_callback;
  if (cb != nullptr) {
    // Level and description are packed into one int: level 2 with description 40 gives 2 * 256 +
    // 40 = 552.
    frame::invoke_callback(cb, static_cast<const SSL*>(s), SSL_CB_READ_ALERT,
                           bytes[0] << 8 | bytes[1]);
  }
}

int ssl3_take_fatal_alert(SSL* s, SSL3_RECORD* rr, int descr, int func) {
  s->rwstate = SSL_NOTHING;
  s->s3->fatal_alert = descr;
  // The reason code is the offset plus the alert number, so each received alert has its own
  // reason. No alert is sent in answer.
  ssl_fatal(s, SSL_AD_NO_ALERT, func, SSL_AD_REASON_OFFSET + descr, source_path);
  char number[16];
  std::snprintf(number, sizeof(number), "%d", descr);
  ERR_add_error_data(2, "SSL alert number ", number);
  s->shutdown |= SSL_RECEIVED_SHUTDOWN;
  rr->read = 1;
  if (s->session_ctx != nullptr) SSL_CTX_drop_session(s->session_ctx, s->session);
  return 0;
}

// The order of the checks matters: alerts come before the shutdown test so that the peer's
// close_notify is still seen after the own one, and handshake bytes are staged before the driver
// may start.
int ssl3_read_unexpected_record(SSL* s, SSL3_RECORD* rr, bool* restart) {
  RECORD_LAYER* rl = &s->rlayer;
  if (rr->rec_version == SSL2_VERSION_MARK) {
    read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (s->method->version == TLS_ANY_VERSION && (s->server || rr->type != SSL3_RT_ALERT)) {
    // Before a version is chosen only a ClientHello, or a client's alert, is expected.
    s->version = rr->rec_version;
    read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
    return -1;
  }
  if (rr->type == SSL3_RT_ALERT) return take_alert(s, rr, restart);
  if (s->shutdown & SSL_SENT_SHUTDOWN) {
    bool handled = false;
    int ret = after_close_notify(s, rr, restart, &handled);
    if (handled) return ret;
  }
  if (rr->type == SSL3_RT_HANDSHAKE) {
    stage_handshake_bytes(rl, rr);
    // A fragment that is still short means the record was emptied into it, so the restart reads a
    // new record and adds to the same fragment.
    if (rl->handshake_fragment_len < sizeof(rl->handshake_fragment)) {
      *restart = true;
      return 0;
    }
  }
  if (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC) {
    read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY);
    return -1;
  }
  // The in_handshake test keeps a driver that is itself reading from being entered again.
  if (rl->handshake_fragment_len >= sizeof(rl->handshake_fragment) && !s->statem.in_handshake) {
    return enter_handshake(s, restart);
  }
  switch (rr->type) {
    case SSL3_RT_CHANGE_CIPHER_SPEC:
    case SSL3_RT_ALERT:
    // A handshake record gets this far only while the driver is running; the other two types have
    // already returned above.
    case SSL3_RT_HANDSHAKE:
      read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, ERR_R_INTERNAL_ERROR);
      return -1;
    case SSL3_RT_APPLICATION_DATA:
      return take_application_data(s, rr, restart);
    default:
      read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_RECORD);
      return -1;
  }
}
