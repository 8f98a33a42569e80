// The public SRP setters and getters: a server's group, salt and verifier,
// the values a connection reports, and the context setters, which go
// through the context's control commands.
#include <cstring>

#include "ssl/ssl_local.h"
#include "tolvane/srp.h"

namespace {

// Fills and reads the SRP record from the application's side. The two server setters write
// straight to a connection, one deriving salt and verifier from a password and the other taking
// ready values. The getters prefer the connection's value and fall back to its context. The
// context setters hold no logic of their own and return what the control functions report.
constexpr const char* source_path = "ssl/tls_srp_params";

// A held value takes a copy of the new one (and is freed when that fails);
// an empty slot takes a duplicate.
void set_number(BIGNUM** slot, const BIGNUM* value) {
  // A null argument means keep what is there, not clear it.
  if (value == nullptr) return;
  if (*slot == nullptr) {
    *slot = BN_dup(value);
  } else if (BN_copy(*slot, value) == nullptr) {
    // After a failed copy the old value is not kept, so the slot becomes null and the completeness
    // check in SSL_set_srp_server_param catches it.
    BN_clear_free(*slot);
    *slot = nullptr;
  }
}

void clear_free_number(BIGNUM** slot) {
  BN_clear_free(*slot);
  *slot = nullptr;
}

}  // namespace

// Returns 1 or -1. The password itself is not stored in the record, only the salt and verifier
// made from it.
extern "C" int SSL_set_srp_server_param_pw(SSL* s, const char* user, const char* pass,
                                           const char* grp) {
  const SRP_gN* group = SRP_get_default_gN(grp);
  if (group == nullptr) return -1;
  SRP_CTX* srp = &s->srp_ctx;
  // Both duplicates are made before anything is replaced, so running out of memory here leaves the
  // old group, salt and verifier intact.
  BIGNUM* N = BN_dup(group->N);
  BIGNUM* g = BN_dup(group->g);
  if (N == nullptr || g == nullptr) {
    BN_free(N);
    BN_free(g);
    return -1;
  }
  BN_free(srp->N);
  srp->N = N;
  BN_free(srp->g);
  srp->g = g;
  // The old salt and verifier belong to the old group. Emptying the slots also makes the call
  // below create new values.
  clear_free_number(&srp->s);
  clear_free_number(&srp->v);
  // The record already owns N and g at this point, so a failure must not free them. It leaves the
  // new group in place.
  if (!SRP_create_verifier_BN(user, pass, &srp->s, &srp->v, N, g)) return -1;
  return 1;
}

// Values can arrive over several calls. A first call with only N and g stores them but returns -1
// on an empty record, and a second with sa and v then returns 1.
extern "C" int SSL_set_srp_server_param(SSL* s, const BIGNUM* N, const BIGNUM* g, BIGNUM* sa,
                                        BIGNUM* v, char* info) {
  SRP_CTX* srp = &s->srp_ctx;
  set_number(&srp->N, N);
  set_number(&srp->g, g);
  set_number(&srp->s, sa);
  set_number(&srp->v, v);
  if (info != nullptr) {
    // Copied before the old text is freed, so info may point at the stored text itself. If the
    // copy fails the old text stays, though the numbers above have already been updated.
    char* copy = CRYPTO_strdup(info, source_path, __LINE__);
    if (copy == nullptr) return -1;
    if (srp->info != nullptr) {
      CRYPTO_clear_free(srp->info, std::strlen(srp->info), source_path, __LINE__);
    }
    srp->info = copy;
  }
  if (srp->N == nullptr || srp->g == nullptr || srp->s == nullptr || srp->v == nullptr) return -1;
  return 1;
}

// The pointer is the record's own and not a copy: the caller must not free it, and it lasts only
// as long as the value in the record. The same holds for the three getters below.
extern "C" BIGNUM* SSL_get_srp_g(SSL* s) {
  return s->srp_ctx.g != nullptr ? s->srp_ctx.g : s->ctx->srp_ctx.g;
}

extern "C" BIGNUM* SSL_get_srp_N(SSL* s) {
  return s->srp_ctx.N != nullptr ? s->srp_ctx.N : s->ctx->srp_ctx.N;
}

extern "C" char* SSL_get_srp_username(SSL* s) {
  return s->srp_ctx.login != nullptr ? s->srp_ctx.login : s->ctx->srp_ctx.login;
}

extern "C" char* SSL_get_srp_userinfo(SSL* s) {
  return s->srp_ctx.info != nullptr ? s->srp_ctx.info : s->ctx->srp_ctx.info;
}

extern "C" int SSL_CTX_set_srp_username(SSL_CTX* ctx, char* name) {
  return static_cast<int>(ssl3_ctx_ctrl(ctx, SSL_CTRL_SET_TLS_EXT_SRP_USERNAME, 0, name));
}

extern "C" int SSL_CTX_set_srp_password(SSL_CTX* ctx, char* password) {
  return static_cast<int>(ssl3_ctx_ctrl(ctx, SSL_CTRL_SET_TLS_EXT_SRP_PASSWORD, 0, password));
}

// The strength travels in the integer argument of the control call, where the other setters use
// the pointer.
extern "C" int SSL_CTX_set_srp_strength(SSL_CTX* ctx, int strength) {
  return static_cast<int>(ssl3_ctx_ctrl(ctx, SSL_CTRL_SET_TLS_EXT_SRP_STRENGTH, strength, nullptr));
}

extern "C" int SSL_CTX_set_srp_cb_arg(SSL_CTX* ctx, void* arg) {
  return static_cast<int>(ssl3_ctx_ctrl(ctx, SSL_CTRL_SET_SRP_ARG, 0, arg));
}

// The callback travels as a generic function pointer and must be cast back to its exact type
// before it is called. The two setters below do the same.
extern "C" int SSL_CTX_set_srp_username_callback(SSL_CTX* ctx, SSL_srp_username_cb cb) {
  return static_cast<int>(ssl3_ctx_callback_ctrl(ctx, SSL_CTRL_SET_TLS_EXT_SRP_USERNAME_CB,
                                                 reinterpret_cast<void (*)(void)>(cb)));
}

extern "C" int SSL_CTX_set_srp_verify_param_callback(SSL_CTX* ctx, SSL_srp_verify_param_cb cb) {
  return static_cast<int>(ssl3_ctx_callback_ctrl(ctx, SSL_CTRL_SET_SRP_VERIFY_PARAM_CB,
                                                 reinterpret_cast<void (*)(void)>(cb)));
}

// The client code frees the returned password with CRYPTO_clear_free, so the callback must return
// a writable, null-terminated string from the matching allocator.
extern "C" int SSL_CTX_set_srp_client_pwd_callback(SSL_CTX* ctx, SSL_srp_client_pwd_cb cb) {
  return static_cast<int>(ssl3_ctx_callback_ctrl(ctx, SSL_CTRL_SET_SRP_GIVE_CLIENT_PWD_CB,
                                                 reinterpret_cast<void (*)(void)>(cb)));
}
