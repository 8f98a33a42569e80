// Requests on a running connection: renegotiation, key updates and
// post-handshake client authentication; what the record layer holds, and
// its buffers.
#include <climits>

#include "crypto/err/err_raise.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr_local.h"

namespace {

// Sets up requests that later handshake or write activity carries out, and answers questions about
// buffered data. Each request checks protocol version and state first, raises an error and returns
// 0 on refusal, and changes the connection only after its checks. Key updates and client
// authentication put the state machine back into init, so a second request is refused until it has
// finished.
constexpr const char* source_path = "ssl/ssl_io_requests";

constexpr int hs_ok = 1;
constexpr int pha_none = 0;
constexpr int pha_ext_received = 2;
constexpr int pha_request_pending = 3;
constexpr int pha_requested = 4;

// Both conditions are needed: hand_state can still be hs_ok after a request has set in_init again.
bool init_finished(const SSL* s) { return !s->statem.in_init && s->statem.hand_state == hs_ok; }

// The flags are set before the method is called, and its result is returned. A new_session of 1
// asks for a full handshake, 0 for an abbreviated one that may resume the session.
int renegotiate(SSL* s, int func, int new_session) {
  if (SSL_IS_TLS13(s)) {
    err_raise(ERR_LIB_SSL, func, SSL_R_WRONG_SSL_VERSION, source_path);
    return 0;
  }
  if (s->options & SSL_OP_NO_RENEGOTIATION) {
    err_raise(ERR_LIB_SSL, func, SSL_R_NO_RENEGOTIATION, source_path);
    return 0;
  }
  s->renegotiate = 1;
  s->new_session = new_session;
  return s->method->ssl_renegotiate(s);
}


}  // namespace

extern "C" int SSL_renegotiate(SSL* s) { return renegotiate(s, SSL_F_SSL_RENEGOTIATE, 1); }

extern "C" int SSL_renegotiate_abbreviated(SSL* s) {
  return renegotiate(s, SSL_F_SSL_RENEGOTIATE_ABBREVIATED, 0);
}

extern "C" int SSL_renegotiate_pending(const SSL* s) { return s->renegotiate != 0 ? 1 : 0; }

extern "C" int SSL_key_update(SSL* s, int updatetype) {
  if (!SSL_IS_TLS13(s)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_KEY_UPDATE, SSL_R_WRONG_SSL_VERSION, source_path);
    return 0;
  }
  if (updatetype != SSL_KEY_UPDATE_NOT_REQUESTED && updatetype != SSL_KEY_UPDATE_REQUESTED) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_KEY_UPDATE, SSL_R_INVALID_KEY_UPDATE_TYPE, source_path);
    return 0;
  }
  if (!init_finished(s)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_KEY_UPDATE, SSL_R_STILL_IN_INIT, source_path);
    return 0;
  }
  // A record still waiting to be sent must be retried first, so the update is refused, not queued
  // behind it.
  if (RECORD_LAYER_write_pending(&s->rlayer)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_KEY_UPDATE, SSL_R_BAD_WRITE_RETRY, source_path);
    return 0;
  }
  // The next write sends the update.
  tolv_statem_set_in_init(s, 1);
  // The type is stored for the state machine; SSL_get_key_update_type reports it.
  s->key_update = updatetype;
  return 1;
}

extern "C" int SSL_get_key_update_type(const SSL* s) { return s->key_update; }

extern "C" int SSL_verify_client_post_handshake(SSL* s) {
  constexpr int func = SSL_F_SSL_VERIFY_CLIENT_POST_HANDSHAKE;
  if (!SSL_IS_TLS13(s)) {
    err_raise(ERR_LIB_SSL, func, SSL_R_WRONG_SSL_VERSION, source_path);
    return 0;
  }
  if (!s->server) {
    err_raise(ERR_LIB_SSL, func, SSL_R_NOT_SERVER, source_path);
    return 0;
  }
  if (!init_finished(s)) {
    err_raise(ERR_LIB_SSL, func, SSL_R_STILL_IN_INIT, source_path);
    return 0;
  }
  // Only the state after the client's extension has arrived allows a request; the others each have
  // their own error.
  switch (s->post_handshake_auth) {
    case pha_none:
      err_raise(ERR_LIB_SSL, func, SSL_R_EXTENSION_NOT_RECEIVED, source_path);
      return 0;
    case pha_request_pending:
      err_raise(ERR_LIB_SSL, func, SSL_R_REQUEST_PENDING, source_path);
      return 0;
    case pha_requested:
      err_raise(ERR_LIB_SSL, func, SSL_R_REQUEST_SENT, source_path);
      return 0;
    case pha_ext_received:
      break;
    default:
      err_raise(ERR_LIB_SSL, func, ERR_R_INTERNAL_ERROR, source_path);
      return 0;
  }
  // The state moves to pending before the trial call and back on failure, so the caller can
  // correct the configuration and try again.
  s->post_handshake_auth = pha_request_pending;
  if (!send_certificate_request(s)) {
    s->post_handshake_auth = pha_ext_received;
    err_raise(ERR_LIB_SSL, func, SSL_R_INVALID_CONFIG, source_path);
    return 0;
  }
  // The next write sends the request.
  tolv_statem_set_in_init(s, 1);
  return 1;
}

extern "C" int SSL_pending(const SSL* s) {
  const std::size_t pending = s->method->ssl_pending(s);
  // The count of a decoded record can exceed what an int holds only in
  // theory; the answer stays positive.
  return pending > INT_MAX ? INT_MAX : static_cast<int>(pending);
}

// Unprocessed bytes count as well as processed records, so 1 does not promise that a read will
// yield application data.
extern "C" int SSL_has_pending(const SSL* s) {
  if (RECORD_LAYER_processed_read_pending(&s->rlayer)) return 1;
  return RECORD_LAYER_read_pending(&s->rlayer);
}

extern "C" int SSL_free_buffers(SSL* ssl) {
  // Releasing a buffer that still holds data would lose it, so both directions must be empty;
  // otherwise nothing is released.
  if (RECORD_LAYER_read_pending(&ssl->rlayer) || RECORD_LAYER_write_pending(&ssl->rlayer)) {
    return 0;
  }
  RECORD_LAYER_release(&ssl->rlayer);
  return 1;
}

extern "C" int SSL_alloc_buffers(SSL* ssl) {
  return ssl3_setup_buffers(ssl);
}
