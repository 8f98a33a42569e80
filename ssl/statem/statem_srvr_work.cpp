// The server role's work before and after a message is written: timers
// and buffers of DTLS, the key changes, the end of the handshake proper and
// the flushes that end a flight.
#include "frame/task_context.h"
#include "ssl/d1_local.h"
#include "ssl/record/record_dtls.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/statem/statem_srvr_values.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_enc_local.h"
#include "ssl/tls13_enc_local.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_work";

// Platform error numbers of a peer that has gone away.
constexpr int errno_broken_pipe = 32;
constexpr int errno_connection_reset = 54;

constexpr int cc_tls13_server_handshake_write = SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_WRITE;
constexpr int cc_tls13_server_handshake_read = SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_READ;
constexpr int cc_tls13_server_application_write =
    SSL3_CC_APPLICATION | SSL3_CHANGE_CIPHER_SERVER_WRITE;

bool middlebox(const SSL* s) { return (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0; }

WORK_STATE pre_change_cipher_spec(SSL* s) {
  if (SSL_IS_TLS13(s)) return WORK_FINISHED_CONTINUE;
  SSL_SESSION* sess = s->session;
  if (sess->cipher == nullptr) {
    sess->cipher = s->s3->tmp.new_cipher;
  } else if (sess->cipher != s->s3->tmp.new_cipher) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TOLV_STATEM_SERVER_PRE_WORK, ERR_R_INTERNAL_ERROR,
              source_path);
    return WORK_ERROR;
  }
  if (!s->method->ssl3_enc->setup_key_block(s)) return WORK_ERROR;
  if (SSL_IS_DTLS(s)) s->statem.use_timer = 0;
  return WORK_FINISHED_CONTINUE;
}

// The keys that change once the server's (compatibility) ChangeCipherSpec
// or its ServerHello went out.
WORK_STATE change_write_keys(SSL* s) {
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  if (SSL_IS_TLS13(s)) {
    if (!enc->setup_key_block(s) || !enc->change_cipher_state(s, cc_tls13_server_handshake_write)) {
      return WORK_ERROR;
    }
    // Accepted early data keeps the early read keys until EndOfEarlyData.
    if (s->ext.early_data != SSL_EARLY_DATA_ACCEPTED &&
        !enc->change_cipher_state(s, cc_tls13_server_handshake_read)) {
      return WORK_ERROR;
    }
    // The client's next record may be a plaintext alert.
    s->statem.enc_read_state = ENC_READ_ALLOW_PLAIN_ALERTS;
    return WORK_FINISHED_CONTINUE;
  }
  if (!enc->change_cipher_state(s, SSL3_CHANGE_CIPHER_SERVER_WRITE)) return WORK_ERROR;
  if (SSL_IS_DTLS(s)) dtls1_reset_seq_numbers(s, SSL3_CC_WRITE);
  return WORK_FINISHED_CONTINUE;
}

WORK_STATE post_change_cipher_spec(SSL* s) {
  if (s->hello_retry_request == srvr::hrr_pending) {
    return statem_flush(s) ? WORK_FINISHED_CONTINUE : WORK_MORE_A;
  }
  return change_write_keys(s);
}

WORK_STATE post_server_hello(SSL* s) {
  if (!SSL_IS_TLS13(s)) return WORK_FINISHED_CONTINUE;
  if (s->hello_retry_request == srvr::hrr_pending) {
    if (!middlebox(s) && !statem_flush(s)) return WORK_MORE_A;
    return WORK_FINISHED_CONTINUE;
  }
  // With the compatibility ChangeCipherSpec the keys change after it.
  if (middlebox(s) && s->hello_retry_request != srvr::hrr_complete) {
    return WORK_FINISHED_CONTINUE;
  }
  return change_write_keys(s);
}

WORK_STATE post_server_finished(SSL* s) {
  if (!statem_flush(s)) return WORK_MORE_A;
  if (!SSL_IS_TLS13(s)) return WORK_FINISHED_CONTINUE;
  const SSL3_ENC_METHOD* enc = s->method->ssl3_enc;
  std::size_t secret_size = 0;
  if (!enc->generate_master_secret(s, s->master_secret, s->handshake_secret, 0, &secret_size) ||
      !enc->change_cipher_state(s, cc_tls13_server_application_write)) {
    return WORK_ERROR;
  }
  return WORK_FINISHED_CONTINUE;
}

