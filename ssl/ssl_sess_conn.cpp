// A connection's current session.
#include "ssl/session_local.h"

extern "C" {

int ssl_clear_bad_session(SSL* s) {
  if (s->session != nullptr && (s->shutdown & SSL_SENT_SHUTDOWN) == 0 &&
      s->statem.in_init == 0 && s->statem.hand_state != TLS_ST_BEFORE) {
    SSL_CTX_drop_session(s->session_ctx, s->session);
    return 1;
  }
  return 0;
}

int SSL_set_session(SSL* s, SSL_SESSION* session) {
  ssl_clear_bad_session(s);
  if (s->ctx->method != s->method && !SSL_set_ssl_method(s, s->ctx->method)) return 0;
  if (session != nullptr) {
    SSL_SESSION_up_ref(session);
    s->verify_result = session->verify_result;
  }
  SSL_SESSION_free(s->session);
  s->session = session;
  return 1;
}

SSL_SESSION* SSL_get_session(const SSL* ssl) { return ssl->session; }

SSL_SESSION* SSL_get1_session(SSL* ssl) {
  // The lock keeps another task from swapping the session while the
  // reference is taken.
  CRYPTO_THREAD_read_lock(ssl->lock);
  SSL_SESSION* sess = ssl->session;
  if (sess != nullptr) SSL_SESSION_up_ref(sess);
  CRYPTO_THREAD_unlock(ssl->lock);
  return sess;
}

}  // extern "C"
