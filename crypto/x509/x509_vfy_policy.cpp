// The default policy step of verification over the policy tree.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_later.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_vfy_policy";

void raise(int reason) { err_raise(ERR_LIB_X509, X509_F_CHECK_POLICY, reason, source_path); }

// The tree's outcomes.
constexpr int tree_invalid = -1;
constexpr int tree_no_acceptable_policy = -2;
constexpr int tree_failure = 0;
constexpr int tree_valid = 1;

}  // namespace

extern "C" int check_policy(X509_STORE_CTX* ctx) {
  // A CRL issuer's chain is not held to the policies.
  if (ctx->parent != nullptr) return 1;
  if (X509_policy_check == nullptr) {
    raise(ERR_R_INTERNAL_ERROR);
    ctx->error = x509_vfy_code::unspecified;
    return 0;
  }
  // A bare trust-anchor key stands for the missing top certificate.
  if (ctx->bare_ta_signed && sk_X509_push(ctx->chain, nullptr) <= 0) {
    raise(ERR_R_MALLOC_FAILURE);
    ctx->error = x509_vfy_code::out_of_mem;
    return 0;
  }
  const int ret = X509_policy_check(&ctx->tree, &ctx->explicit_policy, ctx->chain, ctx->param->policies,
                                    static_cast<unsigned int>(ctx->param->flags));
  if (ctx->bare_ta_signed) sk_X509_pop(ctx->chain);

  if (ret == tree_failure) {
    raise(ERR_R_MALLOC_FAILURE);
    ctx->error = x509_vfy_code::out_of_mem;
    return 0;
  }
  if (ret == tree_invalid) {
    // Every certificate with bad policy extensions, the leaf too.
    for (int i = 0; i < sk_X509_num(ctx->chain); ++i) {
      X509* x = sk_X509_value(ctx->chain, i);
      if ((x->ex_flags & EXFLAG_INVALID_POLICY) == 0) continue;
      if (verify_cb_cert(ctx, x, i, x509_vfy_code::invalid_policy_extension) == 0) return 0;
    }
    return 1;
  }
  if (ret == tree_no_acceptable_policy) {
    ctx->current_cert = nullptr;
    ctx->error = x509_vfy_code::no_explicit_policy;
    return frame::invoke_callback(ctx->verify_cb, 0, ctx);
  }
  if (ret != tree_valid) {
    raise(ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if ((ctx->param->flags & X509_V_FLAG_NOTIFY_POLICY) != 0) {
    // Errors are kept: an earlier one the callback accepted still stands.
    ctx->current_cert = nullptr;
    if (frame::invoke_callback(ctx->verify_cb, 2, ctx) == 0) return 0;
  }
  return 1;
}
