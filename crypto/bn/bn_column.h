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
  // turn into vector code. Inside it, whole products are summed modulo
  // 2^64 beside their high words; the sum of their low words, below 2^64,
  // is then that sum less the high words' times 2^32, so no product needs
  // a mask.
  void add_dot(const BN_ULONG* x, const BN_ULONG* y, int count) {
    BN_ULLONG whole = 0, high = 0;
    for (int j = 0; j < count; ++j) {
      BN_ULLONG p = static_cast<BN_ULLONG>(x[j]) * y[j];
      whole += p;
      high += p >> BN_BITS2;
    }
    add_sums(whole, high);
  }
  // Adds x[j] y[j] + u[j] v[j] for j < count: two dot products of one
  // length in one loop, summed as in add_dot.
  void add_dot2(const BN_ULONG* x, const BN_ULONG* y, const BN_ULONG* u, const BN_ULONG* v,
                int count) {
    BN_ULLONG whole = 0, high = 0;
    for (int j = 0; j < count; ++j) {
      BN_ULLONG p = static_cast<BN_ULLONG>(x[j]) * y[j];
      BN_ULLONG q = static_cast<BN_ULLONG>(u[j]) * v[j];
      whole += p + q;
      high += (p >> BN_BITS2) + (q >> BN_BITS2);
    }
    add_sums(whole, high);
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

 private:
  void add_sums(BN_ULLONG whole, BN_ULLONG high) {
    lo += whole - (high << BN_BITS2);
    hi += high;
  }
};
