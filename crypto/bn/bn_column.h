// Column accumulator of the product-scanning routines. A column's sum is
// lo + hi * 2^32, where lo sums the products' low words and hi their high
// words, both 64 bits wide; the carry between words is taken once, when the
// column is done. lo itself is not kept: full sums the whole products
// modulo 2^64, and since lo < 2^64 it is full - hi * 2^32 modulo 2^64. Each
// product thus costs one addition and one shifted addition, with no mask.
// The sums hold up to 2^31 products, far more than any word count a bignum
// may have.
#pragma once

#include "crypto/bn/bn_local.h"

struct bn_column {
  BN_ULLONG full = 0;
  BN_ULLONG hi = 0;

  void add(BN_ULONG a, BN_ULONG b) {
    BN_ULLONG p = static_cast<BN_ULLONG>(a) * b;
    full += p;
    hi += p >> BN_BITS2;
  }
  // Adds x[0] y[0] + ... + x[count-1] y[count-1]: a loop the compiler may
  // turn into vector code.
  void add_dot(const BN_ULONG* x, const BN_ULONG* y, int count) {
    BN_ULLONG f = full, h = hi;
    for (int j = 0; j < count; ++j) {
      BN_ULLONG p = static_cast<BN_ULLONG>(x[j]) * y[j];
      f += p;
      h += p >> BN_BITS2;
    }
    full = f;
    hi = h;
  }
  // Adds x[j] y[j] + u[j] v[j] for j < count: two dot products of one
  // length in one loop.
  void add_dot2(const BN_ULONG* x, const BN_ULONG* y, const BN_ULONG* u, const BN_ULONG* v,
                int count) {
    BN_ULLONG f = full, h = hi;
    for (int j = 0; j < count; ++j) {
      BN_ULLONG p = static_cast<BN_ULLONG>(x[j]) * y[j];
      BN_ULLONG q = static_cast<BN_ULLONG>(u[j]) * v[j];
      f += p + q;
      h += (p >> BN_BITS2) + (q >> BN_BITS2);
    }
    full = f;
    hi = h;
  }
  // Adds twice the sum held in other (the cross products of a square).
  void add_twice(const bn_column& other) {
    full += 2 * other.full;
    hi += 2 * other.hi;
  }
  BN_ULONG low() const { return static_cast<BN_ULONG>(full); }
  // The column's low word; the rest carries into the next column.
  BN_ULONG next() {
    BN_ULONG out = low();
    BN_ULLONG lo = full - (hi << BN_BITS2);
    full = (lo >> BN_BITS2) + hi;
    hi = 0;
    return out;
  }
};
