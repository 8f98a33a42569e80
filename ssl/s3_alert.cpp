// Queuing an alert and writing the queued one. At most one alert waits at a
// time; it goes out behind any record bytes still pending.
#include "frame/callback.h"
#include "ssl/record/rec_write.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_alert";

constexpr int content_alert = 21;
constexpr int alert_fatal = 2;
constexpr int alert_close_notify = 0;
constexpr int alert_handshake_failure = 40;
constexpr int alert_protocol_version = 70;
constexpr int ssl3_version = 0x300;
constexpr int shutdown_sent = 1;
constexpr int info_write_alert = 0x4008;
constexpr int bio_ctrl_flush = 11;
constexpr int hello_retry_pending = 1;

// Alerts of a connection that runs TLS 1.3 or is about to (early data, a
// pending HelloRetryRequest) are TLS 1.3 ones.
bool alerts_as_tls13(const SSL* s) {
  return SSL_IS_TLS13(s) || (s->early_data_state >= 1 && s->early_data_state <= 4) ||
         s->hello_retry_request == hello_retry_pending;
}

}  // namespace

int ssl3_send_alert(SSL* s, int level, int desc) {
  if (alerts_as_tls13(s)) {
    desc = tls13_alert_code(desc);
  } else {
    desc = s->method->ssl3_enc->alert_value(desc);
  }
  if (s->version == ssl3_version && desc == alert_protocol_version) desc = alert_handshake_failure;
  if (desc < 0) return -1;
  if ((s->shutdown & shutdown_sent) && desc != alert_close_notify) return -1;
  // A session that ended in a fatal alert must not be resumed.
  if (level == alert_fatal && s->session != nullptr)
    SSL_CTX_drop_session(s->session_ctx, s->session);
  s->s3->alert_dispatch = 1;
  s->s3->send_alert[0] = static_cast<unsigned char>(level);
  s->s3->send_alert[1] = static_cast<unsigned char>(desc);
  if (RECORD_LAYER_write_pending(&s->rlayer)) return -1;
  return s->method->ssl_dispatch_alert(s);
}

int ssl3_dispatch_alert(SSL* s) {
  s->s3->alert_dispatch = 0;
  std::size_t alertlen = sizeof(s->s3->send_alert);
  std::size_t written = 0;
  int ret = do_ssl3_write(s, content_alert, s->s3->send_alert, &alertlen, 1, 0, &written);
  if (ret <= 0) {
    s->s3->alert_dispatch = 1;
    return ret;
  }
  BIO_ctrl(s->wbio, bio_ctrl_flush, 0, nullptr);
  if (s->msg_callback != nullptr) {
    frame::invoke_callback(s->msg_callback, 1, s->version, content_alert, s->s3->send_alert,
                           sizeof(s->s3->send_alert), s, s->msg_callback_arg);
  }
  SSL_info_cb cb = s->info_callback != nullptr ? s->info_callback : s->ctx->info_callback;
  if (cb != nullptr) {
    frame::invoke_callback(cb, s, info_write_alert,
                           (s->s3->send_alert[0] << 8) | s->s3->send_alert[1]);
  }
  return ret;
}
