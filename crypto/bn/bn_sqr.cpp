// Squares: column routines for 4 and 8 words, Karatsuba for powers of two
// from 16 words, schoolbook otherwise (about half the word products of a
// general multiplication).
#include <cstring>

#include "crypto/bn/bn_local.h"

// Squares word arrays by computing each cross product once, doubling the sum and adding the
// squares of the single words. For large power-of-two lengths a recursive routine splits the
// number in halves and trades the cross product for the square of their difference. The bignum
// entry picks the method by word count, supplies the scratch space and writes to a temporary when
// result and operand are the same, since the routines read the operand after starting to write.
// The exported call then trims leading zero words.
void bn_sqr_normal(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG* tmp) {
  int max = n * 2;
  r[0] = 0;
  r[max - 1] = 0;
  // The products a[i] * a[j] for i < j, row by row.
  if (n > 1) r[n] = bn_mul_words(&r[1], &a[1], n - 1, a[0]);
  // Row i ends one word higher than the row before, so its carry is stored, not added.
  for (int i = 1; i < n - 1; ++i)
    r[i + n] = bn_mul_add_words(&r[2 * i + 1], &a[i + 1], n - 1 - i, a[i]);
  // Doubles the cross products; no carry is lost, as the total is the square and fits in max
  // words. For the words 3 and 5, the 15 in r[1] becomes 30, and adding 9 and 25 gives 9, 30, 25,
  // 0.
  bn_add_words(r, r, r, max);
  bn_sqr_words(tmp, a, n);
  bn_add_words(r, r, tmp, max);
}

void bn_sqr_recursive(BN_ULONG* r, const BN_ULONG* a, int n2, BN_ULONG* t) {
  if (n2 == 4) {
    bn_sqr_comba4(r, a);
    return;
  }
  if (n2 == 8) {
    bn_sqr_comba8(r, a);
    return;
  }
  if (n2 < 16) {
    bn_sqr_normal(r, a, n2, t);
    return;
  }
  int n = n2 / 2;
  // The smaller half is subtracted from the larger; the sign can be forgotten because the
  // difference is squared.
  int c1 = bn_cmp_words(a, &a[n], n);
  bool zero = false;
  if (c1 > 0)
    bn_sub_words(t, a, &a[n], n);
  else if (c1 < 0)
    bn_sub_words(t, &a[n], a, n);
  else
    zero = true;
  // t holds the difference, t[n2] onward its square, and deeper levels start here. The levels need
  // 2 * n2 + n2 + ... words, less than the 4 * n2 the caller provides.
  BN_ULONG* p = &t[n2 * 2];
  if (!zero)
    bn_sqr_recursive(&t[n2], t, n, p);
  else
    std::memset(&t[n2], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2));
  bn_sqr_recursive(r, a, n, p);
  bn_sqr_recursive(&r[n2], &a[n], n, p);
  // r = low + high shifted, with the middle term low + high - (difference)^2.
  bn_karatsuba_combine(r, t, n, n2, true);
}

int bn_sqr_fixed_top(BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  int al = a->top;
  if (al <= 0) {
    r->top = 0;
    r->neg = 0;
    return 1;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* rr = (a != r) ? r : BN_CTX_get(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  int max = 2 * al;
  if (rr == nullptr || tmp == nullptr || bn_wexpand(rr, max) == nullptr) goto end;
  if (al == 4) {
    bn_sqr_comba4(rr->d, a->d);
  } else if (al == 8) {
    bn_sqr_comba8(rr->d, a->d);
  } else if (al < 16) {
    BN_ULONG t[32];
    bn_sqr_normal(rr->d, a->d, al, t);
  } else {
    int j = 1 << (BN_num_bits_word(static_cast<BN_ULONG>(al)) - 1);
    // Only an exact power of two halves evenly down to 8 words: 24 words give j = 16 and take the
    // schoolbook path.
    if (al == j) {
      if (bn_wexpand(tmp, al * 4) == nullptr) goto end;
      bn_sqr_recursive(rr->d, a->d, al, tmp->d);
    } else {
      if (bn_wexpand(tmp, max) == nullptr) goto end;
      bn_sqr_normal(rr->d, a->d, al, tmp->d);
    }
  }
  rr->neg = 0;
  rr->top = max;
  if (rr != r && BN_copy(r, rr) == nullptr) goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

extern "C" int BN_sqr(BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  int ret = bn_sqr_fixed_top(r, a, ctx);
  bn_correct_top(r);
  return ret;
}
