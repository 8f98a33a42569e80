// DTLS records of another type than the reader asked for: alerts, records
// after a close_notify, a ChangeCipherSpec that came before the messages in
// front of it, handshake messages after the handshake (a repeated last
// flight, or a renegotiation), and protocol violations.

#include "frame/callback.h"
#include "ssl/d1_local.h"
#include "ssl/record/rec_read_bytes_local.h"
#include "ssl/record/record_dtls_local.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_dtls.h"
#include "tolvane/err.h"

namespace {

constexpr const char* source_path = "ssl/record/rec_layer_d1_unexpected";

constexpr int mt_finished = 20;

int take_alert(SSL* s, SSL3_RECORD* rr, bool* restart) {
  if (rr->length != 2) {
    dtls1_read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_INVALID_ALERT);
    return -1;
  }
  const unsigned char* bytes = rr->data + rr->off;
  const int level = bytes[0];
  const int descr = bytes[1];
  ssl3_report_read_alert(s, bytes);
  if (level == SSL3_AL_WARNING) {
    s->s3->warn_alert = descr;
    rr->read = 1;
    if (++s->rlayer.alert_count == MAX_WARN_ALERT_COUNT) {
      dtls1_read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_TOO_MANY_WARN_ALERTS);
      return -1;
    }
    if (descr == SSL_AD_CLOSE_NOTIFY) {
      s->shutdown |= SSL_RECEIVED_SHUTDOWN;
      return 0;
    }
    *restart = true;
    return 0;
  }
  if (level == SSL3_AL_FATAL) return ssl3_take_fatal_alert(s, rr, descr, SSL_F_DTLS1_READ_BYTES);
  dtls1_read_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNKNOWN_ALERT_TYPE);
  return -1;
}

void discard(SSL3_RECORD* rr) {
  rr->length = 0;
  rr->read = 1;
}

// The peer repeated its last flight (its Finished came again): ours was
// lost, so it goes out again.
int resend_last_flight(SSL* s, SSL3_RECORD* rr) {
  if (dtls1_check_timeout_num(s) < 0) return -1;
  if (dtls1_retransmit_buffered_messages(s) <= 0 && tolv_statem_in_error(s)) return -1;
  discard(rr);
  return 1;
}

// A handshake message while the handshake code is not running.
int take_handshake_record(SSL* s, SSL3_RECORD* rr, bool* restart) {
  if (rr->epoch != s->rlayer.d->r_epoch || rr->length < DTLS1_HM_HEADER_LENGTH) {
    discard(rr);
    *restart = true;
    return 0;
  }
  if (rr->data[rr->off] == mt_finished) {
    if (resend_last_flight(s, rr) < 0) return -1;
  } else {
    if (!SSL_is_handshake_finished(s) || s->handshake_func == nullptr) {
      dtls1_read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    tolv_statem_set_in_init(s, 1);
    const int i = frame::invoke_callback(s->handshake_func, s);
    if (i < 0) return i;
    if (i == 0) return -1;
  }
  if (!(s->mode & SSL_MODE_AUTO_RETRY) && s->rlayer.rbuf.left == 0) return ssl3_read_retry(s);
  *restart = true;
  return 0;
}

}  // namespace

int dtls1_read_unexpected_record(SSL* s, SSL3_RECORD* rr, bool* restart) {
  if (rr->type == SSL3_RT_ALERT) return take_alert(s, rr, restart);
  if (s->shutdown & SSL_SENT_SHUTDOWN) {
    s->rwstate = SSL_NOTHING;
    discard(rr);
    return 0;
  }
  if (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC) {
    // It came before the messages that precede it: they will be resent.
    discard(rr);
    *restart = true;
    return 0;
  }
  if (rr->type == SSL3_RT_HANDSHAKE && !tolv_statem_get_in_handshake(s)) {
    return take_handshake_record(s, rr, restart);
  }
  switch (rr->type) {
    case SSL3_RT_CHANGE_CIPHER_SPEC:
    case SSL3_RT_ALERT:
    case SSL3_RT_HANDSHAKE:
      dtls1_read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, ERR_R_INTERNAL_ERROR);
      return -1;
    case SSL3_RT_APPLICATION_DATA:
      if (s->s3->in_read_app_data && s->s3->total_renegotiations != 0 &&
          tolv_statem_app_data_allowed(s)) {
        s->s3->in_read_app_data = 2;
        return -1;
      }
      dtls1_read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_RECORD);
      return -1;
    default:
      dtls1_read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_RECORD);
      return -1;
  }
}
