// Bit counts, comparisons and single-bit operations.
#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"

extern "C" {

// Measures, compares and edits bignums as arrays of 32-bit words whose length is top. The
// comparisons let the lengths decide before any word is read, which is only right while the
// highest word in use is not zero; the functions that can clear high bits therefore end in
// bn_correct_top. Bit n lives in word n / 32 at position n % 32.
int BN_num_bits_word(BN_ULONG l) {
  BN_ULONG x, mask;
  // A binary search without branches: each half that is not empty adds its width and is moved
  // down. For 0x1234 the sum is 1 + 8 + 4 = 13.
  int bits = (l != 0);
  x = l >> 16;
  mask = (0 - x) & BN_MASK2;
  mask = (0 - (mask >> (BN_BITS2 - 1)));
  bits += 16 & static_cast<int>(mask);
  l ^= (x ^ l) & mask;
  x = l >> 8;
  mask = (0 - x) & BN_MASK2;
  mask = (0 - (mask >> (BN_BITS2 - 1)));
  bits += 8 & static_cast<int>(mask);
  l ^= (x ^ l) & mask;
  x = l >> 4;
  mask = (0 - x) & BN_MASK2;
  mask = (0 - (mask >> (BN_BITS2 - 1)));
  bits += 4 & static_cast<int>(mask);
  l ^= (x ^ l) & mask;
  x = l >> 2;
  mask = (0 - x) & BN_MASK2;
  mask = (0 - (mask >> (BN_BITS2 - 1)));
  bits += 2 & static_cast<int>(mask);
  l ^= (x ^ l) & mask;
  x = l >> 1;
  mask = (0 - x) & BN_MASK2;
  mask = (0 - (mask >> (BN_BITS2 - 1)));
  bits += 1 & static_cast<int>(mask);
  return bits;
}

int BN_num_bits(const BIGNUM* a) {
  int i = a->top - 1;
  if (a->flags & BN_FLG_CONSTTIME) {
    // Walk every allocated word so that the work shows nothing of top.
    BN_ULONG ret = 0;
    for (int j = 0; j < a->dmax; ++j) {
      // Words below the top one add 32 each and the top one adds its own length: three words with
      // 5 on top give 32 + 32 + 3 = 67.
      BN_ULONG below = bn_ct_lt_int(j, i);
      BN_ULONG at_i = bn_ct_eq(static_cast<BN_ULONG>(j), static_cast<BN_ULONG>(i));
      ret += BN_BITS2 & below;
      ret += static_cast<BN_ULONG>(BN_num_bits_word(a->d[j])) & at_i;
    }
    BN_ULONG empty = bn_ct_is_zero(static_cast<BN_ULONG>(a->top));
    return static_cast<int>(ret & ~empty);
  }
  if (a->top == 0) return 0;
  return i * BN_BITS2 + BN_num_bits_word(a->d[i]);
}

// Compares magnitudes only. The result may be a difference of lengths, so callers can rely on its
// sign but not on 1 or -1.
int BN_ucmp(const BIGNUM* a, const BIGNUM* b) {
  int i = a->top - b->top;
  if (i != 0) return i;
  for (i = a->top - 1; i >= 0; --i) {
    if (a->d[i] != b->d[i]) return a->d[i] > b->d[i] ? 1 : -1;
  }
  return 0;
}

int BN_cmp(const BIGNUM* a, const BIGNUM* b) {
  // A null pointer sorts after any number, and two nulls are equal.
  if (a == nullptr || b == nullptr) {
    if (a != nullptr) return -1;
    return b != nullptr ? 1 : 0;
  }
  if (a->neg != b->neg) return a->neg ? -1 : 1;
  int gt = a->neg ? -1 : 1;
  int lt = -gt;
  if (a->top > b->top) return gt;
  if (a->top < b->top) return lt;
  for (int i = a->top - 1; i >= 0; --i) {
    if (a->d[i] > b->d[i]) return gt;
    if (a->d[i] < b->d[i]) return lt;
  }
  return 0;
}

int BN_set_bit(BIGNUM* a, int n) {
  if (n < 0) return 0;
  int i = n / BN_BITS2;
  int j = n % BN_BITS2;
  if (a->top <= i) {
    if (bn_wexpand(a, i + 1) == nullptr) return 0;
    // The words between the old top and the new one may hold old data, so they are zeroed before
    // top covers them.
    for (int k = a->top; k < i + 1; ++k) a->d[k] = 0;
    a->top = i + 1;
  }
  a->d[i] |= static_cast<BN_ULONG>(1) << j;
  return 1;
}

int BN_clear_bit(BIGNUM* a, int n) {
  if (n < 0) return 0;
  int i = n / BN_BITS2;
  // A bit beyond the top word is already clear, yet this reports 0 and not success.
  if (a->top <= i) return 0;
  a->d[i] &= ~(static_cast<BN_ULONG>(1) << (n % BN_BITS2));
  bn_correct_top(a);
  return 1;
}

int BN_is_bit_set(const BIGNUM* a, int n) {
  if (n < 0) return 0;
  int i = n / BN_BITS2;
  if (a->top <= i) return 0;
  return static_cast<int>((a->d[i] >> (n % BN_BITS2)) & 1);
}

// Keeps the low n bits. For n = 40, top becomes 2 and the second word keeps its low 8 bits. A
// number with no word at n / 32 is left as it is and 0 is returned.
int BN_mask_bits(BIGNUM* a, int n) {
  if (n < 0) return 0;
  int w = n / BN_BITS2;
  int b = n % BN_BITS2;
  if (w >= a->top) return 0;
  if (b == 0) {
    a->top = w;
  } else {
    a->top = w + 1;
    a->d[w] &= ~(BN_MASK2 << b);
  }
  bn_correct_top(a);
  return 1;
}

}  // extern "C"

int bn_cmp_words(const BN_ULONG* a, const BN_ULONG* b, int n) {
  if (n == 0) return 0;
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

// Compares arrays that share cl words, where a has dl more words, or b has -dl more when dl is
// negative. A nonzero extra word settles the result before the shared words are looked at.
int bn_cmp_part_words(const BN_ULONG* a, const BN_ULONG* b, int cl, int dl) {
  int n = cl - 1;
  if (dl < 0) {
    for (int i = dl; i < 0; ++i) {
      if (b[n - i] != 0) return -1;
    }
  }
  if (dl > 0) {
    for (int i = dl; i > 0; --i) {
      if (a[n + i] != 0) return 1;
    }
  }
  return bn_cmp_words(a, b, cl);
}
