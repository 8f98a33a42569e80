// The extra chain certificates of the holder's current slot; every
// certificate must pass the security level check before it is taken.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/t1_lib_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_cert_chain";

CERT_PKEY* current_slot(SSL* s, SSL_CTX* ctx) {
  CERT* c = s != nullptr ? s->cert : ctx->cert;
  return c->key;
}

// False with the check's result raised as the reason under func.
bool passes_security(SSL* s, SSL_CTX* ctx, X509* x, int func) {
  const int r = ssl_security_cert(s, ctx, x, 0, 0);
  if (r != 1) {
    err_raise(ERR_LIB_SSL, func, r, source_path);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int ssl_cert_set0_chain(SSL* s, SSL_CTX* ctx, STACK_OF(X509) * chain) {
  CERT_PKEY* cpk = current_slot(s, ctx);
  if (cpk == nullptr) return 0;
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    if (!passes_security(s, ctx, sk_X509_value(chain, i), SSL_F_SSL_CERT_SET0_CHAIN)) return 0;
  }
  sk_X509_pop_free(cpk->chain, X509_free);
  cpk->chain = chain;
  return 1;
}

int ssl_cert_set1_chain(SSL* s, SSL_CTX* ctx, STACK_OF(X509) * chain) {
  if (chain == nullptr) return ssl_cert_set0_chain(s, ctx, nullptr);
  STACK_OF(X509)* dchain = X509_chain_up_ref(chain);
  if (dchain == nullptr) return 0;
  if (!ssl_cert_set0_chain(s, ctx, dchain)) {
    sk_X509_pop_free(dchain, X509_free);
    return 0;
  }
  return 1;
}

int ssl_cert_add0_chain_cert(SSL* s, SSL_CTX* ctx, X509* x) {
  CERT_PKEY* cpk = current_slot(s, ctx);
  if (cpk == nullptr) return 0;
  if (!passes_security(s, ctx, x, SSL_F_SSL_CERT_ADD0_CHAIN_CERT)) return 0;
  if (cpk->chain == nullptr && (cpk->chain = sk_X509_new_null()) == nullptr) return 0;
  return sk_X509_push(cpk->chain, x) ? 1 : 0;
}

int ssl_cert_add1_chain_cert(SSL* s, SSL_CTX* ctx, X509* x) {
  if (!ssl_cert_add0_chain_cert(s, ctx, x)) return 0;
  X509_up_ref(x);
  return 1;
}

}  // extern "C"