// A client that closes right after its Finished must not turn the
// handshake into a failure: its ticket is given up.
WORK_STATE post_session_ticket(SSL* s) {
  if (!SSL_IS_TLS13(s) || statem_flush(s)) return WORK_FINISHED_CONTINUE;
  const int err = task_errno_get();
  if (SSL_get_error(s, 0) == SSL_ERROR_SYSCALL &&
      (err == errno_broken_pipe || err == errno_connection_reset)) {
    s->rwstate = SSL_NOTHING;
    return WORK_FINISHED_CONTINUE;
  }
  return WORK_MORE_A;
}

}  // namespace

extern "C" {

WORK_STATE tolv_statem_server_pre_work(SSL* s, WORK_STATE wst) {
  TOLV_STATEM* st = &s->statem;
  switch (st->hand_state) {
    case HS_WRITE_HELLO_REQUEST:
      s->shutdown = 0;
      if (SSL_IS_DTLS(s)) dtls1_clear_sent_buffer(s);
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_HELLO_VERIFY_REQUEST:
      s->shutdown = 0;
      if (SSL_IS_DTLS(s)) {
        dtls1_clear_sent_buffer(s);
        // Not buffered for retransmission.
        st->use_timer = 0;
      }
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_SERVER_HELLO:
      if (SSL_IS_DTLS(s)) st->use_timer = 1;
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_SESSION_TICKET:
      if (SSL_IS_DTLS(s)) st->use_timer = 0;
      // The first TLS 1.3 ticket follows the end of the handshake proper.
      if (SSL_IS_TLS13(s) && s->sent_tickets == 0) return tls_finish_handshake(s, wst, 0, 0);
      return WORK_FINISHED_CONTINUE;
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      return pre_change_cipher_spec(s);
    case HS_EARLY_DATA:
      if (s->early_data_state != SSL_EARLY_DATA_ACCEPTING &&
          (s->s3->flags & srvr::flags_stateless) == 0) {
        return WORK_FINISHED_CONTINUE;
      }
      return tls_finish_handshake(s, wst, 1, 1);
    case HS_OK:
      return tls_finish_handshake(s, wst, 1, 1);
    default:
      return WORK_FINISHED_CONTINUE;
  }
}

WORK_STATE tolv_statem_server_post_work(SSL* s, WORK_STATE) {
  s->init_num = 0;
  switch (s->statem.hand_state) {
    case HS_WRITE_HELLO_REQUEST:
      if (!statem_flush(s)) return WORK_MORE_A;
      return ssl3_init_finished_mac(s) ? WORK_FINISHED_CONTINUE : WORK_ERROR;
    case HS_WRITE_HELLO_VERIFY_REQUEST:
      if (!statem_flush(s)) return WORK_MORE_A;
      // The HelloVerifyRequest restarts the transcript, except in the
      // pre-standard DTLS version.
      if (s->version != DTLS1_BAD_VER && !ssl3_init_finished_mac(s)) return WORK_ERROR;
      // The next ClientHello is treated like the connection's first record.
      s->first_packet = 1;
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_SERVER_HELLO:
      return post_server_hello(s);
    case HS_SERVER_WRITE_CHANGE_CIPHER_SPEC:
      return post_change_cipher_spec(s);
    case HS_WRITE_SERVER_DONE:
      return statem_flush(s) ? WORK_FINISHED_CONTINUE : WORK_MORE_A;
    case HS_SERVER_WRITE_FINISHED:
      return post_server_finished(s);
    case HS_WRITE_CERTIFICATE_REQUEST:
      if (s->post_handshake_auth == srvr::pha_request_pending && !statem_flush(s)) {
        return WORK_MORE_A;
      }
      return WORK_FINISHED_CONTINUE;
    case HS_WRITE_SERVER_KEY_UPDATE:
      if (!statem_flush(s)) return WORK_MORE_A;
      return tls13_update_key(s, 1) ? WORK_FINISHED_CONTINUE : WORK_ERROR;
    case HS_WRITE_SESSION_TICKET:
      task_errno_set(0);
      return post_session_ticket(s);
    default:
      return WORK_FINISHED_CONTINUE;
  }
}

}  // extern "C"
