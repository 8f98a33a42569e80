// Masks for the constant-time paths: all ones or all zeros, computed without
// branches, and kept from the optimiser so that selections stay selections.
#pragma once

#include "tolvane/bn.h"

inline BN_ULONG bn_value_barrier(BN_ULONG x) {
  __asm__("" : "+r"(x));
  return x;
}

// All ones when the top bit of x is set.
inline BN_ULONG bn_ct_msb(BN_ULONG x) { return bn_value_barrier(0 - (x >> (BN_BITS2 - 1))); }

inline BN_ULONG bn_ct_is_zero(BN_ULONG x) { return bn_ct_msb(~x & (x - 1)); }

inline BN_ULONG bn_ct_eq(BN_ULONG a, BN_ULONG b) { return bn_ct_is_zero(a ^ b); }

// All ones when a < b (unsigned).
inline BN_ULONG bn_ct_lt(BN_ULONG a, BN_ULONG b) {
  return bn_ct_msb(a ^ ((a ^ b) | ((a - b) ^ b)));
}

// All ones when the signed int a < b.
inline BN_ULONG bn_ct_lt_int(int a, int b) {
  BN_ULONG ua = static_cast<BN_ULONG>(a);
  BN_ULONG ub = static_cast<BN_ULONG>(b);
  BN_ULONG diff = ua - ub;
  return bn_ct_msb(diff ^ ((ua ^ ub) & (diff ^ ua)));
}

inline BN_ULONG bn_ct_select(BN_ULONG mask, BN_ULONG a, BN_ULONG b) {
  return (mask & a) | (~mask & b);
}

inline int bn_ct_select_int(BN_ULONG mask, int a, int b) {
  return static_cast<int>(bn_ct_select(mask, static_cast<BN_ULONG>(a), static_cast<BN_ULONG>(b)));
}

// r = a >> s over n words for a bit count s of 0 to 31 that may be secret:
// the same loads and stores for every s. r may be a.
inline void bn_ct_rshift_bits(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG s) {
  BN_ULONG crossing = ~bn_ct_is_zero(s);  // for s = 0 no bits cross a word boundary
  BN_ULONG back = (BN_BITS2 - s) % BN_BITS2;
  for (int i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | ((a[i + 1] << back) & crossing);
  if (n > 0) r[n - 1] = a[n - 1] >> s;
}

// r = a << s over n words, likewise; returns the bits shifted out of the
// top word. r may be a.
inline BN_ULONG bn_ct_lshift_bits(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG s) {
  if (n == 0) return 0;
  BN_ULONG crossing = ~bn_ct_is_zero(s);
  BN_ULONG back = (BN_BITS2 - s) % BN_BITS2;
  BN_ULONG out = (a[n - 1] >> back) & crossing;
  for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | ((a[i - 1] >> back) & crossing);
  r[0] = a[0] << s;
  return out;
}
