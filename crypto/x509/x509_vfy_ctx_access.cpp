// The verification context's fields: inputs, results, callbacks and
// application data.
#include "crypto/x509/x509_vfy_local.h"

// Gives callers access to the context's fields, mostly by plain loads and stores without checks,
// so the context must already be initialised. The name shows ownership: set0 and get0 functions
// move bare pointers, while get1 hands out new references. Among the set0 functions, those for the
// parameters and the verified chain free the old value and take over the new one, which clean-up
// later frees; the untrusted stack, CRLs and DANE record stay the caller's.
extern "C" void X509_STORE_CTX_set0_param(X509_STORE_CTX* ctx, X509_VERIFY_PARAM* param) {
  X509_VERIFY_PARAM_free(ctx->param);
  ctx->param = param;
}

extern "C" X509_VERIFY_PARAM* X509_STORE_CTX_get0_param(X509_STORE_CTX* ctx) { return ctx->param; }

extern "C" void X509_STORE_CTX_set_flags(X509_STORE_CTX* ctx, unsigned long flags) {
  X509_VERIFY_PARAM_set_flags(ctx->param, flags);
}

extern "C" void X509_STORE_CTX_set_depth(X509_STORE_CTX* ctx, int depth) {
  X509_VERIFY_PARAM_set_depth(ctx->param, depth);
}

// The unnamed flags argument is ignored; only t reaches the parameters.
extern "C" void X509_STORE_CTX_set_time(X509_STORE_CTX* ctx, unsigned long, time_t t) {
  X509_VERIFY_PARAM_set_time(ctx->param, t);
}

extern "C" void X509_STORE_CTX_set_cert(X509_STORE_CTX* ctx, X509* x) { ctx->cert = x; }

extern "C" X509* X509_STORE_CTX_get0_cert(X509_STORE_CTX* ctx) { return ctx->cert; }

extern "C" void X509_STORE_CTX_set0_untrusted(X509_STORE_CTX* ctx, STACK_OF(X509)* sk) { ctx->untrusted = sk; }

extern "C" STACK_OF(X509)* X509_STORE_CTX_get0_untrusted(X509_STORE_CTX* ctx) { return ctx->untrusted; }

// crl_get_default tries these CRLs first and calls lookup_crls only if none of them is good
// enough.
extern "C" void X509_STORE_CTX_set0_crls(X509_STORE_CTX* ctx, STACK_OF(X509_CRL)* sk) { ctx->crls = sk; }

// The context keeps ownership, so the result is valid only until clean-up or
// X509_STORE_CTX_set0_verified_chain frees the chain.
extern "C" STACK_OF(X509)* X509_STORE_CTX_get0_chain(X509_STORE_CTX* ctx) { return ctx->chain; }

extern "C" STACK_OF(X509)* X509_STORE_CTX_get1_chain(X509_STORE_CTX* ctx) {
  if (ctx->chain == nullptr) return nullptr;
  return X509_chain_up_ref(ctx->chain);
}

// The old chain is freed before sk is stored, so sk must not be the stack the context already
// holds.
extern "C" void X509_STORE_CTX_set0_verified_chain(X509_STORE_CTX* ctx, STACK_OF(X509)* sk) {
  sk_X509_pop_free(ctx->chain, X509_free);
  ctx->chain = sk;
}

// Initialisation also sets 0, so a 0 here does not by itself show that a verification has run.
extern "C" int X509_STORE_CTX_get_error(X509_STORE_CTX* ctx) { return ctx->error; }

extern "C" void X509_STORE_CTX_set_error(X509_STORE_CTX* ctx, int s) { ctx->error = s; }

extern "C" int X509_STORE_CTX_get_error_depth(X509_STORE_CTX* ctx) { return ctx->error_depth; }

// The depth is also an index into the chain: the CRL issuer search starts one above it. In a chain
// of three, depth 0 starts at entry 1, while depth 2, the last, starts at itself.
extern "C" void X509_STORE_CTX_set_error_depth(X509_STORE_CTX* ctx, int depth) { ctx->error_depth = depth; }

extern "C" X509* X509_STORE_CTX_get_current_cert(X509_STORE_CTX* ctx) { return ctx->current_cert; }

