// The default revocation step: each certificate asked for is checked
// against CRLs (and delta CRLs) until every revocation reason is covered.
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_crl_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/x509v3.h"

int crl_report(X509_STORE_CTX* ctx, int code) {
  ctx->error = code;
  return frame::invoke_callback(ctx->verify_cb, 0, ctx);
}

namespace {

// The certificate at the context's error depth, against CRLs: 0 stops
// the verification, 1 or 2 pass.
int check_cert(X509_STORE_CTX* ctx) {
  X509* x = sk_X509_value(ctx->chain, ctx->error_depth);
  ctx->current_cert = x;
  ctx->current_issuer = nullptr;
  ctx->current_crl_score = 0;
  ctx->current_reasons = 0;
  if (X509_get_extension_flags(x) & EXFLAG_PROXY) return 1;

  X509_CRL* crl = nullptr;
  X509_CRL* delta = nullptr;
  int ok = 1;
  while (ctx->current_reasons != crl_all_reasons) {
    const unsigned int last = ctx->current_reasons;
    ok = ctx->get_crl != nullptr ? frame::invoke_callback(ctx->get_crl, ctx, &crl, x)
                                 : crl_get_default(ctx, &crl, &delta, x);
    if (!ok) {
      ok = crl_report(ctx, x509_vfy_code::unable_to_get_crl);
      break;
    }
    ctx->current_crl = crl;
    ok = frame::invoke_callback(ctx->check_crl, ctx, crl);
    if (!ok) break;
    if (delta != nullptr) {
      ok = frame::invoke_callback(ctx->check_crl, ctx, delta);
      if (ok) ok = frame::invoke_callback(ctx->cert_crl, ctx, delta, x);
      if (!ok) break;
    }
    // An entry the delta removes is not looked up in the base CRL.
    if (ok != 2) {
      ok = frame::invoke_callback(ctx->cert_crl, ctx, crl, x);
      if (!ok) break;
    }
    X509_CRL_free(crl);
    X509_CRL_free(delta);
    crl = delta = nullptr;
    // CRLs that cover nothing new would be found again and again.
    if (ctx->current_reasons == last) {
      ok = crl_report(ctx, x509_vfy_code::unable_to_get_crl);
      break;
    }
  }
  X509_CRL_free(crl);
  X509_CRL_free(delta);
  ctx->current_crl = nullptr;
  return ok;
}

}  // namespace

extern "C" int check_revocation(X509_STORE_CTX* ctx) {
  if (!(ctx->param->flags & X509_V_FLAG_CRL_CHECK)) return 1;
  int last = 0;
  if (ctx->param->flags & X509_V_FLAG_CRL_CHECK_ALL) {
    last = sk_X509_num(ctx->chain) - 1;
  } else if (ctx->parent != nullptr) {
    // A CRL issuer's own path is not checked against CRLs again.
    return 1;
  }
  for (int i = 0; i <= last && i < sk_X509_num(ctx->chain); ++i) {
    ctx->error_depth = i;
    if (!check_cert(ctx)) return 0;
  }
  return 1;
}
