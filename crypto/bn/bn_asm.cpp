// The word routines beneath all bignum arithmetic, in portable code: 32-bit
// words with 64-bit products.
#include "crypto/bn/bn_column.h"
#include "crypto/bn/bn_local.h"

namespace {

// Works on arrays of 32-bit words, least significant first, and supplies the multiply, square,
// add, subtract and divide steps for longer arithmetic. The carrying loops form a 64-bit
// intermediate, store its low half and pass the rest on to the next word; what is left after the
// last word is returned, and the caller must place it. The fixed 4 and 8 word products go column
// by column through bn_column instead and return nothing.
inline BN_ULONG lo(BN_ULLONG t) { return static_cast<BN_ULONG>(t); }
inline BN_ULONG hi(BN_ULLONG t) { return static_cast<BN_ULONG>(t >> BN_BITS2); }

// Unrolled in full: every index is then a constant, and a column's sum a
// run of multiplications and additions. r overlaps neither operand, so the
// operand words can stay in registers across the stores.
template <int N>
void comba_mul(BN_ULONG* __restrict r, const BN_ULONG* __restrict a, const BN_ULONG* __restrict b) {
  bn_column acc;
#pragma GCC unroll 16
  for (int k = 0; k < 2 * N - 1; ++k) {
#pragma GCC unroll 8
    for (int i = (k < N ? 0 : k - N + 1); i <= (k < N ? k : N - 1); ++i) acc.add(a[i], b[k - i]);
    r[k] = acc.next();
  }
  r[2 * N - 1] = acc.low();
}

// A product a[i] * a[j] with i < j occurs twice in a square, so it is computed once and doubled.
// In column 4 of an 8-word square, cross takes a[0]a[4] and a[1]a[3], and a[2]a[2] is added once.
template <int N>
void comba_sqr(BN_ULONG* __restrict r, const BN_ULONG* __restrict a) {
  bn_column acc;
#pragma GCC unroll 16
  for (int k = 0; k < 2 * N - 1; ++k) {
    bn_column cross;
#pragma GCC unroll 8
    for (int i = (k < N ? 0 : k - N + 1); 2 * i < k; ++i) cross.add(a[i], a[k - i]);
    acc.add_twice(cross);
    if (k % 2 == 0) acc.add(a[k / 2], a[k / 2]);
    r[k] = acc.next();
  }
  r[2 * N - 1] = acc.low();
}

}  // namespace

BN_ULONG bn_mul_add_words(BN_ULONG* rp, const BN_ULONG* ap, int num, BN_ULONG w) {
  BN_ULONG c = 0;
  for (int i = 0; i < num; ++i) {
    // Cannot overflow: (2^32 - 1)^2 plus two more words of 2^32 - 1 is exactly 2^64 - 1.
    BN_ULLONG t = static_cast<BN_ULLONG>(ap[i]) * w + rp[i] + c;
    rp[i] = lo(t);
    c = hi(t);
  }
  return c;
}

BN_ULONG bn_mul_words(BN_ULONG* rp, const BN_ULONG* ap, int num, BN_ULONG w) {
  BN_ULONG c = 0;
  for (int i = 0; i < num; ++i) {
    BN_ULLONG t = static_cast<BN_ULLONG>(ap[i]) * w + c;
    rp[i] = lo(t);
    c = hi(t);
  }
  return c;
}

// Squares each word separately and leaves out the cross products. rp takes 2 * num words and must
// not be ap, since the first step already writes rp[1].
void bn_sqr_words(BN_ULONG* rp, const BN_ULONG* ap, int num) {
  for (int i = 0; i < num; ++i) {
    BN_ULLONG t = static_cast<BN_ULLONG>(ap[i]) * ap[i];
    rp[2 * i] = lo(t);
    rp[2 * i + 1] = hi(t);
  }
}

// Two-digit long division with half-word digits (h < d expected).
BN_ULONG bn_div_words(BN_ULONG h, BN_ULONG l, BN_ULONG d) {
  if (d == 0) return BN_MASK2;
  // Shifting d until its top bit is set keeps each half-word quotient guess close, so few
  // corrections follow.
  int k = BN_BITS2 - BN_num_bits_word(d);
  if (h >= d) h -= d;
  if (k != 0) {
    d <<= k;
    h = (h << k) | (l >> (BN_BITS2 - k));
    l <<= k;
  }
  BN_ULONG dh = d >> BN_BITS4;
  BN_ULONG dl = d & 0xFFFF;
  BN_ULONG ret = 0;
  for (int count = 2;;) {
    BN_ULONG q = (h >> BN_BITS4) == dh ? 0xFFFF : h / dh;
    BN_ULONG th = q * dh;
    BN_ULONG tl = dl * q;
    // Lowers the guess while q * dl exceeds what is left of the dividend.
    for (;;) {
      BN_ULONG t = h - th;
      if ((t & 0xFFFF0000) || tl <= ((t << BN_BITS4) | ((l & 0xFFFF0000) >> BN_BITS4))) break;
      --q;
      th -= dh;
      tl -= dl;
    }
    BN_ULONG t = tl >> BN_BITS4;
    tl = (tl << BN_BITS4) & 0xFFFF0000;
    th += t;
    if (l < tl) ++th;
    l -= tl;
    if (h < th) {
      h += d;
      --q;
    }
    h -= th;
    if (--count == 0) {
      ret |= q;
      break;
    }
    ret = q << BN_BITS4;
    h = (h << BN_BITS4) | (l >> BN_BITS4);
    l = (l & 0xFFFF) << BN_BITS4;
  }
  return ret;
}

BN_ULONG bn_add_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, int num) {
  BN_ULLONG c = 0;
  for (int i = 0; i < num; ++i) {
    c += static_cast<BN_ULLONG>(ap[i]) + bp[i];
    rp[i] = lo(c);
    c >>= BN_BITS2;
  }
  return static_cast<BN_ULONG>(c);
}

BN_ULONG bn_sub_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, int num) {
  BN_ULONG c = 0;
  for (int i = 0; i < num; ++i) {
    BN_ULLONG t = static_cast<BN_ULLONG>(ap[i]) - bp[i] - c;
    rp[i] = lo(t);
    // A negative difference wraps and fills the high word with ones, so one bit of it is the
    // borrow.
    c = hi(t) & 1;
  }
  return c;
}

void bn_mul_comba4(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) { comba_mul<4>(r, a, b); }
void bn_mul_comba8(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) { comba_mul<8>(r, a, b); }
void bn_sqr_comba4(BN_ULONG* r, const BN_ULONG* a) { comba_sqr<4>(r, a); }
void bn_sqr_comba8(BN_ULONG* r, const BN_ULONG* a) { comba_sqr<8>(r, a); }
