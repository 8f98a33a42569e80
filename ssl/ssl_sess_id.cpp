// Session ids and the new session of a full handshake.
#include <cstring>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "tolvane/rand.h"

namespace {

// Builds the session of a full handshake and gives it an id that no session in the context's cache
// already has. ssl_get_new_session allocates the session, drops the old one and, for a resumable
// session before TLS 1.3, has ssl_generate_session_id fill the id from the application's callback
// or from random bytes. The new session is attached to the connection only after its last check,
// so a failure leaves the connection with no session.
constexpr const char* source_path = "ssl/ssl_sess_id";

constexpr int max_id_attempts = 10;

bool known_version(int v) {
  switch (v) {
    case 0x300:
    case 0x301:
    case 0x302:
    case 0x303:
    case 0x304:
    case 0x100:
    case 0xfeff:
    case 0xfefd:
      return true;
    default:
      return false;
  }
}

// The connection's own callback wins over the context's. Both locks are dropped before the caller
// runs it, so a callback may itself use SSL_has_matching_session_id, which takes the context's
// lock.
GEN_SESSION_CB id_generator(SSL* s) {
  CRYPTO_THREAD_read_lock(s->lock);
  CRYPTO_THREAD_read_lock(s->session_ctx->lock);
  GEN_SESSION_CB cb = s->generate_session_id;
  if (cb == nullptr) cb = s->session_ctx->generate_session_id;
  CRYPTO_THREAD_unlock(s->session_ctx->lock);
  CRYPTO_THREAD_unlock(s->lock);
  return cb;
}

}  // namespace

extern "C" {

int SSL_has_matching_session_id(const SSL* ssl, const unsigned char* id, unsigned int id_len) {
  if (id_len > SSL_MAX_SSL_SESSION_ID_LENGTH) return 0;
  SSL_SESSION r;
  // The probe only serves as a lookup key: version, id length and id are set, and everything else
  // stays zero.
  std::memset(&r, 0, sizeof(r));
  r.ssl_version = ssl->version;
  r.session_id_length = id_len;
  if (id_len > 0) std::memcpy(r.session_id, id, id_len);
  CRYPTO_THREAD_read_lock(ssl->session_ctx->lock);
  const void* p = TOLVANE_LH_retrieve(ssl->session_ctx->sessions, &r);
  CRYPTO_THREAD_unlock(ssl->session_ctx->lock);
  return p != nullptr ? 1 : 0;
}

int def_generate_session_id(SSL* ssl, unsigned char* id, unsigned int* id_len) {
  for (int attempt = 0; attempt < max_id_attempts; ++attempt) {
    // A failure of the random source ends the search at once; only a collision leads to another
    // attempt.
    if (RAND_bytes(id, static_cast<int>(*id_len)) <= 0) return 0;
    if (!SSL_has_matching_session_id(ssl, id, *id_len)) return 1;
  }
  return 0;
}

int ssl_generate_session_id(SSL* s, SSL_SESSION* ss) {
  if (!known_version(s->version)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL_GENERATE_SESSION_ID,
                   SSL_R_UNSUPPORTED_SSL_VERSION, source_path);
    return 0;
  }
  ss->session_id_length = SSL_MAX_SSL_SESSION_ID_LENGTH;
  // A ticket will carry the session; the id stays empty.
  if (s->ext.ticket_expected) {
    ss->session_id_length = 0;
    return 1;
  }
  GEN_SESSION_CB cb = id_generator(s);
  unsigned int tmp = ss->session_id_length;
  // Zeroed over the full length, so a callback that writes fewer bytes leaves no stray ones
  // behind.
  std::memset(ss->session_id, 0, ss->session_id_length);
  const int ok = cb != nullptr ? frame::invoke_callback(cb, s, ss->session_id, &tmp)
                               : def_generate_session_id(s, ss->session_id, &tmp);
  if (ok == 0) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL_GENERATE_SESSION_ID,
                   SSL_R_SSL_SESSION_ID_CALLBACK_FAILED, source_path);
    return 0;
  }
  // A callback may shorten the id but not empty or lengthen it: with 32 bytes offered, 16 is
  // accepted, 0 and 33 are refused.
  if (tmp == 0 || tmp > ss->session_id_length) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL_GENERATE_SESSION_ID,
                   SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH, source_path);
    return 0;
  }
  ss->session_id_length = tmp;
  // def_generate_session_id has made this check already, but a callback's id has not been compared
  // with the cache yet.
  if (SSL_has_matching_session_id(s, ss->session_id, tmp)) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL_GENERATE_SESSION_ID,
                   SSL_R_SSL_SESSION_ID_CONFLICT, source_path);
    return 0;
  }
  return 1;
}

int ssl_get_new_session(SSL* s, int session) {
  SSL_SESSION* ss = SSL_SESSION_new();
  if (ss == nullptr) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL_GET_NEW_SESSION, ERR_R_MALLOC_FAILURE,
                   source_path);
    return 0;
  }
  ss->timeout = s->session_ctx->session_timeout != 0
                    ? s->session_ctx->session_timeout
                    : static_cast<std::int32_t>(s->method->get_timeout());
  // Cleared along with the free, because the error returns below would otherwise leave a dangling
  // pointer in the connection.
  SSL_SESSION_free(s->session);
  s->session = nullptr;
  if (session) {
    if (SSL_IS_TLS13(s)) {
      // TLS 1.3 ids come with the NewSessionTicket.
      ss->session_id_length = 0;
    } else if (!ssl_generate_session_id(s, ss)) {
      SSL_SESSION_free(ss);
      return 0;
    }
  } else {
    ss->session_id_length = 0;
  }
  if (s->sid_ctx_length > SSL_MAX_SID_CTX_LENGTH) {
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SSL_GET_NEW_SESSION, ERR_R_INTERNAL_ERROR,
                   source_path);
    SSL_SESSION_free(ss);
    return 0;
  }
  std::memcpy(ss->sid_ctx, s->sid_ctx, s->sid_ctx_length);
  ss->sid_ctx_length = static_cast<std::uint32_t>(s->sid_ctx_length);
  // Ownership passes to the connection here; the error paths above have to free ss themselves.
  s->session = ss;
  ss->ssl_version = s->version;
  ss->verify_result = 0;
  if ((s->s3->flags & ssl_sess_received_extms) != 0) ss->flags |= SSL_SESS_FLAG_EXTMS;
  return 1;
}

}  // extern "C"
