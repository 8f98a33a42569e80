// The stream method records' application read, peek and write, the
// close-notify exchange, and renegotiation requests. Records go through the
// method's record slots.
#include "frame/task_context.h"
#include "ssl/record/record_local.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_app";

constexpr int content_application_data = 23;
constexpr int shutdown_sent = 1;
constexpr int shutdown_received = 2;
constexpr int alert_warning = 1;
constexpr int alert_close_notify = 0;
// in_read_app_data: set by the record layer when application data arrived
// while it read handshake records.
constexpr int app_data_during_handshake = 2;

// Before the first handshake message and before the driver first ran.
bool before_handshake(const SSL* s) {
  return s->statem.hand_state == TLS_ST_BEFORE && s->statem.state == 0;
}

int read_internal(SSL* s, void* buf, std::size_t len, int peek, std::size_t* readbytes) {
  task_errno_set(0);
  if (s->s3->renegotiate) ssl3_run_pending_renegotiation(s, 0);
  auto* out = static_cast<unsigned char*>(buf);
  s->s3->in_read_app_data = 1;
  int ret = s->method->ssl_read_bytes(s, content_application_data, nullptr, out, len, peek,
                                      readbytes);
  if (ret == -1 && s->s3->in_read_app_data == app_data_during_handshake) {
    // The renegotiation handshake is running underneath: read on inside it.
    tolv_statem_set_in_handshake(s, 1);
    ret = s->method->ssl_read_bytes(s, content_application_data, nullptr, out, len, peek,
                                    readbytes);
    tolv_statem_set_in_handshake(s, 0);
  } else {
    s->s3->in_read_app_data = 0;
  }
  return ret;
}

}  // namespace

int ssl3_read_app(SSL* s, void* buf, std::size_t len, std::size_t* readbytes) {
  return read_internal(s, buf, len, 0, readbytes);
}

int ssl3_peek_app(SSL* s, void* buf, std::size_t len, std::size_t* readbytes) {
  return read_internal(s, buf, len, 1, readbytes);
}

int ssl3_write_app(SSL* s, const void* buf, std::size_t len, std::size_t* written) {
  task_errno_set(0);
  if (s->s3->renegotiate) ssl3_run_pending_renegotiation(s, 0);
  return s->method->ssl_write_bytes(s, content_application_data, buf, len, written);
}

int ssl3_shutdown_tls(SSL* s) {
  if (s->quiet_shutdown || before_handshake(s)) {
    s->shutdown = shutdown_sent | shutdown_received;
    return 1;
  }
  if (!(s->shutdown & shutdown_sent)) {
    s->shutdown |= shutdown_sent;
    ssl3_send_alert(s, alert_warning, alert_close_notify);
    // The alert is still queued behind unsent data.
    if (s->s3->alert_dispatch) return -1;
  } else if (s->s3->alert_dispatch) {
    if (s->method->ssl_dispatch_alert(s) == -1) return -1;
  } else if (!(s->shutdown & shutdown_received)) {
    std::size_t readbytes = 0;
    s->method->ssl_read_bytes(s, 0, nullptr, nullptr, 0, 0, &readbytes);
    if (!(s->shutdown & shutdown_received)) return -1;
  }
  return s->shutdown == (shutdown_sent | shutdown_received) && !s->s3->alert_dispatch ? 1 : 0;
}

int ssl3_renegotiate_request(SSL* s) {
  if (s->handshake_func != nullptr) s->s3->renegotiate = 1;
  return 1;
}

int ssl3_run_pending_renegotiation(SSL* s, int initok) {
  if (!s->s3->renegotiate) return 0;
  if (RECORD_LAYER_read_pending(&s->rlayer) || RECORD_LAYER_write_pending(&s->rlayer)) return 0;
  if (!initok && s->statem.in_init) return 0;
  tolv_statem_set_renegotiate(s);
  s->s3->renegotiate = 0;
  ++s->s3->num_renegotiations;
  ++s->s3->total_renegotiations;
  return 1;
}
