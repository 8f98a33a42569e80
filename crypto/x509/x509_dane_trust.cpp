// DANE trust anchors during path building: an issuer that matches a
// trust-anchor record, or a bare DANE-TA key that signed the top of the
// untrusted chain and so stands in for everything above it.
#include "crypto/x509/x509_dane_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "ssl/dane_state.h"
#include "tolvane/x509.h"

namespace {

constexpr int selector_spki = 1;
constexpr int mtype_full = 0;

bool is_bare_ta_key(const danetls_record* t) {
  return t->usage == qz_dane::usage_dane_ta && t->selector == selector_spki && t->mtype == mtype_full &&
         t->spki != nullptr;
}

}  // namespace

extern "C" int check_dane_issuer(X509_STORE_CTX* ctx, int depth) {
  if (!qz_dane::has_ta_records(ctx->dane) || depth == 0) return X509_TRUST_UNTRUSTED;
  X509* cert = sk_X509_value(ctx->chain, depth);
  if (cert == nullptr) return X509_TRUST_UNTRUSTED;
  const int matched = dane_match(ctx, cert, depth);
  if (matched < 0) return X509_TRUST_REJECTED;
  if (matched == 0) return X509_TRUST_UNTRUSTED;
  ctx->num_untrusted = depth - 1;
  return X509_TRUST_TRUSTED;
}

extern "C" int check_dane_pkeys(X509_STORE_CTX* ctx) {
  ssl_dane_st* dane = ctx->dane;
  const int depth = ctx->num_untrusted - 1;
  X509* cert = sk_X509_value(ctx->chain, depth);
  if (cert == nullptr) return X509_TRUST_UNTRUSTED;
  const int count = qz_dane::record_count(dane);
  for (int i = 0; i < count; ++i) {
    danetls_record* t = qz_dane::record_at(dane, i);
    if (!is_bare_ta_key(t) || X509_verify(cert, t->spki) <= 0) continue;
    X509_free(dane->mcert);
    dane->mcert = nullptr;
    dane->mtlsa = t;
    dane->mdpth = depth;
    ctx->bare_ta_signed = 1;
    // The key is the anchor: nothing above the certificate it signed
    // belongs to the chain.
    while (sk_X509_num(ctx->chain) > depth + 1) X509_free(sk_X509_pop(ctx->chain));
    return X509_TRUST_TRUSTED;
  }
  return X509_TRUST_UNTRUSTED;
}
