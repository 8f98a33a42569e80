// After a handshake: the session goes into the cache and to the
// application's new-session callback, and now and then expired sessions go.
#include <ctime>

#include "frame/callback.h"
#include "ssl/session_local.h"

namespace {

// A TLS 1.3 server keeps its sessions in tickets; the cache holds them only
// where something still looks them up there.
bool worth_storing(const SSL* s) {
  if (!SSL_IS_TLS13(s) || !s->server) return true;
  if (s->max_early_data > 0 && (s->options & SSL_OP_NO_ANTI_REPLAY) == 0) return true;
  return s->session_ctx->remove_session_cb != nullptr || (s->options & SSL_OP_NO_TICKET) != 0;
}

}  // namespace

extern "C" void ssl_update_cache(SSL* s, int mode) {
  if (s->session->session_id_length == 0) return;
  // A server that verifies peers resumes only within an id context.
  if (s->server && s->session->sid_ctx_length == 0 && (s->verify_mode & SSL_VERIFY_PEER) != 0) {
    return;
  }
  SSL_CTX* sctx = s->session_ctx;
  const std::uint32_t cache_mode = sctx->session_cache_mode;
  const auto wanted = static_cast<std::uint32_t>(mode);
  if ((cache_mode & wanted) != 0 && (!s->hit || SSL_IS_TLS13(s))) {
    if ((cache_mode & SSL_SESS_CACHE_NO_INTERNAL_STORE) == 0 && worth_storing(s)) {
      SSL_CTX_add_session(sctx, s->session);
    }
    if (sctx->new_session_cb != nullptr) {
      SSL_SESSION_up_ref(s->session);
      if (!frame::invoke_callback(sctx->new_session_cb, s, s->session)) {
        SSL_SESSION_free(s->session);
      }
    }
  }
  if ((cache_mode & SSL_SESS_CACHE_NO_AUTO_CLEAR) == 0 && (cache_mode & wanted) == wanted) {
    const std::int32_t good = (wanted & SSL_SESS_CACHE_CLIENT) != 0 ? sctx->stats.sess_connect_good
                                                                    : sctx->stats.sess_accept_good;
    // Every 256th connection.
    if ((good & 0xff) == 0xff) SSL_CTX_flush_sessions(sctx, static_cast<long>(std::time(nullptr)));
  }
}
