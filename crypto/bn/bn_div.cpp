// Long division whose word operations depend only on the lengths: every
// step subtracts a full multiple of the divisor and adds it back by mask,
// and each quotient word is estimated with masks instead of branches and
// without the processor's divide instruction.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_div";

inline BN_ULONG high_word(BN_ULLONG t) { return static_cast<BN_ULONG>(t >> BN_BITS2); }
inline BN_ULONG low_word(BN_ULLONG t) { return static_cast<BN_ULONG>(t); }

// floor((2^64 - 1) / d) - 2^32 for a word d with its top bit set. x starts
// below 2^64 / d by at most an eighth (3 * 2^32 - 2d - 1); four Newton
// steps x += x * (2^64 - d x) / 2^64 leave it below by a few units, and two
// masked steps raise it to the exact value.
BN_ULONG reciprocal(BN_ULONG d) {
  BN_ULLONG x = (BN_ULLONG{3} << BN_BITS2) - 2 * BN_ULLONG{d} - 1;
  for (int i = 0; i < 4; ++i) {
    auto error = static_cast<std::int64_t>(0 - d * x);
    x += static_cast<BN_ULLONG>((static_cast<std::int64_t>(x) * (error >> BN_BITS2)) >> BN_BITS2);
  }
  auto v = static_cast<BN_ULONG>(x);
  BN_ULLONG rem = ~BN_ULLONG{0} - ((BN_ULLONG{1} << BN_BITS2) + v) * d;
  for (int i = 0; i < 2; ++i) {
    BN_ULLONG diff = rem - d;
    BN_ULONG take = bn_value_barrier(static_cast<BN_ULONG>(diff >> (2 * BN_BITS2 - 1)) - 1);
    v -= take;
    rem -= d & take;
  }
  return v;
}

struct word_quotient {
  BN_ULONG q;
  BN_ULONG rem;
};

// (h, l) / d for h < d, d with its top bit set and v = reciprocal(d): one
// product estimates the quotient, two masked steps correct it (division
// by an invariant word after Moller and Granlund).
word_quotient divide_words(BN_ULONG h, BN_ULONG l, BN_ULONG d, BN_ULONG v) {
  BN_ULLONG p = static_cast<BN_ULLONG>(v) * h + ((static_cast<BN_ULLONG>(h) << BN_BITS2) | l);
  BN_ULONG q = high_word(p) + 1;
  BN_ULONG rem = l - q * d;
  BN_ULONG over = bn_ct_lt(low_word(p), rem);
  q += over;
  rem += d & over;
  BN_ULONG under = ~bn_ct_lt(rem, d);
  q -= under;
  rem -= d & under;
  return {q, rem};
}

// The quotient word of the window whose top words are n0, n1, n2 by the
// divisor whose top words are d0, d1 (v = reciprocal(d0)); it is at most
// one too large, which the masked add-back of the caller corrects.
BN_ULONG estimate(BN_ULONG n0, BN_ULONG n1, BN_ULONG n2, BN_ULONG d0, BN_ULONG d1, BN_ULONG v) {
  // With n0 = d0 the estimate is all ones; the division then runs on a
  // zero high word, to stay in range, and its result is dropped.
  BN_ULONG top_equal = bn_ct_eq(n0, d0);
  word_quotient e = divide_words(n0 & ~top_equal, n1, d0, v);
  // Lower q while q * d1 exceeds (rem, n2): twice at most, and no more
  // once rem has grown past a word.
  BN_ULLONG t2 = static_cast<BN_ULLONG>(d1) * e.q;
  BN_ULONG done = top_equal;
  for (int i = 0; i < 2; ++i) {
    BN_ULONG t2h = high_word(t2);
    BN_ULONG t2l = low_word(t2);
    BN_ULONG over = bn_ct_lt(e.rem, t2h) | (bn_ct_eq(t2h, e.rem) & bn_ct_lt(n2, t2l));
    BN_ULONG step = over & ~done;
    e.q += step;
    e.rem += d0 & step;
    done |= step & bn_ct_lt(e.rem, d0);
    t2 -= d1 & step;
  }
  return bn_ct_select(top_equal, BN_MASK2, e.q);
}

}  // namespace

