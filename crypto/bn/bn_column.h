// Column accumulator of the product-scanning routines. A column's sum is
// lo + hi * 2^32 with both halves 64 bits wide: each product adds its low
// word to one and its high word to the other, and the carry between words
// is taken once, when the column is done. The halves hold up to 2^31
// products, far more than any word count a bignum may have.
#pragma once

#include "crypto/bn/bn_local.h"

struct bn_column {
  BN_ULLONG lo = 0;
  BN_ULLONG hi = 0;

  void add(BN_ULONG a, BN_ULONG b) {
    BN_ULLONG p = static_cast<BN_ULLONG>(a) * b;
    lo += static_cast<BN_ULONG>(p);
    hi += p >> BN_BITS2;
  }
  // Adds x[0] y[0] + ... + x[count-1] y[count-1]: a loop the compiler may
  // turn into vector code.
  void add_dot(const BN_ULONG* x, const BN_ULONG* y, int count) {
    BN_ULLONG l = lo, h = hi;
    for (int j = 0; j < count; ++j) {
      BN_ULLONG p = static_cast<BN_ULLONG>(x[j]) * y[j];
      l += static_cast<BN_ULONG>(p);
      h += p >> BN_BITS2;
    }
    lo = l;
    hi = h;
  }
  // Adds twice the sum held in other (the cross products of a square).
  void add_twice(const bn_column& other) {
    lo += 2 * other.lo;
    hi += 2 * other.hi;
  }
  BN_ULONG low() const { return static_cast<BN_ULONG>(lo); }
  // The column's low word; the rest carries into the next column.
  BN_ULONG next() {
    BN_ULONG out = low();
    lo = (lo >> BN_BITS2) + hi;
    hi = 0;
    return out;
  }
};
