// Modular inverse (binary, general Euclidean and branch-reduced forms) and
// the fixed-step binary gcd.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_gcd";

// The working values; X, Y, M and T swap records instead of copying.
struct euclid {
  BIGNUM* A;
  BIGNUM* B;
  BIGNUM* X;
  BIGNUM* D;
  BIGNUM* M;
  BIGNUM* Y;
  BIGNUM* T;
  int sign = -1;
};

// Makes v even by adding |n| when it is odd, then halves it, once per
// trailing zero bit of w; then shifts w right by as many bits.
int strip_twos(BIGNUM* w, BIGNUM* v, const BIGNUM* n) {
  int shift = 0;
  while (!BN_is_bit_set(w, shift)) {
    ++shift;
    if (BN_is_odd(v) && !BN_uadd(v, v, n)) return 0;
    if (!BN_rshift1(v, v)) return 0;
  }
  return shift == 0 || BN_rshift(w, w, shift);
}

int binary_steps(euclid& e, const BIGNUM* n) {
  while (!BN_is_zero(e.B)) {
    if (!strip_twos(e.B, e.X, n) || !strip_twos(e.A, e.Y, n)) return 0;
    if (BN_ucmp(e.B, e.A) >= 0) {
      if (!BN_uadd(e.X, e.X, e.Y) || !BN_usub(e.B, e.B, e.A)) return 0;
    } else {
      if (!BN_uadd(e.Y, e.Y, e.X) || !BN_usub(e.A, e.A, e.B)) return 0;
    }
  }
  return 1;
}

// D = A div B and M = A mod B, with shortcuts for quotients below 4.
int quotient(euclid& e, BN_CTX* ctx) {
  int abits = BN_num_bits(e.A);
  int bbits = BN_num_bits(e.B);
  if (abits == bbits) return BN_set_word(e.D, 1) && BN_sub(e.M, e.A, e.B);
  if (abits == bbits + 1) {
    if (!BN_lshift1(e.T, e.B)) return 0;
    if (BN_ucmp(e.A, e.T) < 0) return BN_set_word(e.D, 1) && BN_sub(e.M, e.A, e.B);
    if (!BN_sub(e.M, e.A, e.T) || !BN_add(e.D, e.T, e.B)) return 0;
    if (BN_ucmp(e.A, e.D) < 0) return BN_set_word(e.D, 2);
    return BN_set_word(e.D, 3) && BN_sub(e.M, e.M, e.B);
  }
  return BN_div(e.D, e.M, e.A, e.B, ctx);
}

// tmp = D * X + Y.
int next_x(euclid& e, BIGNUM* tmp, BN_CTX* ctx) {
  if (BN_is_one(e.D)) return BN_add(tmp, e.X, e.Y);
  int ok;
  if (BN_is_word(e.D, 2))
    ok = BN_lshift1(tmp, e.X);
  else if (BN_is_word(e.D, 4))
    ok = BN_lshift(tmp, e.X, 2);
  else if (e.D->top == 1)
    ok = BN_copy(tmp, e.X) != nullptr && BN_mul_word(tmp, e.D->d[0]);
  else
    ok = BN_mul(tmp, e.D, e.X, ctx);
  return ok && BN_add(tmp, tmp, e.Y);
}

// Rotates the records after one Euclidean step whose new X is in tmp.
void rotate(euclid& e, BIGNUM* tmp) {
  e.M = e.Y;
  e.Y = e.X;
  e.X = tmp;
  e.sign = -e.sign;
}

int general_steps(euclid& e, BN_CTX* ctx) {
  while (!BN_is_zero(e.B)) {
    if (!quotient(e, ctx)) return 0;
    BIGNUM* tmp = e.A;
    e.A = e.B;
    e.B = e.M;
    if (!next_x(e, tmp, ctx)) return 0;
    rotate(e, tmp);
  }
  return 1;
}

// Every step a full division through the constant-time-flagged path.
int no_branch_steps(euclid& e, BN_CTX* ctx) {
  while (!BN_is_zero(e.B)) {
    BIGNUM local_A;
    bn_init(&local_A);
    BN_with_flags(&local_A, e.A, BN_FLG_CONSTTIME);
    if (!BN_div(e.D, e.M, &local_A, e.B, ctx)) return 0;
    BIGNUM* tmp = e.A;
    e.A = e.B;
    e.B = e.M;
    if (!BN_mul(tmp, e.D, e.X, ctx) || !BN_add(tmp, tmp, e.Y)) return 0;
    rotate(e, tmp);
  }
  return 1;
}