extern "C" void X509_STORE_CTX_set_current_cert(X509_STORE_CTX* ctx, X509* x) { ctx->current_cert = x; }

extern "C" X509* X509_STORE_CTX_get0_current_issuer(X509_STORE_CTX* ctx) { return ctx->current_issuer; }

extern "C" X509_CRL* X509_STORE_CTX_get0_current_crl(X509_STORE_CTX* ctx) { return ctx->current_crl; }

// Null for a top-level context. A non-null parent also tells clean-up that the parameters are
// shared and not to be freed.
extern "C" X509_STORE_CTX* X509_STORE_CTX_get0_parent_ctx(X509_STORE_CTX* ctx) { return ctx->parent; }

extern "C" struct X509_POLICY_TREE_st* X509_STORE_CTX_get0_policy_tree(X509_STORE_CTX* ctx) { return ctx->tree; }

extern "C" int X509_STORE_CTX_get_explicit_policy(X509_STORE_CTX* ctx) { return ctx->explicit_policy; }

extern "C" int X509_STORE_CTX_get_num_untrusted(X509_STORE_CTX* ctx) { return ctx->num_untrusted; }

extern "C" X509_STORE* X509_STORE_CTX_get0_store(X509_STORE_CTX* ctx) { return ctx->ctx; }

// The pointer is stored as given; null is replaced by a built-in callback only during
// initialisation.
extern "C" void X509_STORE_CTX_set_verify_cb(X509_STORE_CTX* ctx, X509_STORE_CTX_verify_cb verify_cb) {
  ctx->verify_cb = verify_cb;
}

extern "C" X509_STORE_CTX_verify_cb X509_STORE_CTX_get_verify_cb(X509_STORE_CTX* ctx) { return ctx->verify_cb; }

extern "C" void X509_STORE_CTX_set_verify(X509_STORE_CTX* ctx, X509_STORE_CTX_verify_fn verify) {
  ctx->verify = verify;
}

// name serves as both the function's suffix and the field read, so it must match a context field
// exactly.
#define QZ_CTX_CALLBACK_GETTER(name, type) \
  extern "C" type X509_STORE_CTX_get_##name(X509_STORE_CTX* ctx) { return ctx->name; }

// These return the callback in effect, be it the store's, a built-in one or one set later. get_crl
// and cleanup are null when the store supplies none.
QZ_CTX_CALLBACK_GETTER(verify, X509_STORE_CTX_verify_fn)
QZ_CTX_CALLBACK_GETTER(get_issuer, X509_STORE_CTX_get_issuer_fn)
QZ_CTX_CALLBACK_GETTER(check_issued, X509_STORE_CTX_check_issued_fn)
QZ_CTX_CALLBACK_GETTER(check_revocation, X509_STORE_CTX_check_revocation_fn)
QZ_CTX_CALLBACK_GETTER(get_crl, X509_STORE_CTX_get_crl_fn)
QZ_CTX_CALLBACK_GETTER(check_crl, X509_STORE_CTX_check_crl_fn)
QZ_CTX_CALLBACK_GETTER(cert_crl, X509_STORE_CTX_cert_crl_fn)
QZ_CTX_CALLBACK_GETTER(check_policy, X509_STORE_CTX_check_policy_fn)
QZ_CTX_CALLBACK_GETTER(lookup_certs, X509_STORE_CTX_lookup_certs_fn)
QZ_CTX_CALLBACK_GETTER(lookup_crls, X509_STORE_CTX_lookup_crls_fn)
QZ_CTX_CALLBACK_GETTER(cleanup, X509_STORE_CTX_cleanup_fn)

#undef QZ_CTX_CALLBACK_GETTER

extern "C" void X509_STORE_CTX_set0_dane(X509_STORE_CTX* ctx, struct ssl_dane_st* dane) { ctx->dane = dane; }

// Set application data after initialisation, which starts with empty slots; clean-up releases
// them.
extern "C" int X509_STORE_CTX_set_ex_data(X509_STORE_CTX* ctx, int idx, void* data) {
  return CRYPTO_set_ex_data(&ctx->ex_data, idx, data);
}

extern "C" void* X509_STORE_CTX_get_ex_data(X509_STORE_CTX* ctx, int idx) {
  return CRYPTO_get_ex_data(&ctx->ex_data, idx);
}
