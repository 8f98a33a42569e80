// The built-in private-key exponentiation: CRT over two to five primes, a
// constant-time path for balanced two-prime keys, and a check of every
// result against the public exponent with the plain exponent as fallback.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"
#include "crypto/rsa/rsa_bn_view.h"
#include "crypto/rsa/rsa_local.h"
#include "crypto/rsa/rsa_tolv.h"
#include "frame/callback.h"

namespace {

bool cache_prime_contexts(RSA* rsa, BN_CTX* ctx) {
  rsa_consttime_view p(rsa->p), q(rsa->q);
  if (BN_MONT_CTX_set_locked(&rsa->mont_p, rsa->lock, p.get(), ctx) == nullptr ||
      BN_MONT_CTX_set_locked(&rsa->mont_q, rsa->lock, q.get(), ctx) == nullptr)
    return false;
  for (int i = 0; i < rsa_extra_primes_in_use(rsa); ++i) {
    RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    rsa_consttime_view r(pinfo->r);
    if (BN_MONT_CTX_set_locked(&pinfo->m, rsa->lock, r.get(), ctx) == nullptr) return false;
  }
  return true;
}

// The Montgomery product of operands at the modulus width, for every word
// count: where the word-level routine declines a count, the general
// product would compare secret halves.
bool mont_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_MONT_CTX* mont, BN_CTX* ctx) {
  return bn_mul_mont_consttime_fixed_top(r, a, b, mont, ctx);
}

bool to_mont(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx) {
  return mont_mul(r, a, &mont->RR, mont, ctx);
}

// I mod p by a conversion out of and back into p's Montgomery form, which
// needs no division: I < n < p * R.
bool reduce_by_montgomery(BIGNUM* r, const BIGNUM* I, BN_MONT_CTX* mont, BN_CTX* ctx) {
  return bn_from_mont_fixed_top(r, I, mont, ctx) && to_mont(r, r, mont, ctx);
}

// a at the given word length with zero words on top, so that the
// Montgomery product takes its fixed-size path.
bool widen(BIGNUM* r, const BIGNUM* a, int words) {
  if (bn_wexpand(r, words) == nullptr) return false;
  const BN_ULONG* src = bn_get_words(a);
  BN_ULONG* dst = bn_get_words(r);
  int top = bn_get_top(a);
  for (int i = 0; i < words; ++i) dst[i] = i < top ? src[i] : 0;
  r->top = words;
  r->neg = 0;
  return true;
}

// Every step at fixed lengths and without branches on the values: the
// exponentiations keep their results unnormalised, every product is a
// Montgomery product of operands at the modulus width, and the product
// with q is one modulo n (exact, as r1 * q < n) rather than a
// multiplication whose Karatsuba split compares secret halves.
bool crt_consttime(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx, BIGNUM* r1, BIGNUM* m1,
                   BIGNUM* wide) {
  int words = bn_get_top(rsa->n);
  int p_words = bn_get_top(rsa->p);
  return reduce_by_montgomery(m1, I, rsa->mont_q, ctx) &&
         bn_mod_exp_mont_fixed_top(m1, m1, rsa->dmq1, rsa->q, ctx, rsa->mont_q) &&
         reduce_by_montgomery(r1, I, rsa->mont_p, ctx) &&
         bn_mod_exp_mont_fixed_top(r1, r1, rsa->dmp1, rsa->p, ctx, rsa->mont_p) &&
         bn_mod_sub_fixed_top(r1, r1, m1, rsa->p) && to_mont(r1, r1, rsa->mont_p, ctx) &&
         widen(wide, rsa->iqmp, p_words) && mont_mul(r1, r1, wide, rsa->mont_p, ctx) &&
         widen(r1, r1, words) && widen(wide, rsa->q, words) && to_mont(r1, r1, rsa->mont_n, ctx) &&
         mont_mul(r0, r1, wide, rsa->mont_n, ctx) && bn_mod_add_fixed_top(r0, r0, m1, rsa->n);
}

bool reduce(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  return BN_div(nullptr, r, a, m, ctx) != 0;
}

int exp_slot(const RSA* rsa, BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
             BN_CTX* ctx, BN_MONT_CTX* mont) {
  return frame::invoke_callback(rsa->meth->bn_mod_exp, r, a, p, m, ctx, mont);
}

// x mod m for a non-negative result, with x borrowed under the constant-time flag.
bool mod_nonneg(BIGNUM* r, const BIGNUM* x, const BIGNUM* m, BN_CTX* ctx) {
  rsa_consttime_view view(x);
  if (!reduce(r, view.get(), m, ctx)) return false;
  return !BN_is_negative(r) || BN_add(r, r, m);
}

