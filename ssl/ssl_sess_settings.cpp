// Settings of contexts and connections around sessions: the lifetime, the
// cache and handshake callbacks, and the session-ticket extension data.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/session_local.h"
#include "tolvane/engine.h"

namespace {

// Stores what the application chooses for sessions and handshakes in the context or connection,
// where the handshake code picks it up later. Most functions just write or read one field; the
// client certificate engine and the session-ticket extension also manage a resource, so there the
// order of steps matters.
constexpr const char* source_path = "ssl/ssl_sess_settings";

}  // namespace

extern "C" {

// Returns the previous lifetime, so 0 can mean a null context or a stored 0. With 0 stored,
// ssl_get_new_session falls back to the method's default lifetime.
long SSL_CTX_set_timeout(SSL_CTX* s, long t) {
  if (s == nullptr) return 0;
  const long old = s->session_timeout;
  s->session_timeout = static_cast<std::int32_t>(t);
  return old;
}

long SSL_CTX_get_timeout(const SSL_CTX* s) { return s == nullptr ? 0 : s->session_timeout; }

// ssl_update_cache takes an extra reference before it calls this callback. A nonzero result keeps
// that reference with the application, which must free it later; on 0 it is released at once.
void SSL_CTX_sess_set_new_cb(SSL_CTX* ctx, SSL_new_session_cb new_session_cb) {
  ctx->new_session_cb = new_session_cb;
}

SSL_new_session_cb SSL_CTX_sess_get_new_cb(SSL_CTX* ctx) { return ctx->new_session_cb; }

// Setting this callback also changes caching: a TLS 1.3 server then stores its sessions in the
// internal cache, if that store is enabled, even when tickets alone would do.
void SSL_CTX_sess_set_remove_cb(SSL_CTX* ctx, SSL_remove_session_cb remove_session_cb) {
  ctx->remove_session_cb = remove_session_cb;
}

SSL_remove_session_cb SSL_CTX_sess_get_remove_cb(SSL_CTX* ctx) { return ctx->remove_session_cb; }

void SSL_CTX_sess_set_get_cb(SSL_CTX* ctx, SSL_get_session_cb get_session_cb) {
  ctx->get_session_cb = get_session_cb;
}

SSL_get_session_cb SSL_CTX_sess_get_get_cb(SSL_CTX* ctx) { return ctx->get_session_cb; }

void SSL_CTX_set_info_callback(SSL_CTX* ctx, SSL_info_cb cb) { ctx->info_callback = cb; }

SSL_info_cb SSL_CTX_get_info_callback(SSL_CTX* ctx) { return ctx->info_callback; }

void SSL_CTX_set_client_cert_cb(SSL_CTX* ctx, SSL_client_cert_cb client_cert_cb) {
  ctx->client_cert_cb = client_cert_cb;
}

SSL_client_cert_cb SSL_CTX_get_client_cert_cb(SSL_CTX* ctx) { return ctx->client_cert_cb; }

int SSL_CTX_set_client_cert_engine(SSL_CTX* ctx, ENGINE* e) {
  if (!ENGINE_init(e)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_SET_CLIENT_CERT_ENGINE, ERR_R_ENGINE_LIB, source_path);
    return 0;
  }
  if (ENGINE_get_ssl_client_cert_function(e) == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_SET_CLIENT_CERT_ENGINE, SSL_R_NO_CLIENT_CERT_METHOD,
              source_path);
    // Gives back the reference that ENGINE_init took; on success the context keeps it.
    ENGINE_finish(e);
    return 0;
  }
  ctx->client_cert_engine = e;
  return 1;
}

void SSL_CTX_set_cookie_generate_cb(SSL_CTX* ctx, SSL_cookie_generate_cb app_gen_cookie_cb) {
  ctx->app_gen_cookie_cb = app_gen_cookie_cb;
}

void SSL_CTX_set_cookie_verify_cb(SSL_CTX* ctx, SSL_cookie_verify_cb app_verify_cookie_cb) {
  ctx->app_verify_cookie_cb = app_verify_cookie_cb;
}

void SSL_CTX_set_stateless_cookie_generate_cb(
    SSL_CTX* ctx, SSL_stateless_cookie_generate_cb gen_stateless_cookie_cb) {
  ctx->gen_stateless_cookie_cb = gen_stateless_cookie_cb;
}

void SSL_CTX_set_stateless_cookie_verify_cb(
    SSL_CTX* ctx, SSL_stateless_cookie_verify_cb verify_stateless_cookie_cb) {
  ctx->verify_stateless_cookie_cb = verify_stateless_cookie_cb;
}

int SSL_set_session_secret_cb(SSL* s, tls_session_secret_cb_fn session_secret_cb, void* arg) {
  if (s == nullptr) return 0;
  s->ext.session_secret_cb = session_secret_cb;
  s->ext.session_secret_cb_arg = arg;
  return 1;
}

int SSL_set_session_ticket_ext_cb(SSL* s, tls_session_ticket_ext_cb_fn cb, void* arg) {
  if (s == nullptr) return 0;
  s->ext.session_ticket_cb = cb;
  s->ext.session_ticket_cb_arg = arg;
  return 1;
}

int SSL_set_session_ticket_ext(SSL* s, void* ext_data, int ext_len) {
  // The comparison is numeric, so DTLS 1.0 (0xfeff) and DTLS 1.2 (0xfefd) pass, while 0x300 and
  // 0x100 are refused.
  if (s->version < 0x301) return 0;  // before TLS 1.0 there is no such extension
  // A negative length would wrap the allocation's size on 32-bit targets.
  if (ext_data != nullptr && ext_len < 0) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SET_SESSION_TICKET_EXT, SSL_R_BAD_LENGTH, source_path);
    return 0;
  }
  // The old record goes before the new one is allocated, so after an allocation failure the
  // connection has none. The bad-length return above leaves the old record in place.
  CRYPTO_free(s->ext.session_ticket, source_path, __LINE__);
  s->ext.session_ticket = nullptr;
  // The record and its data in one block: the data follows the record.
  const std::size_t data_len = ext_data != nullptr ? static_cast<std::size_t>(ext_len) : 0;
  auto* ticket = static_cast<TLS_SESSION_TICKET_EXT*>(
      CRYPTO_malloc(sizeof(TLS_SESSION_TICKET_EXT) + data_len, source_path, __LINE__));
  if (ticket == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SET_SESSION_TICKET_EXT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  if (ext_data != nullptr) {
    ticket->length = static_cast<std::uint16_t>(ext_len);
    // The data starts right behind the record, so one free of the record releases both, and data
    // must never be freed by itself.
    ticket->data = ticket + 1;
    std::memcpy(ticket->data, ext_data, data_len);
  } else {
    // Null data still produces a record, of length 0, which differs from having no record at all;
    // ext_len is ignored then.
    ticket->length = 0;
    ticket->data = nullptr;
  }
  s->ext.session_ticket = ticket;
  return 1;
}

}  // extern "C"