BIGNUM* inverse(BIGNUM* in, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx, int* noinv,
                bool consttime) {
  BIGNUM* ret = nullptr;
  BIGNUM* R = nullptr;
  euclid e{};
  BN_CTX_start(ctx);
  e.A = BN_CTX_get(ctx);
  e.B = BN_CTX_get(ctx);
  e.X = BN_CTX_get(ctx);
  e.D = BN_CTX_get(ctx);
  e.M = BN_CTX_get(ctx);
  e.Y = BN_CTX_get(ctx);
  e.T = BN_CTX_get(ctx);
  if (e.T == nullptr) goto end;
  R = in != nullptr ? in : BN_new();
  if (R == nullptr) goto end;
  if (!BN_set_word(e.X, 1) || !BN_set_word(e.Y, 0)) goto end;
  if (BN_copy(e.B, a) == nullptr || BN_copy(e.A, n) == nullptr) goto end;
  e.A->neg = 0;
  if (e.B->neg || BN_ucmp(e.B, e.A) >= 0) {
    BIGNUM local_B;
    bn_init(&local_B);
    BN_with_flags(&local_B, e.B, consttime ? BN_FLG_CONSTTIME : 0);
    if (!BN_nnmod(e.B, &local_B, e.A, ctx)) goto end;
  }
  if (consttime) {
    if (!no_branch_steps(e, ctx)) goto end;
  } else if (BN_is_odd(n) && BN_num_bits(n) <= 2048) {
    // The binary method needs no division.
    if (!binary_steps(e, n)) goto end;
  } else if (!general_steps(e, ctx)) {
    goto end;
  }
  if (e.sign < 0 && !BN_sub(e.Y, n, e.Y)) goto end;
  if (!BN_is_one(e.A)) {
    *noinv = 1;
    goto end;
  }
  if (!e.Y->neg && BN_ucmp(e.Y, n) < 0) {
    if (BN_copy(R, e.Y) == nullptr) goto end;
  } else if (!BN_nnmod(R, e.Y, n, ctx)) {
    goto end;
  }
  ret = R;
end:
  if (ret == nullptr && in == nullptr) BN_free(R);
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

BIGNUM* bn_mod_inverse_flagged(BIGNUM* in, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx,
                               int* noinv) {
  if (BN_abs_is_word(n, 1) || BN_is_zero(n)) {
    *noinv = 1;
    return nullptr;
  }
  *noinv = 0;
  bool consttime = BN_get_flags(a, BN_FLG_CONSTTIME) || BN_get_flags(n, BN_FLG_CONSTTIME);
  return inverse(in, a, n, ctx, noinv, consttime);
}

extern "C" {

BIGNUM* BN_mod_inverse(BIGNUM* in, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx) {
  BN_CTX* made = nullptr;
  if (ctx == nullptr) {
    ctx = made = BN_CTX_new();
    if (ctx == nullptr) {
      bn_raise(BN_F_BN_MOD_INVERSE, ERR_R_MALLOC_FAILURE, source_path);
      return nullptr;
    }
  }
  int noinv = 0;
  BIGNUM* rv = bn_mod_inverse_flagged(in, a, n, ctx, &noinv);
  if (noinv) bn_raise(BN_F_BN_MOD_INVERSE, BN_R_NO_INVERSE, source_path);
  BN_CTX_free(made);
  return rv;
}

int BN_gcd(BIGNUM* r, const BIGNUM* in_a, const BIGNUM* in_b, BN_CTX* ctx) {
  if (BN_is_zero(in_b)) {
    if (BN_copy(r, in_a) == nullptr) return 0;
    r->neg = 0;
    return 1;
  }
  if (BN_is_zero(in_a)) {
    if (BN_copy(r, in_b) == nullptr) return 0;
    r->neg = 0;
    return 1;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* temp = BN_CTX_get(ctx);
  BIGNUM* g = BN_CTX_get(ctx);
  if (g == nullptr || !BN_lshift1(g, in_b) || !BN_lshift1(r, in_a)) goto end;
  {
    // Shared trailing zero bits, counted over every allocated word.
    BN_ULONG bit = 1;
    int shifts = 0;
    for (int i = 0; i < r->dmax && i < g->dmax; ++i) {
      BN_ULONG mask = ~(r->d[i] | g->d[i]);
      for (int j = 0; j < BN_BITS2; ++j) {
        bit &= mask;
        shifts += static_cast<int>(bit);
        mask >>= 1;
      }
    }
    if (!BN_rshift(r, r, shifts) || !BN_rshift(g, g, shifts)) goto end;
    int top = 1 + (r->top >= g->top ? r->top : g->top);
    if (bn_wexpand(r, top) == nullptr || bn_wexpand(g, top) == nullptr ||
        bn_wexpand(temp, top) == nullptr)
      goto end;
    BN_consttime_swap((~r->d[0]) & 1, r, g, top);
    int rlen = BN_num_bits(r);
    int glen = BN_num_bits(g);
    int m = 4 + 3 * (rlen >= glen ? rlen : glen);
    int delta = 1;
    for (int i = 0; i < m; ++i) {
      BN_ULONG g_nonempty = ~bn_ct_is_zero(static_cast<BN_ULONG>(g->top)) & 1;
      BN_ULONG cond = (static_cast<BN_ULONG>(-delta) >> (BN_BITS2 - 1)) & g->d[0] & 1 & g_nonempty;
      delta = bn_ct_select_int(0 - cond, -delta, delta);
      r->neg ^= static_cast<int>(cond);
      BN_consttime_swap(cond, g, r, top);
      ++delta;
      if (!BN_add(temp, g, r)) goto end;
      g_nonempty = ~bn_ct_is_zero(static_cast<BN_ULONG>(g->top)) & 1;
      BN_consttime_swap(g->d[0] & 1 & g_nonempty, g, temp, top);
      if (!BN_rshift1(g, g)) goto end;
    }
    r->neg = 0;
    if (!BN_lshift(r, r, shifts) || !BN_rshift1(r, r)) goto end;
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
