// The default chain-signature check of verification and the validity-time
// check of a certificate.
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "frame/callback.h"
#include "tolvane/x509v3.h"

extern "C" int x509_check_cert_time(X509_STORE_CTX* ctx, X509* x, int depth) {
  time_t* ptime = nullptr;
  if ((ctx->param->flags & X509_V_FLAG_USE_CHECK_TIME) != 0)
    ptime = &ctx->param->check_time;
  else if ((ctx->param->flags & X509_V_FLAG_NO_CHECK_TIME) != 0)
    return 1;

  int i = X509_cmp_time(X509_get0_notBefore(x), ptime);
  if (i >= 0 && depth < 0) return 0;
  if (i == 0 && verify_cb_cert(ctx, x, depth, x509_vfy_code::error_in_cert_not_before_field) == 0) return 0;
  if (i > 0 && verify_cb_cert(ctx, x, depth, x509_vfy_code::cert_not_yet_valid) == 0) return 0;

  i = X509_cmp_time(X509_get0_notAfter(x), ptime);
  if (i <= 0 && depth < 0) return 0;
  if (i == 0 && verify_cb_cert(ctx, x, depth, x509_vfy_code::error_in_cert_not_after_field) == 0) return 0;
  if (i < 0 && verify_cb_cert(ctx, x, depth, x509_vfy_code::cert_has_expired) == 0) return 0;
  return 1;
}

extern "C" int internal_verify(X509_STORE_CTX* ctx) {
  const unsigned long vflags = ctx->param->flags;
  int n = sk_X509_num(ctx->chain) - 1;
  X509* xi = sk_X509_value(ctx->chain, n);
  X509* xs = xi;
  // Whether the certificate at n has an issuer here whose signature to check.
  bool signed_here = true;

  if (ctx->bare_ta_signed) {
    // The top was checked against a bare key of a TLSA record.
    xi = nullptr;
    signed_here = false;
  } else if (frame::invoke_callback(ctx->check_issued, ctx, xi, xi) == 0) {
    if ((vflags & X509_V_FLAG_PARTIAL_CHAIN) != 0) {
      signed_here = false;
    } else if (n <= 0) {
      if (verify_cb_cert(ctx, xi, 0, x509_vfy_code::unable_to_verify_leaf_signature) == 0) return 0;
      signed_here = false;
    } else {
      --n;
      ctx->error_depth = n;
      xs = sk_X509_value(ctx->chain, n);
    }
  }

  for (;;) {
    if (signed_here && (xs != xi || ((vflags & X509_V_FLAG_CHECK_SS_SIGNATURE) != 0 && (xi->ex_flags & EXFLAG_SS) != 0))) {
      const int issuer_depth = xs != xi ? n + 1 : n;
      // A self-signed non-CA is not held to the key usage of a CA.
      const int usage = xs == xi && (xi->ex_flags & EXFLAG_CA) == 0 ? 0 : x509_signing_allowed(xi, xs);
      if (usage != 0 && verify_cb_cert(ctx, xi, issuer_depth, usage) == 0) return 0;
      EVP_PKEY* pkey = X509_get0_pubkey(xi);
      if (pkey == nullptr) {
        if (verify_cb_cert(ctx, xi, issuer_depth, x509_vfy_code::unable_to_decode_issuer_public_key) == 0) return 0;
      } else if (X509_verify(xs, pkey) <= 0) {
        if (verify_cb_cert(ctx, xs, n, x509_vfy_code::cert_signature_failure) == 0) return 0;
      }
    }
    signed_here = true;

    if (x509_check_cert_time(ctx, xs, n) == 0) return 0;

    // Earlier errors the callback accepted stay recorded.
    ctx->current_issuer = xi;
    ctx->current_cert = xs;
    ctx->error_depth = n;
    if (frame::invoke_callback(ctx->verify_cb, 1, ctx) == 0) return 0;

    if (--n < 0) return 1;
    xi = xs;
    xs = sk_X509_value(ctx->chain, n);
  }
}
