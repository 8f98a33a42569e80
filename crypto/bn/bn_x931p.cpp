// X9.31 prime derivation: p from a random start Xp and two auxiliary primes
// grown from 101-bit starts, so that p - 1 and p + 1 have large factors.
#include "crypto/bn/bn_local.h"

namespace {

constexpr int aux_checks = 27;
constexpr int prime_checks = 50;
constexpr int aux_bits = 101;
constexpr int max_xq_draws = 1000;

}  // namespace

// pi = the first probable prime at or above Xpi; the callback's answers
// do not stop the search.
int bn_x931_derive_aux_prime(BIGNUM* pi, const BIGNUM* Xpi, BN_CTX* ctx, BN_GENCB* cb) {
  if (BN_copy(pi, Xpi) == nullptr) return 0;
  if (!BN_is_odd(pi) && !BN_add_word(pi, 1)) return 0;
  int i = 1;
  for (;; ++i) {
    BN_GENCB_call(cb, 0, i);
    int j = BN_is_prime_fasttest_ex(pi, aux_checks, ctx, 1, cb);
    if (j < 0) return 0;
    if (j > 0) break;
    if (!BN_add_word(pi, 2)) return 0;
  }
  BN_GENCB_call(cb, 2, i);
  return 1;
}

extern "C" {

int BN_X931_derive_prime_ex(BIGNUM* p, BIGNUM* p1, BIGNUM* p2, const BIGNUM* X, const BIGNUM* Xp1,
                            const BIGNUM* Xp2, const BIGNUM* e, BN_CTX* ctx, BN_GENCB* cb) {
  if (!BN_is_odd(e)) return 0;
  int ret = 0;
  BN_CTX_start(ctx);
  if (p1 == nullptr) p1 = BN_CTX_get(ctx);
  if (p2 == nullptr) p2 = BN_CTX_get(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  BIGNUM* p1p2 = BN_CTX_get(ctx);
  BIGNUM* pm1 = BN_CTX_get(ctx);
  if (pm1 == nullptr || p1 == nullptr || p2 == nullptr) goto end;
  if (!bn_x931_derive_aux_prime(p1, Xp1, ctx, cb) ||
      !bn_x931_derive_aux_prime(p2, Xp2, ctx, cb))
    goto end;
  if (!BN_mul(p1p2, p1, p2, ctx)) goto end;
  // Rp = 1 mod p1 and -1 mod p2, into p.
  if (BN_mod_inverse(p, p2, p1, ctx) == nullptr || !BN_mul(p, p, p2, ctx) ||
      BN_mod_inverse(t, p1, p2, ctx) == nullptr || !BN_mul(t, t, p1, ctx) || !BN_sub(p, p, t))
    goto end;
  if (p->neg && !BN_add(p, p, p1p2)) goto end;
  // The smallest value at or above X congruent to Rp.
  if (!BN_mod_sub(p, p, X, p1p2, ctx) || !BN_add(p, p, X)) goto end;
  for (;;) {
    BN_GENCB_call(cb, 0, 1);
    if (BN_copy(pm1, p) == nullptr || !BN_sub_word(pm1, 1) || !BN_gcd(t, pm1, e, ctx)) goto end;
    if (BN_is_one(t)) {
      int i = BN_is_prime_fasttest_ex(p, prime_checks, ctx, 1, cb);
      if (i < 0) goto end;
      if (i) break;
    }
    if (!BN_add(p, p, p1p2)) goto end;
  }
  BN_GENCB_call(cb, 3, 0);
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_X931_generate_Xpq(BIGNUM* Xp, BIGNUM* Xq, int nbits, BN_CTX* ctx) {
  if (nbits < 1024 || nbits % 256 != 0) return 0;
  int h = nbits / 2;
  if (!BN_priv_rand(Xp, h, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY)) return 0;
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t == nullptr) goto end;
  // Xp and Xq must differ in their top 100 bits.
  for (int i = 0; i < max_xq_draws; ++i) {
    if (!BN_priv_rand(Xq, h, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY) || !BN_sub(t, Xp, Xq)) goto end;
    if (BN_num_bits(t) > h - 100) {
      ret = 1;
      break;
    }
  }
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_X931_generate_prime_ex(BIGNUM* p, BIGNUM* p1, BIGNUM* p2, BIGNUM* Xp1, BIGNUM* Xp2,
                              const BIGNUM* Xp, const BIGNUM* e, BN_CTX* ctx, BN_GENCB* cb) {
  int ret = 0;
  BN_CTX_start(ctx);
  if (Xp1 == nullptr) Xp1 = BN_CTX_get(ctx);
  if (Xp2 == nullptr) Xp2 = BN_CTX_get(ctx);
  if (Xp1 != nullptr && Xp2 != nullptr &&
      BN_priv_rand(Xp1, aux_bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) &&
      BN_priv_rand(Xp2, aux_bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY))
    ret = BN_X931_derive_prime_ex(p, p1, p2, Xp, Xp1, Xp2, e, ctx, cb);
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
