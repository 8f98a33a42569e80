// Verification with a DANE state attached: a DANE-EE match on the leaf
// authenticates the peer without a chain; otherwise the chain is built and
// checked as usual, with the trust-anchor records joining in there.
#include "crypto/x509/x509_dane_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "ssl/dane_state.h"
#include "tolvane/x509.h"

namespace {

void dane_reset(ssl_dane_st* dane) {
  X509_free(dane->mcert);
  dane->mcert = nullptr;
  dane->mtlsa = nullptr;
  dane->mdpth = -1;
  dane->pdpth = -1;
}

// The Suite B rules for the leaf's key alone, as no chain is built.
int check_leaf_suiteb(X509_STORE_CTX* ctx, X509* cert) {
  int depth = 0;
  const int err = X509_chain_check_suiteb(&depth, cert, nullptr, ctx->param->flags);
  if (err == 0) return 1;
  return verify_cb_cert(ctx, cert, 0, err);
}

}  // namespace

extern "C" int dane_verify(X509_STORE_CTX* ctx) {
  X509* cert = ctx->cert;
  ssl_dane_st* dane = ctx->dane;
  dane_reset(dane);

  const int matched = dane_match(ctx, cert, 0);
  const bool done = matched != 0 || (!qz_dane::has_ta_records(dane) && dane->mdpth < 0);
  if (done) X509_get_pubkey_parameters(nullptr, ctx->chain);

  if (matched > 0) {
    // DANE-EE: the leaf itself is the authority; no chain, times or
    // signatures to check.
    if (!check_leaf_suiteb(ctx, cert)) return 0;
    if ((dane->flags & qz_dane::flag_no_dane_ee_namechecks) == 0 && !check_id(ctx)) return 0;
    ctx->error_depth = 0;
    ctx->current_cert = cert;
    return frame::invoke_callback(ctx->verify_cb, 1, ctx);
  }
  if (matched < 0) {
    ctx->error_depth = 0;
    ctx->current_cert = cert;
    ctx->error = x509_vfy_code::out_of_mem;
    return -1;
  }
  if (done) {
    // No trust-anchor records and the PKIX-EE records did not match: no
    // chain can satisfy the records.
    if (!check_leaf_suiteb(ctx, cert)) return 0;
    return verify_cb_cert(ctx, cert, 0, x509_vfy_code::dane_no_match);
  }
  return verify_chain(ctx);
}
