// DSA key-pair generation: x drawn in [1, q - 1], y = g^x mod p.
#include "crypto/dsa/dsa_local.h"
#include "frame/callback.h"

namespace {

// Fills in a key pair on a DSA record that already has p, q and g, unless the key's method brings
// its own generator. Numbers already in the record are reused in place.
constexpr const char source_path[] = "crypto/dsa/dsa_key";

// A q of 1 leaves no value to draw: the draws are bounded.
constexpr int private_value_draws = 100;

bool draw_private_value(BIGNUM* x, const BIGNUM* q) {
  for (int i = 0; i < private_value_draws; ++i) {
    // The draw lies in [0, q - 1]; rejecting 0 leaves the wanted range.
    if (!BN_priv_rand_range(x, q)) return false;
    if (!BN_is_zero(x)) return true;
  }
  dsa_raise(0, DSA_R_INVALID_PARAMETERS, source_path);
  return false;
}

int generate_key(DSA* dsa) {
  if (dsa->p == nullptr || dsa->q == nullptr || dsa->g == nullptr) {
    dsa_raise(0, DSA_R_MISSING_PARAMETERS, source_path);
    return 0;
  }
  bool ok = false;
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* priv = dsa->priv_key != nullptr ? dsa->priv_key : BN_secure_new();
  BIGNUM* pub = dsa->pub_key != nullptr ? dsa->pub_key : BN_new();
  if (ctx != nullptr && priv != nullptr && pub != nullptr && draw_private_value(priv, dsa->q)) {
    // A second view of the private value's digits that carries the constant-time flag, so the
    // key's own number stays unmarked.
    BIGNUM exponent;
    BN_with_flags(&exponent, priv, BN_FLG_CONSTTIME);
    ok = BN_mod_exp(pub, dsa->g, &exponent, dsa->p, ctx) != 0;
  }
  if (ok) {
    dsa->priv_key = priv;
    dsa->pub_key = pub;
  } else {
    // Only numbers allocated here are freed; the record still owns the others.
    if (pub != dsa->pub_key) BN_free(pub);
    if (priv != dsa->priv_key) BN_clear_free(priv);
  }
  BN_CTX_free(ctx);
  return ok ? 1 : 0;
}

}  // namespace

extern "C" int DSA_generate_key(DSA* dsa) {
  if (dsa->meth->dsa_keygen != nullptr) return frame::invoke_callback(dsa->meth->dsa_keygen, dsa);
  return generate_key(dsa);
}