bool crt_general(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx, BIGNUM* r1, BIGNUM* r2,
                 BIGNUM* m1) {
  int extra = rsa_extra_primes_in_use(rsa);
  BIGNUM* m[RSA_MAX_PRIME_NUM - 2] = {};
  {
    rsa_consttime_view c(I);
    rsa_consttime_view dmq1(rsa->dmq1), dmp1(rsa->dmp1);
    if (!reduce(r1, c.get(), rsa->q, ctx) ||
        !exp_slot(rsa, m1, r1, dmq1.get(), rsa->q, ctx, rsa->mont_q) ||
        !reduce(r1, c.get(), rsa->p, ctx) ||
        !exp_slot(rsa, r0, r1, dmp1.get(), rsa->p, ctx, rsa->mont_p))
      return false;
    for (int i = 0; i < extra; ++i) {
      RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
      rsa_consttime_view di(pinfo->d);
      if ((m[i] = BN_CTX_get(ctx)) == nullptr || !reduce(r1, c.get(), pinfo->r, ctx) ||
          !exp_slot(rsa, m[i], r1, di.get(), pinfo->r, ctx, pinfo->m))
        return false;
    }
  }
  if (!BN_sub(r0, r0, m1)) return false;
  if (BN_is_negative(r0) && !BN_add(r0, r0, rsa->p)) return false;
  if (!BN_mul(r1, r0, rsa->iqmp, ctx) || !mod_nonneg(r0, r1, rsa->p, ctx)) return false;
  if (!BN_mul(r1, r0, rsa->q, ctx) || !BN_add(r0, r1, m1)) return false;
  for (int i = 0; i < extra; ++i) {
    RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    if (!BN_sub(r1, m[i], r0) || !BN_mul(r2, r1, pinfo->t, ctx) ||
        !mod_nonneg(r1, r2, pinfo->r, ctx) || !BN_mul(r1, r1, pinfo->pp, ctx) ||
        !BN_add(r0, r0, r1))
      return false;
  }
  return true;
}

// 1 when r0 is right, 0 when it is wrong, -1 when the check failed to run.
int crt_result_checks(const BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx, BIGNUM* vrfy) {
  if (rsa->meth->bn_mod_exp == BN_mod_exp_mont) {
    if (!BN_mod_exp_mont(vrfy, r0, rsa->e, rsa->n, ctx, rsa->mont_n)) return -1;
  } else {
    BIGNUM* normal = BN_CTX_get(ctx);
    if (normal == nullptr || BN_copy(normal, r0) == nullptr) return -1;
    bn_correct_top(normal);
    if (!exp_slot(rsa, vrfy, normal, rsa->e, rsa->n, ctx, rsa->mont_n)) return -1;
  }
  if (!BN_sub(vrfy, vrfy, I)) return -1;
  if (BN_is_zero(vrfy)) return 1;
  if (!reduce(vrfy, vrfy, rsa->n, ctx)) return -1;
  if (BN_is_negative(vrfy) && !BN_add(vrfy, vrfy, rsa->n)) return -1;
  return BN_is_zero(vrfy) ? 1 : 0;
}

// Drops the leading zero words of the non-negative r without a branch on
// the words: the result of the constant-time path is still a secret here.
void normalise_consttime(BIGNUM* r) {
  const BN_ULONG* d = bn_get_words(r);
  int top = 0;
  for (int i = 0; i < r->top; ++i) top = bn_ct_select_int(~bn_ct_is_zero(d[i]), i + 1, top);
  r->top = top;
}

int mod_exp_in_frame(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx) {
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* r2 = BN_CTX_get(ctx);
  BIGNUM* m1 = BN_CTX_get(ctx);
  BIGNUM* vrfy = BN_CTX_get(ctx);
  if (vrfy == nullptr) return 0;
  if (rsa->version == RSA_ASN1_VERSION_MULTI && !rsa_is_valid_multi_prime(rsa)) return 0;
  bool consttime = false;
  if (rsa->flags & RSA_FLAG_CACHE_MONT_PRIMES) {
    if (!cache_prime_contexts(rsa, ctx)) return 0;
    consttime = rsa->version != RSA_ASN1_VERSION_MULTI && rsa->meth->bn_mod_exp == BN_mod_exp_mont &&
                BN_num_bits(rsa->p) == BN_num_bits(rsa->q);
  }
  if ((rsa->flags & RSA_FLAG_CACHE_MONT_N) &&
      BN_MONT_CTX_set_locked(&rsa->mont_n, rsa->lock, rsa->n, ctx) == nullptr)
    return 0;
  // The product with q is taken modulo n in Montgomery form, and the
  // coefficient is taken at p's width (it is below p in a sound key).
  consttime = consttime && rsa->mont_n != nullptr && bn_get_top(rsa->iqmp) <= bn_get_top(rsa->p);
  bool computed = consttime ? crt_consttime(r0, I, rsa, ctx, r1, m1, r2)
                            : crt_general(r0, I, rsa, ctx, r1, r2, m1);
  if (!computed) return 0;
  if (rsa->e != nullptr && rsa->n != nullptr) {
    int right = crt_result_checks(r0, I, rsa, ctx, vrfy);
    if (right < 0) return 0;
    if (right == 0) {
      if (rsa->d == nullptr) return 0;
      // A fault in the CRT values (or the computation) must not leak a
      // wrong result, which would give away a factor of n.
      rsa_consttime_view d(rsa->d);
      if (!exp_slot(rsa, r0, I, d.get(), rsa->n, ctx, rsa->mont_n)) return 0;
    }
  }
  normalise_consttime(r0);
  return 1;
}

}  // namespace

int rsa_tolv_mod_exp(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx) {
  BN_CTX_start(ctx);
  int ret = mod_exp_in_frame(r0, I, rsa, ctx);
  BN_CTX_end(ctx);
  return ret;
}
