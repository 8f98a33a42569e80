// The holder's settings as contexts and connections show them: the current
// slot's certificate and key, the certificate callback, the PSK identity
// hint, emptying the slots.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_cert_access";
constexpr std::size_t psk_max_identity_len = 128;

// Replaces the holder's hint with a copy (none for null); 0 with the
// error raised when it is too long.
int use_hint(CERT* c, const char* hint, int func) {
  if (hint != nullptr && std::strlen(hint) > psk_max_identity_len) {
    err_raise(ERR_LIB_SSL, func, SSL_R_DATA_LENGTH_TOO_LONG, source_path);
    return 0;
  }
  CRYPTO_free(c->psk_identity_hint, source_path, __LINE__);
  c->psk_identity_hint = nullptr;
  if (hint == nullptr) return 1;
  c->psk_identity_hint = CRYPTO_strdup(hint, source_path, __LINE__);
  return c->psk_identity_hint != nullptr ? 1 : 0;
}

}  // namespace

extern "C" {

X509* SSL_CTX_get0_certificate(const SSL_CTX* ctx) { return ctx->cert != nullptr ? ctx->cert->key->x509 : nullptr; }
EVP_PKEY* SSL_CTX_get0_privatekey(const SSL_CTX* ctx) {
  return ctx->cert != nullptr ? ctx->cert->key->privatekey : nullptr;
}
X509* SSL_get_certificate(const SSL* s) { return s->cert != nullptr ? s->cert->key->x509 : nullptr; }
EVP_PKEY* SSL_get_privatekey(const SSL* s) { return s->cert != nullptr ? s->cert->key->privatekey : nullptr; }

void SSL_certs_clear(SSL* s) { ssl_cert_clear_certs(s->cert); }

void SSL_CTX_set_cert_cb(SSL_CTX* ctx, int (*cb)(SSL* ssl, void* arg), void* arg) {
  ssl_cert_set_cert_cb(ctx->cert, cb, arg);
}
void SSL_set_cert_cb(SSL* s, int (*cb)(SSL* ssl, void* arg), void* arg) { ssl_cert_set_cert_cb(s->cert, cb, arg); }

int SSL_CTX_use_psk_identity_hint(SSL_CTX* ctx, const char* identity_hint) {
  return use_hint(ctx->cert, identity_hint, SSL_F_SSL_CTX_USE_PSK_IDENTITY_HINT);
}
int SSL_use_psk_identity_hint(SSL* s, const char* identity_hint) {
  if (s == nullptr) return 0;
  return use_hint(s->cert, identity_hint, SSL_F_SSL_USE_PSK_IDENTITY_HINT);
}

}  // extern "C"
