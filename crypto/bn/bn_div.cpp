// Long division whose word operations depend only on the lengths: every
// step subtracts a full multiple of the divisor and adds it back by mask.
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_div";

// Shifts d left in place until its top word has its top bit set; returns
// the shift. Masks keep the shift count out of the branches.
int left_align(BIGNUM* num) {
  BN_ULONG* d = num->d;
  int top = num->top;
  BN_ULONG rshift = static_cast<BN_ULONG>(BN_num_bits_word(d[top - 1]));
  BN_ULONG lshift = BN_BITS2 - rshift;
  rshift %= BN_BITS2;
  BN_ULONG rmask = 0 - rshift;
  rmask |= rmask >> 8;
  BN_ULONG m = 0;
  for (int i = 0; i < top; ++i) {
    BN_ULONG n = d[i];
    d[i] = (n << lshift) | m;
    m = (n >> rshift) & rmask;
  }
  return static_cast<int>(lshift);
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
    if (BN_copy(sdiv, divisor) == nullptr) goto end;
    int norm_shift = left_align(sdiv);
    sdiv->neg = 0;
    if (!bn_lshift_fixed_top(snum, num, norm_shift)) goto end;
    int div_n = sdiv->top;
    int num_n = snum->top;
    if (num_n <= div_n) {
      // A dividend shorter than the divisor: pad it with zero words.
      if (bn_wexpand(snum, div_n + 1) == nullptr) goto end;
      for (int i = num_n; i <= div_n; ++i) snum->d[i] = 0;
      snum->top = num_n = div_n + 1;
    }
    int loop = num_n - div_n;
    BN_ULONG* wnum = &snum->d[loop];
    BN_ULONG* wnumtop = &snum->d[num_n - 1];
    BN_ULONG d0 = sdiv->d[div_n - 1];
    BN_ULONG d1 = div_n == 1 ? 0 : sdiv->d[div_n - 2];
    int num_neg = num->neg;
    int res_neg = num_neg ^ divisor->neg;
    if (bn_wexpand(res, loop) == nullptr) goto end;
    res->neg = res_neg;
    res->top = loop;
    BN_ULONG* resp = &res->d[loop];
    if (bn_wexpand(tmp, div_n + 1) == nullptr) goto end;

    for (int i = 0; i < loop; ++i, --wnumtop) {
      BN_ULONG q;
      BN_ULONG n0 = wnumtop[0];
      BN_ULONG n1 = wnumtop[-1];
      if (n0 == d0) {
        q = BN_MASK2;
      } else {
        BN_ULONG n2 = div_n == 1 ? 0 : wnumtop[-2];
        q = bn_div_words(n0, n1, d0);
        BN_ULONG rem = n1 - q * d0;
        BN_ULLONG t2 = static_cast<BN_ULLONG>(d1) * q;
        for (;;) {
          BN_ULONG t2h = static_cast<BN_ULONG>(t2 >> BN_BITS2);
          BN_ULONG t2l = static_cast<BN_ULONG>(t2);
          if (t2h < rem || (t2h == rem && t2l <= n2)) break;
          --q;
          rem += d0;
          if (rem < d0) break;
          t2 -= d1;
        }
      }
      tmp->d[div_n] = bn_mul_words(tmp->d, sdiv->d, div_n, q);
      --wnum;
      BN_ULONG borrow = bn_sub_words(wnum, wnum, tmp->d, div_n + 1);
      q -= borrow;
      BN_ULONG mask = 0 - borrow;
      for (int j = 0; j < div_n; ++j) tmp->d[j] = sdiv->d[j] & mask;
      *wnumtop += bn_add_words(wnum, wnum, tmp->d, div_n);
      *--resp = q;
    }
    snum->neg = num_neg;
    snum->top = div_n;
    if (rm != nullptr && !bn_rshift_fixed_top(rm, snum, norm_shift)) goto end;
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
