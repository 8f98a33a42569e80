// Shifts by bits; the fixed-width forms use masks, not branches, on the
// bit offset.
#include "crypto/bn/bn_local.h"

namespace {

// Splits a shift into whole words and a remaining bit offset, then moves words while joining the
// bits of neighbours. The fixed-top forms may leave zero words at the top and do not check for a
// negative count; the exported general shifts check it, call them and then trim. The one-bit
// shifts are separate loops that adjust the word count themselves. Source and result may be the
// same bignum, which dictates the direction of each loop.
constexpr const char* source_path = "crypto/bn/bn_shift";

// All ones when rb (0 to 31) is non-zero, without a branch.
inline BN_ULONG nonzero_mask(BN_ULONG rb) { return (0 - rb) | ((0 - rb) >> 8); }

}  // namespace

int bn_lshift_fixed_top(BIGNUM* r, const BIGNUM* a, int n) {
  int nw = n / BN_BITS2;
  if (bn_wexpand(r, a->top + nw + 1) == nullptr) return 0;
  if (a->top != 0) {
    unsigned lb = static_cast<unsigned>(n) % BN_BITS2;
    unsigned rb = (BN_BITS2 - lb) % BN_BITS2;
    // With no bits carried over rb is 0 and the mask drops them, so no
    // shift by 32 is needed.
    BN_ULONG rmask = nonzero_mask(rb);
    // Read after bn_wexpand, which may move the words when r and a are the same bignum.
    const BN_ULONG* f = a->d;
    BN_ULONG* t = &r->d[nw];
    BN_ULONG l = f[a->top - 1];
    t[a->top] = (l >> rb) & rmask;
    // Runs from the top down so that an in-place shift reads each word before overwriting it.
    // Shifting 0xF0000001 by 4 gives the words 0x00000010 and 0x0000000F.
    for (int i = a->top - 1; i > 0; --i) {
      BN_ULONG m = l << lb;
      l = f[i - 1];
      t[i] = (m | ((l >> rb) & rmask));
    }
    t[0] = (l << lb);
  } else {
    r->d[nw] = 0;
  }
  // Cleared last, since in an in-place shift these words still held source data during the loop.
  for (int i = 0; i < nw; ++i) r->d[i] = 0;
  r->neg = a->neg;
  r->top = a->top + nw + 1;
  return 1;
}

int bn_rshift_fixed_top(BIGNUM* r, const BIGNUM* a, int n) {
  int nw = n / BN_BITS2;
  // Every word is shifted out, so the result is zero; this also keeps f[0] below within the
  // number.
  if (nw >= a->top) {
    BN_zero_ex(r);
    return 1;
  }
  unsigned rb = static_cast<unsigned>(n) % BN_BITS2;
  unsigned lb = (BN_BITS2 - rb) % BN_BITS2;
  BN_ULONG mask = nonzero_mask(lb);
  int top = a->top - nw;
  if (r != a && bn_wexpand(r, top) == nullptr) return 0;
  BN_ULONG* t = r->d;
  const BN_ULONG* f = &a->d[nw];
  BN_ULONG m = f[0];
  int i = 0;
  // Runs upward, the reverse of the left shift, because here each result word lies at or below its
  // source.
  for (; i < top - 1; ++i) {
    BN_ULONG next = f[i + 1];
    t[i] = (m >> rb) | ((next << lb) & mask);
    m = next;
  }
  t[i] = m >> rb;
  r->neg = a->neg;
  r->top = top;
  return 1;
}

extern "C" {

int BN_lshift1(BIGNUM* r, const BIGNUM* a) {
  if (r != a) {
    r->neg = a->neg;
    if (bn_wexpand(r, a->top + 1) == nullptr) return 0;
    r->top = a->top;
  } else if (bn_wexpand(r, a->top + 1) == nullptr) {
    return 0;
  }
  const BN_ULONG* ap = a->d;
  BN_ULONG* rp = r->d;
  BN_ULONG c = 0;
  for (int i = 0; i < a->top; ++i) {
    BN_ULONG t = ap[i];
    rp[i] = (t << 1) | c;
    c = t >> (BN_BITS2 - 1);
  }
  rp[a->top] = c;
  // The carry is 0 or 1, so the length grows just when a bit leaves the top word: 0x80000000
  // becomes the words 0 and 1.
  r->top = a->top + static_cast<int>(c);
  return 1;
}

int BN_rshift1(BIGNUM* r, const BIGNUM* a) {
  if (BN_is_zero(a)) {
    BN_zero_ex(r);
    return 1;
  }
  int i = a->top;
  const BN_ULONG* ap = a->d;
  if (a != r) {
    if (bn_wexpand(r, i) == nullptr) return 0;
    r->neg = a->neg;
  }
  BN_ULONG* rp = r->d;
  r->top = i;
  BN_ULONG t = ap[--i];
  rp[i] = t >> 1;
  BN_ULONG c = t << (BN_BITS2 - 1);
  // A top word of 1 shifts to zero and is dropped: 2^32, the words 0 and 1, becomes the single
  // word 0x80000000.
  r->top -= (t == 1);
  while (i > 0) {
    t = ap[--i];
    rp[i] = (t >> 1) | c;
    c = t << (BN_BITS2 - 1);
  }
  // Halving 1 or -1 leaves zero, which must not keep a minus sign.
  if (r->top == 0) r->neg = 0;
  return 1;
}

int BN_lshift(BIGNUM* r, const BIGNUM* a, int n) {
  if (n < 0) {
    bn_raise(BN_F_BN_LSHIFT, BN_R_INVALID_SHIFT, source_path);
    return 0;
  }
  int ret = bn_lshift_fixed_top(r, a, n);
  bn_correct_top(r);
  return ret;
}

int BN_rshift(BIGNUM* r, const BIGNUM* a, int n) {
  if (n < 0) {
    bn_raise(BN_F_BN_RSHIFT, BN_R_INVALID_SHIFT, source_path);
    return 0;
  }
  int ret = bn_rshift_fixed_top(r, a, n);
  bn_correct_top(r);
  return ret;
}

}  // extern "C"
