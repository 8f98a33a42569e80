// The DTLS record-type dispatcher: application and handshake data from one
// record at a time, application data that overtook the peer's Finished held
// until the handshake is over, and the retransmission timer checked on
// every pass.
#include <cstring>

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

constexpr const char* source_path = "ssl/record/rec_layer_d1_read";

// A record is in hand: read it, or -1/0 to return.
int next_record(SSL* s, bool* restart) {
  RECORD_LAYER* rl = &s->rlayer;
  rl->numrpipes = 0;
  int ret = dtls1_get_record(s);
  if (ret <= 0) {
    ret = dtls1_read_failed(s, ret);
    if (ret <= 0) return ret;
    *restart = true;
    return 0;
  }
  rl->numrpipes = 1;
  return 1;
}

std::size_t copy_out(SSL* s, SSL3_RECORD* rr, unsigned char* buf, std::size_t len, int peek) {
  const std::size_t n = len < rr->length ? len : rr->length;
  std::memcpy(buf, rr->data + rr->off, n);
  if (peek) {
    if (rr->length == 0) rr->read = 1;
    return n;
  }
  rr->length -= n;
  rr->off += n;
  if (rr->length == 0) {
    s->rlayer.rstate = SSL_ST_READ_HEADER;
    rr->off = 0;
    rr->read = 1;
  }
  return n;
}

}  // namespace

void dtls1_read_fatal(SSL* s, int alert, int reason, int line) {
  ssl_fatal(s, alert, SSL_F_DTLS1_READ_BYTES, reason, source_path, line);
}

extern "C" int dtls1_read_bytes(SSL* s, int type, int* recvd_type, unsigned char* buf,
                                std::size_t len, int peek, std::size_t* readbytes) {
  RECORD_LAYER* rl = &s->rlayer;
  if (rl->rbuf.buf == nullptr && !ssl3_setup_buffers(s)) return -1;
  if ((type != 0 && type != SSL3_RT_APPLICATION_DATA && type != SSL3_RT_HANDSHAKE) ||
      (peek && type != SSL3_RT_APPLICATION_DATA)) {
    dtls1_read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (ssl3_handshake_pending_outside_driver(s)) {
    if (s->handshake_func == nullptr) {
      dtls1_read_fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    const int i = frame::invoke_callback(s->handshake_func, s);
    if (i < 0) return i;
    if (i == 0) return -1;
  }

  SSL3_RECORD* rr = &rl->rrec[0];
  for (;;) {
    s->rwstate = SSL_NOTHING;
    // Application data that came before the peer's Finished.
    if (SSL_is_handshake_finished(s) && rr->length == 0) {
      dtls1_retrieve_buffered_record(s, &rl->d->buffered_app_data);
    }
    // An expired timer resends the last flight before anything is read.
    if (dtls1_handle_timeout(s) > 0) continue;
    if (tolv_statem_in_error(s)) return -1;

    // A record marked read (an alert taken) is used up whatever its length.
    if (rr->length == 0 || rr->read || rl->rstate == SSL_ST_READ_BODY) {
      bool restart = false;
      const int ret = next_record(s, &restart);
      if (restart) continue;
      if (ret <= 0) return ret;
    }

    if (rr->type != SSL3_RT_ALERT && rr->length != 0) rl->alert_count = 0;
    if (s->s3->change_cipher_spec && rr->type != SSL3_RT_HANDSHAKE) {
      // The peer's keys changed, its Finished is still to come.
      if (dtls1_buffer_record(s, &rl->d->buffered_app_data, rr->seq_num) < 0) return -1;
      rr->length = 0;
      rr->read = 1;
      continue;
    }
    if (s->shutdown & SSL_RECEIVED_SHUTDOWN) {
      rr->length = 0;
      rr->read = 1;
      s->rwstate = SSL_NOTHING;
      return 0;
    }

    if (type == rr->type || (rr->type == SSL3_RT_CHANGE_CIPHER_SPEC && type == SSL3_RT_HANDSHAKE &&
                             recvd_type != nullptr)) {
      if (SSL_in_init_flag(s) && type == SSL3_RT_APPLICATION_DATA && s->enc_read_ctx == nullptr) {
        dtls1_read_fatal(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_APP_DATA_IN_HANDSHAKE);
        return -1;
      }
      if (recvd_type != nullptr) *recvd_type = rr->type;
      if (len == 0) {
        if (rr->length == 0) rr->read = 1;
        return 0;
      }
      *readbytes = copy_out(s, rr, buf, len, peek);
      return 1;
    }

    bool restart = false;
    const int ret = dtls1_read_unexpected_record(s, rr, &restart);
    if (!restart) return ret;
  }
}
