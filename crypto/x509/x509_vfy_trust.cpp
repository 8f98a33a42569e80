// The trust decision over a chain: explicit trust of its trusted part,
// partial chains, a leaf found among the trusted certificates, DANE.
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "ssl/dane_state.h"

namespace {

// The trusted certificate equal to x, with a new reference, or null.
X509* lookup_cert_match(X509_STORE_CTX* ctx, X509* x) {
  STACK_OF(X509)* certs = frame::invoke_callback(ctx->lookup_certs, ctx, X509_get_subject_name(x));
  if (certs == nullptr) return nullptr;
  X509* match = nullptr;
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509* candidate = sk_X509_value(certs, i);
    if (X509_cmp(candidate, x) == 0) {
      match = candidate;
      break;
    }
  }
  if (match != nullptr && !X509_up_ref(match)) match = nullptr;
  sk_X509_pop_free(certs, X509_free);
  return match;
}

int trusted_exit(X509_STORE_CTX* ctx, int num_untrusted) {
  ssl_dane_st* dane = ctx->dane;
  if (!qz_dane::enabled(dane)) return X509_TRUST_TRUSTED;
  if (dane->pdpth < 0) dane->pdpth = num_untrusted;
  // With DANE a trusted chain still needs a TLSA match somewhere.
  return dane->mdpth < 0 ? X509_TRUST_UNTRUSTED : X509_TRUST_TRUSTED;
}

int rejected_exit(X509_STORE_CTX* ctx, int depth) {
  if (verify_cb_cert(ctx, nullptr, depth, x509_vfy_code::cert_rejected) == 0) return X509_TRUST_REJECTED;
  return X509_TRUST_UNTRUSTED;
}

}  // namespace

extern "C" int check_trust(X509_STORE_CTX* ctx, int num_untrusted) {
  const int num = sk_X509_num(ctx->chain);
  const unsigned long vflags = ctx->param->flags;
  if (qz_dane::has_ta_records(ctx->dane) && num_untrusted > 0 && num_untrusted < num) {
    const int trust = x509_vfy_dane_issuer(ctx, num_untrusted);
    if (trust == X509_TRUST_TRUSTED || trust == X509_TRUST_REJECTED) return trust;
  }

  for (int i = num_untrusted; i < num; ++i) {
    const int trust = X509_check_trust(sk_X509_value(ctx->chain, i), ctx->param->trust, 0);
    if (trust == X509_TRUST_TRUSTED) return trusted_exit(ctx, num_untrusted);
    if (trust == X509_TRUST_REJECTED) return rejected_exit(ctx, i);
  }

  if (num_untrusted < num) {
    if ((vflags & X509_V_FLAG_PARTIAL_CHAIN) != 0) return trusted_exit(ctx, num_untrusted);
    return X509_TRUST_UNTRUSTED;
  }

  if (num_untrusted == num && (vflags & X509_V_FLAG_PARTIAL_CHAIN) != 0) {
    // A leaf that is itself among the trusted certificates.
    X509* leaf = sk_X509_value(ctx->chain, 0);
    X509* mx = lookup_cert_match(ctx, leaf);
    if (mx == nullptr) return X509_TRUST_UNTRUSTED;
    if (X509_check_trust(mx, ctx->param->trust, 0) == X509_TRUST_REJECTED) {
      X509_free(mx);
      return rejected_exit(ctx, 0);
    }
    sk_X509_set(ctx->chain, 0, mx);
    X509_free(leaf);
    ctx->num_untrusted = 0;
    return trusted_exit(ctx, num_untrusted);
  }
  return X509_TRUST_UNTRUSTED;
}
