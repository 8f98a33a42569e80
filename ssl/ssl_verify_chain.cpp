// Verification of the chain a peer sent: the connection's store, its
// security level, Suite B bits, DANE records, parameters and callbacks go
// to the verifier, and its verdict and chain stay on the connection.
#include <memory>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_verify_local.h"
#include "tolvane/x509_vfy.h"

namespace {

constexpr const char* source_path = "ssl/ssl_verify_chain";

struct store_ctx_free {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
using store_ctx_ptr = std::unique_ptr<X509_STORE_CTX, store_ctx_free>;

void raise(int reason) { err_raise(ERR_LIB_SSL, SSL_F_SSL_VERIFY_CERT_CHAIN, reason, source_path); }

// A server verifies clients, a client verifies servers.
const char* purpose_set(const SSL* s) { return s->server ? "ssl_client" : "ssl_server"; }

// The parameters and callbacks of the connection; false when the
// connection cannot be left where the callbacks find it.
bool prepare(SSL* s, X509_STORE_CTX* ctx) {
  X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(ctx), SSL_get_security_level(s));
  X509_STORE_CTX_set_flags(ctx, s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_MASK);
  if (!X509_STORE_CTX_set_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx(), s)) return false;
  if (qz_dane::enabled(&s->dane)) X509_STORE_CTX_set0_dane(ctx, &s->dane);
  // The connection's own values win over the named set's.
  X509_STORE_CTX_set_default(ctx, purpose_set(s));
  X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(ctx), s->param);
  if (s->verify_callback != nullptr) X509_STORE_CTX_set_verify_cb(ctx, s->verify_callback);
  return true;
}

// The verdict and the verified chain, kept also when verification failed.
bool keep_outcome(SSL* s, X509_STORE_CTX* ctx) {
  s->verify_result = X509_STORE_CTX_get_error(ctx);
  sk_X509_pop_free(s->verified_chain, X509_free);
  s->verified_chain = nullptr;
  if (X509_STORE_CTX_get0_chain(ctx) == nullptr) return true;
  s->verified_chain = X509_STORE_CTX_get1_chain(ctx);
  if (s->verified_chain == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int ssl_verify_cert_chain(SSL* s, STACK_OF(X509) * sk) {
  if (sk == nullptr || sk_X509_num(sk) == 0) return 0;
  X509_STORE* store = s->cert->verify_store != nullptr ? s->cert->verify_store : s->ctx->cert_store;
  store_ctx_ptr ctx(X509_STORE_CTX_new());
  if (ctx == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return 0;
  }
  if (!X509_STORE_CTX_init(ctx.get(), store, sk_X509_value(sk, 0), sk)) {
    raise(ERR_R_X509_LIB);
    return 0;
  }
  if (!prepare(s, ctx.get())) return 0;
  int result = 0;
  if (s->ctx->app_verify_callback != nullptr) {
    result = frame::invoke_callback(s->ctx->app_verify_callback, ctx.get(), s->ctx->app_verify_arg);
  } else {
    result = X509_verify_cert(ctx.get());
  }
  if (!keep_outcome(s, ctx.get())) result = 0;
  X509_VERIFY_PARAM_move_peername(s->param, X509_STORE_CTX_get0_param(ctx.get()));
  return result;
}
