// What contexts, connections and their method records use of the TLS
// families that are not part of the library yet: weak references that stay
// null until each lands. Callers test the address and fail with an error
// when it is null.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_local.h"

#define QZ_SSL_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The system-wide TLS configuration.
void ssl_ctx_apply_system_config(SSL_CTX* ctx) QZ_SSL_LATER;

// DANE state of a duplicated connection.
int ssl_dane_dup(SSL* to, SSL* from) QZ_SSL_LATER;

// Peer chain verification, building the chain a holder sends for its
// current key, and installing the client certificate an application hands
// over.
int ssl_verify_cert_chain(SSL* s, STACK_OF(X509) * sk) QZ_SSL_LATER;
int ssl_build_cert_chain(SSL* s, SSL_CTX* ctx, int flags) QZ_SSL_LATER;
int SSL_use_certificate(SSL* s, X509* x) QZ_SSL_LATER;
int SSL_use_PrivateKey(SSL* s, EVP_PKEY* pkey) QZ_SSL_LATER;
}

#undef QZ_SSL_LATER

// The error of a call whose family is not linked.
inline void ssl_raise_absent(int func, const char* path) {
  err_raise(ERR_LIB_SSL, func, ERR_R_DISABLED, path);
}

// The handshake fatal path, with the caller's line.
inline void ssl_fatal(SSL* s, int alert, int func, int reason, const char* path,
                      int line = __builtin_LINE()) {
  statem_fatal_error(s, alert, func, reason, path, line);
}
