// The SRP record of contexts and connections: set-up, the connection's copy
// of its context's record, and release. The secrets (a, b, v and the
// password kept in info) are wiped when released.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"
#include "tolvane/bn.h"

namespace {

// Manages the lifetime of SRP_CTX, which is embedded in both SSL_CTX and SSL. A connection starts
// with its own deep copy of the numbers and texts in its context's record, so either side can
// later be changed or released alone. Both free functions share release, which also undoes a copy
// that failed halfway. Entry points return 0 for a null object and 1 on success.
constexpr const char* source_path = "ssl/tls_srp_ctx";
constexpr int default_strength = 1024;

// The length comes from strlen, so the wipe covers the text up to its terminator.
void clear_free_text(char* text) {
  if (text != nullptr) CRYPTO_clear_free(text, std::strlen(text), source_path, __LINE__);
}

// Frees what the record owns and leaves it zeroed.
void release(SRP_CTX* srp) {
  CRYPTO_free(srp->login, source_path, __LINE__);
  clear_free_text(srp->info);
  BN_free(srp->N);
  BN_free(srp->g);
  BN_free(srp->s);
  BN_free(srp->B);
  BN_free(srp->A);
  BN_clear_free(srp->a);
  BN_clear_free(srp->b);
  BN_clear_free(srp->v);
  // Clears callbacks, argument and strength too. The null pointers make a second release harmless.
  std::memset(srp, 0, sizeof(*srp));
}

// An absent source value is a success and leaves the target null, so only a failed allocation
// returns false.
bool dup_number(BIGNUM** to, const BIGNUM* from) {
  if (from == nullptr) return true;
  *to = BN_dup(from);
  return *to != nullptr;
}

bool dup_text(char** to, const char* from) {
  if (from == nullptr) return true;
  *to = CRYPTO_strdup(from, source_path, __LINE__);
  return *to != nullptr;
}

}  // namespace

extern "C" int SSL_CTX_SRP_CTX_init(SSL_CTX* ctx) {
  if (ctx == nullptr) return 0;
  // Nothing is freed first, so this is for a record that owns nothing yet. Calling it on one in
  // use would leak its values.
  std::memset(&ctx->srp_ctx, 0, sizeof(ctx->srp_ctx));
  ctx->srp_ctx.strength = default_strength;
  return 1;
}

extern "C" int SSL_CTX_SRP_CTX_free(SSL_CTX* ctx) {
  if (ctx == nullptr) return 0;
  release(&ctx->srp_ctx);
  // The release zeroed the minimum as well, and it is put back so that the record looks freshly
  // initialised.
  ctx->srp_ctx.strength = default_strength;
  return 1;
}

extern "C" int SSL_SRP_CTX_init(SSL* s) {
  if (s == nullptr || s->ctx == nullptr) return 0;
  SRP_CTX* srp = &s->srp_ctx;
  const SRP_CTX* from = &s->ctx->srp_ctx;
  // Zeroing first is what lets the failure paths call release on a half-filled record: slots not
  // reached yet are null.
  std::memset(srp, 0, sizeof(*srp));
  // The argument is copied as a bare pointer, so context and connection share the object behind it
  // and neither frees it.
  srp->SRP_cb_arg = from->SRP_cb_arg;
  srp->TLS_ext_srp_username_callback = from->TLS_ext_srp_username_callback;
  srp->SRP_verify_param_callback = from->SRP_verify_param_callback;
  srp->SRP_give_srp_client_pwd_callback = from->SRP_give_srp_client_pwd_callback;
  srp->strength = from->strength;
  if (!dup_number(&srp->N, from->N) || !dup_number(&srp->g, from->g) ||
      !dup_number(&srp->s, from->s) || !dup_number(&srp->B, from->B) ||
      !dup_number(&srp->A, from->A) || !dup_number(&srp->a, from->a) ||
      !dup_number(&srp->v, from->v) || !dup_number(&srp->b, from->b)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SRP_CTX_INIT, ERR_R_BN_LIB, source_path);
    // Drops the numbers copied so far, along with the callbacks, leaving no partial record.
    release(srp);
    return 0;
  }
  if (!dup_text(&srp->login, from->login) || !dup_text(&srp->info, from->info)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SRP_CTX_INIT, ERR_R_INTERNAL_ERROR, source_path);
    release(srp);
    return 0;
  }
  srp->srp_Mask = from->srp_Mask;
  return 1;
}

extern "C" int SSL_SRP_CTX_free(SSL* s) {
  if (s == nullptr) return 0;
  release(&s->srp_ctx);
  s->srp_ctx.strength = default_strength;
  return 1;
}
