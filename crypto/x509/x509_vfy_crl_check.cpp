// The checks of one CRL in verification: its validity time, its issuer
// (key usage, scope, own path, signature) and the certificate's entry.
#include "crypto/x509/x509_crl_local.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_crl_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/x509v3.h"

namespace {

constexpr int reason_remove_from_crl = 8;

// The CRL issuer's own path, verified in a child context sharing this
// context's store, CRLs and parameters: 1 when it ends at the same trust
// anchor as the chain, 0 when not, below 0 when it could not be checked.
int check_crl_path(X509_STORE_CTX* ctx, X509* issuer) {
  // A CRL issuer's path never leads to another one.
  if (ctx->parent != nullptr) return 0;
  X509_STORE_CTX child{};
  if (!X509_STORE_CTX_init(&child, ctx->ctx, issuer, ctx->untrusted)) return -1;
  child.crls = ctx->crls;
  X509_STORE_CTX_set0_param(&child, ctx->param);
  child.parent = ctx;
  child.verify_cb = ctx->verify_cb;
  int ret = X509_verify_cert(&child);
  if (ret > 0) {
    const X509* top = sk_X509_value(ctx->chain, sk_X509_num(ctx->chain) - 1);
    const X509* child_top = sk_X509_value(child.chain, sk_X509_num(child.chain) - 1);
    ret = top != nullptr && child_top != nullptr && X509_cmp(top, child_top) == 0 ? 1 : 0;
  }
  X509_STORE_CTX_cleanup(&child);
  return ret;
}

}  // namespace

int check_crl_time(X509_STORE_CTX* ctx, X509_CRL* crl, int notify) {
  if (notify) ctx->current_crl = crl;
  time_t* when = nullptr;
  if (ctx->param->flags & X509_V_FLAG_USE_CHECK_TIME) {
    when = &ctx->param->check_time;
  } else if (ctx->param->flags & X509_V_FLAG_NO_CHECK_TIME) {
    return 1;
  }
  int i = X509_cmp_time(X509_CRL_get0_lastUpdate(crl), when);
  if (i == 0 || i > 0) {
    if (!notify) return 0;
    if (!crl_report(ctx, i == 0 ? x509_vfy_code::error_in_crl_last_update_field : x509_vfy_code::crl_not_yet_valid)) return 0;
  }
  if (X509_CRL_get0_nextUpdate(crl) != nullptr) {
    i = X509_cmp_time(X509_CRL_get0_nextUpdate(crl), when);
    // A valid delta CRL stands in for its expired base.
    if (i == 0 || (i < 0 && !(ctx->current_crl_score & CRL_SCORE_TIME_DELTA))) {
      if (!notify) return 0;
      if (!crl_report(ctx, i == 0 ? x509_vfy_code::error_in_crl_next_update_field : x509_vfy_code::crl_has_expired)) return 0;
    }
  }
  if (notify) ctx->current_crl = nullptr;
  return 1;
}

extern "C" int check_crl(X509_STORE_CTX* ctx, X509_CRL* crl) {
  const int depth = ctx->error_depth;
  const int top = sk_X509_num(ctx->chain) - 1;
  X509* issuer = ctx->current_issuer;
  if (issuer == nullptr && depth < top) {
    issuer = sk_X509_value(ctx->chain, depth + 1);
  } else if (issuer == nullptr) {
    // The top certificate issues its own CRL only when it is self-issued.
    issuer = sk_X509_value(ctx->chain, top);
    if (issuer != nullptr && !frame::invoke_callback(ctx->check_issued, ctx, issuer, issuer) &&
        !crl_report(ctx, x509_vfy_code::unable_to_get_crl_issuer))
      return 0;
  }
  if (issuer == nullptr) return 1;

  const int score = ctx->current_crl_score;
  // A delta CRL is judged with its base.
  if (crl->base_crl_number == nullptr) {
    const uint32_t flags = X509_get_extension_flags(issuer);
    if ((flags & EXFLAG_KUSAGE) && !(issuer->ex_kusage & KU_CRL_SIGN) && !crl_report(ctx, x509_vfy_code::keyusage_no_crl_sign))
      return 0;
    if (!(score & CRL_SCORE_SCOPE) && !crl_report(ctx, x509_vfy_code::different_crl_scope)) return 0;
    if (!(score & CRL_SCORE_SAME_PATH) && check_crl_path(ctx, ctx->current_issuer) <= 0 &&
        !crl_report(ctx, x509_vfy_code::crl_path_validation_error))
      return 0;
    if ((crl->idp_flags & IDP_INVALID) && !crl_report(ctx, x509_vfy_code::invalid_extension)) return 0;
  }
  if (!(score & CRL_SCORE_TIME) && !check_crl_time(ctx, crl, 1)) return 0;

  EVP_PKEY* key = X509_get0_pubkey(issuer);
  if (key == nullptr) return crl_report(ctx, x509_vfy_code::unable_to_decode_issuer_public_key);
  const int suiteb = X509_CRL_check_suiteb(crl, key, ctx->param->flags);
  if (suiteb != 0 && !crl_report(ctx, suiteb)) return 0;
  if (X509_CRL_verify(crl, key) <= 0 && !crl_report(ctx, x509_vfy_code::crl_signature_failure)) return 0;
  return 1;
}

extern "C" int cert_crl(X509_STORE_CTX* ctx, X509_CRL* crl, X509* x) {
  if (!(ctx->param->flags & X509_V_FLAG_IGNORE_CRITICAL) && (crl->flags & EXFLAG_CRITICAL) &&
      !crl_report(ctx, x509_vfy_code::unhandled_critical_crl_extension))
    return 0;
  X509_REVOKED* entry = nullptr;
  if (!X509_CRL_get0_by_cert(crl, &entry, x)) return 1;
  if (entry != nullptr && entry->reason == reason_remove_from_crl) return 2;
  return crl_report(ctx, x509_vfy_code::cert_revoked) ? 1 : 0;
}
