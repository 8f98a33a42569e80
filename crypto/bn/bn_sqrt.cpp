// Square roots modulo an odd prime: shortcuts for p = 3 mod 4 and p = 5
// mod 8, Tonelli-Shanks otherwise.
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_sqrt";
constexpr int small_candidates = 22;
constexpr int max_candidates = 82;

void raise(int reason) { bn_raise(BN_F_BN_MOD_SQRT, reason, source_path); }

// A quadratic non-residue modulo q (|p|): 2 to 21 first, random ones after.
// Returns 1 found, 0 refused (error raised), -1 failure.
int non_residue(BIGNUM* y, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx) {
  for (int i = 2;; ++i) {
    if (i < small_candidates) {
      if (!BN_set_word(y, static_cast<BN_ULONG>(i))) return -1;
    } else {
      if (!BN_priv_rand(y, BN_num_bits(p), BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY)) return -1;
      if (BN_ucmp(y, p) >= 0 && !(p->neg ? BN_add : BN_sub)(y, y, p)) return -1;
      if (BN_is_zero(y) && !BN_set_word(y, static_cast<BN_ULONG>(i))) return -1;
    }
    int s = BN_kronecker(y, q, ctx);
    if (s < -1) return -1;
    if (s == 0) {
      raise(BN_R_P_IS_NOT_PRIME);
      return 0;
    }
    if (s == -1) return 1;
    if (i + 1 >= max_candidates) {
      raise(BN_R_TOO_MANY_ITERATIONS);
      return 0;
    }
  }
}

}  // namespace

extern "C" BIGNUM* BN_mod_sqrt(BIGNUM* in, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  if (!BN_is_odd(p) || BN_abs_is_word(p, 1)) {
    if (BN_abs_is_word(p, 2)) {
      BIGNUM* ret = in != nullptr ? in : BN_new();
      if (ret == nullptr) return nullptr;
      if (!BN_set_word(ret, static_cast<BN_ULONG>(BN_is_bit_set(a, 0)))) {
        if (ret != in) BN_free(ret);
        return nullptr;
      }
      return ret;
    }
    raise(BN_R_P_IS_NOT_PRIME);
    return nullptr;
  }
  if (BN_is_zero(a) || BN_is_one(a)) {
    BIGNUM* ret = in != nullptr ? in : BN_new();
    if (ret == nullptr) return nullptr;
    if (!BN_set_word(ret, BN_is_one(a))) {
      if (ret != in) BN_free(ret);
      return nullptr;
    }
    return ret;
  }

  bool ok = false;
  BIGNUM* ret = in != nullptr ? in : BN_new();
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  BIGNUM* q = BN_CTX_get(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  if (y == nullptr || ret == nullptr) goto end;
  if (!BN_nnmod(A, a, p, ctx)) goto end;
  {
    int e = 1;
    while (!BN_is_bit_set(p, e)) ++e;
    if (e == 1) {
      // p = 3 mod 4: A^((p + 1) / 4).
      if (!BN_rshift(q, p, 2)) goto end;
      q->neg = 0;
      if (!BN_add_word(q, 1) || !BN_mod_exp(ret, A, q, p, ctx)) goto end;
    } else if (e == 2) {
      // p = 5 mod 8: with b = (2A)^((p - 5) / 8) and i = 2A b^2, the root
      // is A b (i - 1).
      if (!BN_mod_lshift1(t, A, p, ctx)) goto end;
      if (!BN_rshift(q, p, 3)) goto end;
      q->neg = 0;
      if (!BN_mod_exp(b, t, q, p, ctx) || !BN_mod_sqr(y, b, p, ctx) ||
          !BN_mod_mul(t, t, y, p, ctx) || !BN_sub_word(t, 1) || !BN_mod_mul(x, A, b, p, ctx) ||
          !BN_mod_mul(x, x, t, p, ctx) || BN_copy(ret, x) == nullptr)
        goto end;
    } else {
      if (BN_copy(q, p) == nullptr) goto end;
      q->neg = 0;
      int found = non_residue(y, p, q, ctx);
      if (found != 1) goto end;
      if (!BN_rshift(q, q, e)) goto end;
      // y = y^q generates the 2-Sylow subgroup.
      if (!BN_mod_exp(y, y, q, p, ctx)) goto end;
      if (BN_is_one(y)) {
        raise(BN_R_P_IS_NOT_PRIME);
        goto end;
      }
      if (!BN_rshift1(t, q)) goto end;
      if (BN_is_zero(t)) {
        if (!BN_nnmod(t, A, p, ctx)) goto end;
        if (BN_is_zero(t)) {
          BN_zero_ex(ret);
          ok = true;
          goto end;
        }
        if (!BN_set_word(x, 1)) goto end;
      } else {
        if (!BN_mod_exp(x, A, t, p, ctx)) goto end;
        if (BN_is_zero(x)) {
          BN_zero_ex(ret);
          ok = true;
          goto end;
        }
      }
      if (!BN_mod_sqr(b, x, p, ctx) || !BN_mod_mul(b, b, A, p, ctx) ||
          !BN_mod_mul(x, x, A, p, ctx))
        goto end;
      for (;;) {
        if (BN_is_one(b)) {
          if (BN_copy(ret, x) == nullptr) goto end;
          break;
        }
        // The order of b is 2^i with 1 <= i < e; for a prime p each round
        // lowers e, so a composite p cannot make the search run on.
        int i = 1;
        if (!BN_mod_sqr(t, b, p, ctx)) goto end;
        for (;;) {
          if (i >= e) {
            raise(BN_R_NOT_A_SQUARE);
            goto end;
          }
          if (BN_is_one(t)) break;
          ++i;
          if (!BN_mod_mul(t, t, t, p, ctx)) goto end;
        }
        if (BN_copy(t, y) == nullptr) goto end;
        for (int j = e - i - 1; j > 0; --j) {
          if (!BN_mod_sqr(t, t, p, ctx)) goto end;
        }
        if (!BN_mod_mul(y, t, t, p, ctx) || !BN_mod_mul(x, x, t, p, ctx) ||
            !BN_mod_mul(b, b, y, p, ctx))
          goto end;
        e = i;
      }
    }
  }
  // Check the root: a non-residue or a composite p fails here.
  if (!BN_mod_sqr(x, ret, p, ctx)) goto end;
  if (BN_cmp(x, A) != 0) {
    raise(BN_R_NOT_A_SQUARE);
    goto end;
  }
  ok = true;
end:
  BN_CTX_end(ctx);
  if (ok) return ret;
  if (ret != in) BN_clear_free(ret);
  return nullptr;
}
