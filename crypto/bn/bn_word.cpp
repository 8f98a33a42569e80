// Operations of a bignum with a single word.
#include "crypto/bn/bn_local.h"

extern "C" {

// Treats the bignum as base-2^32 digits and combines it with one word, mostly in place. Division
// and remainder run from the top word down, the other operations carry or borrow upward. Signed
// addition and subtraction call each other on the magnitude and then restore the sign. The
// functions rely on a non-zero top word and keep that property.
BN_ULONG BN_mod_word(const BIGNUM* a, BN_ULONG w) {
  if (w == 0) return BN_MASK2;
  BN_ULLONG ret = 0;
  for (int i = a->top - 1; i >= 0; --i) ret = ((ret << BN_BITS2) | a->d[i]) % w;
  return static_cast<BN_ULONG>(ret);
}

BN_ULONG BN_div_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) return BN_MASK2;
  if (a->top == 0) return 0;
  // Dividing both sides by the same power of two leaves the quotient unchanged, so w is shifted
  // until its top bit is set. For 100 / 7, j is 29; the quotient is 14 and the scaled remainder,
  // shifted back, is 2.
  int j = BN_BITS2 - BN_num_bits_word(w);
  w <<= j;
  if (!BN_lshift(a, a, j)) return BN_MASK2;
  BN_ULONG ret = 0;
  for (int i = a->top - 1; i >= 0; --i) {
    BN_ULONG l = a->d[i];
    BN_ULONG d = bn_div_words(ret, l, w);
    ret = l - d * w;
    a->d[i] = d;
  }
  // At most one quotient word vanishes: a zero top digit leaves a non-zero remainder, which makes
  // the next digit at least 1.
  if (a->top > 0 && a->d[a->top - 1] == 0) --a->top;
  ret >>= j;
  if (a->top == 0) a->neg = 0;
  return ret;
}

int BN_add_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) return 1;
  if (BN_is_zero(a)) return BN_set_word(a, w);
  if (a->neg) {
    a->neg = 0;
    int i = BN_sub_word(a, w);
    // The subtraction worked on the magnitude, so its sign is flipped: -5 + 8 computes 5 - 8 = -3
    // and yields 3.
    if (!BN_is_zero(a)) a->neg = !a->neg;
    return i;
  }
  int i = 0;
  for (; w != 0 && i < a->top; ++i) {
    a->d[i] = a->d[i] + w;
    // A sum smaller than the addend has wrapped, so 1 is carried on.
    w = (w > a->d[i]) ? 1 : 0;
  }
  if (w != 0 && i == a->top) {
    if (bn_wexpand(a, a->top + 1) == nullptr) return 0;
    ++a->top;
    a->d[i] = w;
  }
  return 1;
}

int BN_sub_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) return 1;
  if (BN_is_zero(a)) {
    int i = BN_set_word(a, w);
    if (i != 0) BN_set_negative(a, 1);
    return i;
  }
  if (a->neg) {
    a->neg = 0;
    int i = BN_add_word(a, w);
    a->neg = 1;
    return i;
  }
  if (a->top == 1 && a->d[0] < w) {
    a->d[0] = w - a->d[0];
    a->neg = 1;
    return 1;
  }
  int i = 0;
  // The borrow stops within the number, because the single-word case below w was handled above and
  // a longer number has a non-zero top word.
  for (;;) {
    if (a->d[i] >= w) {
      a->d[i] -= w;
      break;
    }
    a->d[i] -= w;
    ++i;
    w = 1;
  }
  if (a->d[i] == 0 && i == a->top - 1) --a->top;
  return 1;
}

int BN_mul_word(BIGNUM* a, BN_ULONG w) {
  if (a->top == 0) return 1;
  if (w == 0) {
    BN_zero_ex(a);
    return 1;
  }
  BN_ULONG ll = bn_mul_words(a->d, a->d, a->top, w);
  // A non-zero carry becomes a new top word: 0x80000000 * 4 gives the words 0 and 2.
  if (ll != 0) {
    if (bn_wexpand(a, a->top + 1) == nullptr) return 0;
    a->d[a->top++] = ll;
  }
  return 1;
}

}  // extern "C"
