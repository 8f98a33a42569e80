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

// The fixed-width forms of the gcd: arrays of a public word count whose
// loads, stores and steps do not depend on the values.

// f = |a| in width words (width > a's top), zero-extended.
int fixed_width_copy(BIGNUM* f, const BIGNUM* a, int width) {
  if (bn_wexpand(f, width) == nullptr) return 0;
  for (int i = 0; i < width; ++i) f->d[i] = i < a->top ? a->d[i] : 0;
  f->top = width;
  f->neg = 0;
  return 1;
}

// The number of trailing zero bits common to a and b, not both zero.
BN_ULONG shared_trailing_zeros(const BN_ULONG* a, const BN_ULONG* b, int n) {
  BN_ULONG still_zero = 1;
  BN_ULONG count = 0;
  for (int i = 0; i < n; ++i) {
    BN_ULONG zeros = ~(a[i] | b[i]);
    for (int j = 0; j < BN_BITS2; ++j) {
      still_zero &= zeros;
      count += still_zero;
      zeros >>= 1;
    }
  }
  return count;
}

// d >>= s and d <<= s over n words, for a secret s below 32 * n: one masked
// pass per bit of the word offset, then the bit shift.
void shift_right_secret(BN_ULONG* d, int n, BN_ULONG s) {
  BN_ULONG bit = BN_BITS2;
  for (int words = 1; words < n; words <<= 1, bit <<= 1) {
    BN_ULONG take = ~bn_ct_is_zero(s & bit);
    for (int i = 0; i < n; ++i) d[i] = bn_ct_select(take, i + words < n ? d[i + words] : 0, d[i]);
  }
  bn_ct_rshift_bits(d, d, n, s % BN_BITS2);
}

void shift_left_secret(BN_ULONG* d, int n, BN_ULONG s) {
  BN_ULONG bit = BN_BITS2;
  for (int words = 1; words < n; words <<= 1, bit <<= 1) {
    BN_ULONG take = ~bn_ct_is_zero(s & bit);
    for (int i = n - 1; i >= 0; --i) d[i] = bn_ct_select(take, i >= words ? d[i - words] : 0, d[i]);
  }
  bn_ct_lshift_bits(d, d, n, s % BN_BITS2);
}

// d = -d under the mask.
void negate_when(BN_ULONG mask, BN_ULONG* d, int n) {
  BN_ULONG carry = mask & 1;
  for (int i = 0; i < n; ++i) {
    BN_ULONG t = (d[i] ^ mask) + carry;
    carry = bn_ct_lt(t, carry) & 1;
    d[i] = t;
  }
}

// One step of the binary gcd on f (odd) and g, two's complement over n
// words; returns the new delta. With delta > 0 and g odd, (f, g) becomes
// (g, (g - f) / 2) and delta -delta + 1; otherwise g becomes (g + f) / 2 when
// odd, g / 2 when even, and delta delta + 1.
BN_ULONG divstep(BN_ULONG delta, BN_ULONG* f, BN_ULONG* g, int n) {
  BN_ULONG g_odd = 0 - (g[0] & 1);
  BN_ULONG swap = g_odd & bn_ct_msb(0 - delta);
  // After the swap, g - f is computed as (~g + 1) + f when g is odd: one
  // carry of up to 2 runs through both additions.
  BN_ULONG carry = swap & 1;
  BN_ULONG previous = 0;
  for (int i = 0; i < n; ++i) {
    BN_ULONG fi = f[i];
    BN_ULONG gi = g[i];
    BN_ULONG t = (fi ^ gi) & swap;
    fi ^= t;
    gi ^= t;
    BN_ULLONG sum = static_cast<BN_ULLONG>(gi ^ swap) + (fi & g_odd) + carry;
    gi = static_cast<BN_ULONG>(sum);
    carry = static_cast<BN_ULONG>(sum >> BN_BITS2);
    f[i] = fi;
    if (i > 0) g[i - 1] = (previous >> 1) | (gi << (BN_BITS2 - 1));
    previous = gi;
  }
  g[n - 1] = (previous >> 1) | (previous & (BN_ULONG{1} << (BN_BITS2 - 1)));
  return bn_ct_select(swap, 0 - delta, delta) + 1;
}

// The number of words up to the highest non-zero one.
int significant_words(const BN_ULONG* d, int n) {
  int top = 0;
  for (int i = 0; i < n; ++i) top = bn_ct_select_int(~bn_ct_is_zero(d[i]), i + 1, top);
  return top;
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
  BIGNUM* f = BN_CTX_get(ctx);
  BIGNUM* g = BN_CTX_get(ctx);
  // Two's complement values of one word more than the larger input: every
  // step keeps |f| and |g| below the larger input.
  int longer = in_a->top >= in_b->top ? in_a->top : in_b->top;
  int width = longer + 1;
  if (g == nullptr || !fixed_width_copy(f, in_a, width) || !fixed_width_copy(g, in_b, width) ||
      bn_wexpand(r, width) == nullptr)
    goto end;
  {
    BN_ULONG twos = shared_trailing_zeros(f->d, g->d, width);
    shift_right_secret(f->d, width, twos);
    shift_right_secret(g->d, width, twos);
    BN_consttime_swap(~f->d[0] & 1, f, g, width);
    // Enough steps for any inputs of these word counts.
    int steps = 4 + 3 * BN_BITS2 * longer;
    BN_ULONG delta = 1;
    for (int i = 0; i < steps; ++i) delta = divstep(delta, f->d, g->d, width);
    negate_when(bn_ct_msb(f->d[width - 1]), f->d, width);
    shift_left_secret(f->d, width, twos);
    for (int i = 0; i < width; ++i) r->d[i] = f->d[i];
    r->neg = 0;
    r->top = significant_words(r->d, width);
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