int bn_div_fixed_top(BIGNUM* dv, BIGNUM* rm, const BIGNUM* num, const BIGNUM* divisor,
                     BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* res = dv != nullptr ? dv : BN_CTX_get(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  BIGNUM* snum = BN_CTX_get(ctx);
  BIGNUM* sdiv = BN_CTX_get(ctx);
  if (sdiv == nullptr || res == nullptr) goto end;
  {
    // Normalise: shift the divisor until its top word has its top bit set,
    // and the dividend alike into one word more.
    if (BN_copy(sdiv, divisor) == nullptr) goto end;
    int div_n = sdiv->top;
    BN_ULONG norm_shift =
        BN_BITS2 - static_cast<BN_ULONG>(BN_num_bits_word(sdiv->d[div_n - 1]));
    bn_ct_lshift_bits(sdiv->d, sdiv->d, div_n, norm_shift);
    sdiv->neg = 0;
    int num_n = num->top + 1;
    if (bn_wexpand(snum, num_n > div_n ? num_n : div_n + 1) == nullptr) goto end;
    snum->d[num->top] = bn_ct_lshift_bits(snum->d, num->d, num->top, norm_shift);
    if (num_n <= div_n) {
      // A dividend shorter than the divisor: pad it with zero words.
      for (int i = num_n; i <= div_n; ++i) snum->d[i] = 0;
      num_n = div_n + 1;
    }
    snum->top = num_n;
    int loop = num_n - div_n;
    BN_ULONG* wnum = &snum->d[loop];
    BN_ULONG* wnumtop = &snum->d[num_n - 1];
    BN_ULONG d0 = sdiv->d[div_n - 1];
    BN_ULONG d1 = div_n == 1 ? 0 : sdiv->d[div_n - 2];
    BN_ULONG d0_reciprocal = reciprocal(d0);
    int num_neg = num->neg;
    int res_neg = num_neg ^ divisor->neg;
    if (bn_wexpand(res, loop) == nullptr) goto end;
    res->neg = res_neg;
    res->top = loop;
    BN_ULONG* resp = &res->d[loop];
    if (bn_wexpand(tmp, div_n + 1) == nullptr) goto end;

    for (int i = 0; i < loop; ++i, --wnumtop) {
      BN_ULONG n2 = div_n == 1 ? 0 : wnumtop[-2];
      BN_ULONG q = estimate(wnumtop[0], wnumtop[-1], n2, d0, d1, d0_reciprocal);
      tmp->d[div_n] = bn_mul_words(tmp->d, sdiv->d, div_n, q);
      --wnum;
      BN_ULONG borrow = bn_sub_words(wnum, wnum, tmp->d, div_n + 1);
      q -= borrow;
      BN_ULONG mask = 0 - borrow;
      for (int j = 0; j < div_n; ++j) tmp->d[j] = sdiv->d[j] & mask;
      *wnumtop += bn_add_words(wnum, wnum, tmp->d, div_n);
      *--resp = q;
    }
    // The low div_n words of snum are the shifted remainder.
    if (rm != nullptr) {
      if (bn_wexpand(rm, div_n) == nullptr) goto end;
      bn_ct_rshift_bits(rm->d, snum->d, div_n, norm_shift);
      rm->neg = num_neg;
      rm->top = div_n;
    }
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

extern "C" int BN_div(BIGNUM* dv, BIGNUM* rm, const BIGNUM* num, const BIGNUM* divisor,
                      BN_CTX* ctx) {
  if (BN_is_zero(divisor)) {
    bn_raise(BN_F_BN_DIV, BN_R_DIV_BY_ZERO, source_path);
    return 0;
  }
  if (divisor->d[divisor->top - 1] == 0) {
    bn_raise(BN_F_BN_DIV, BN_R_NOT_INITIALIZED, source_path);
    return 0;
  }
  int ret = bn_div_fixed_top(dv, rm, num, divisor, ctx);
  if (ret) {
    if (dv != nullptr) bn_correct_top(dv);
    if (rm != nullptr) bn_correct_top(rm);
  }
  return ret;
}
