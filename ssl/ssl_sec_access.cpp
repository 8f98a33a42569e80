// The security level, callback and extra argument of a context's or a
// connection's holder.
#include "ssl/cert_local.h"

extern "C" {

// Stores the number unchanged; clamping happens when a decision is made. After setting 9 the
// getter returns 9, while the checks work with level 5.
void SSL_CTX_set_security_level(SSL_CTX* ctx, int level) { ctx->cert->sec_level = level; }
int SSL_CTX_get_security_level(const SSL_CTX* ctx) { return ctx->cert->sec_level; }
void SSL_set_security_level(SSL* s, int level) { s->cert->sec_level = level; }
int SSL_get_security_level(const SSL* s) { return s->cert->sec_level; }

// The stored callback takes over the whole decision. The level still counts only if the new
// callback consults it, for instance by calling the one it replaced.
void SSL_CTX_set_security_callback(SSL_CTX* ctx, SSL_security_callback cb) { ctx->cert->sec_cb = cb; }
SSL_security_callback SSL_CTX_get_security_callback(const SSL_CTX* ctx) { return ctx->cert->sec_cb; }
void SSL_set_security_callback(SSL* s, SSL_security_callback cb) { s->cert->sec_cb = cb; }
SSL_security_callback SSL_get_security_callback(const SSL* s) { return s->cert->sec_cb; }

// Stores the bare pointer and overwrites the old one without freeing it. The security functions
// hand it to the callback as its last argument, so it must stay valid while checks can run.
void SSL_CTX_set0_security_ex_data(SSL_CTX* ctx, void* ex) { ctx->cert->sec_ex = ex; }
void* SSL_CTX_get0_security_ex_data(const SSL_CTX* ctx) { return ctx->cert->sec_ex; }
void SSL_set0_security_ex_data(SSL* s, void* ex) { s->cert->sec_ex = ex; }
void* SSL_get0_security_ex_data(const SSL* s) { return s->cert->sec_ex; }

}  // extern "C"
