// The fixed-width field kernels: operand-scanning Montgomery products with
// the prime as a constant, so that the words of 0 and 1 in the NIST primes
// cost no product, and masked final corrections. The loops are unrolled
// whole: the prime's words become immediates and the accumulator stays in
// registers.
#include "crypto/ec/ecp_fixed.h"

#include "crypto/bn/bn_ct.h"
#include "tolvane/crypto.h"

namespace {

// Little-endian 32-bit words.
constexpr BN_ULONG p256_words[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 1, 0xFFFFFFFF};
constexpr BN_ULONG p384_words[12] = {0xFFFFFFFF, 0,          0,          0xFFFFFFFF,
                                     0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                     0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

// -p^-1 mod 2^32 by Newton's iteration on the low word.
constexpr BN_ULONG neg_inverse(BN_ULONG p0) {
  BN_ULONG x = p0;  // right to 3 bits for an odd p0
  for (int i = 0; i < 4; ++i) x *= 2 - p0 * x;
  return 0 - x;
}

constexpr BN_ULONG low(BN_ULLONG v) { return static_cast<BN_ULONG>(v); }
constexpr BN_ULONG high(BN_ULLONG v) { return static_cast<BN_ULONG>(v >> 32); }

template <int N, const BN_ULONG (&P)[N]>
struct fixed_field {
  static constexpr BN_ULONG n0 = neg_inverse(P[0]);

  // rp = t - p unless that borrows past t[N], else t; chosen by mask.
  static void final_subtraction(BN_ULONG* r, const BN_ULONG* t) {
    BN_ULONG borrow = 0;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
      const BN_ULLONG d = static_cast<BN_ULLONG>(t[j]) - P[j] - borrow;
      r[j] = low(d);
      borrow = high(d) & 1;
    }
    const BN_ULONG keep = t[N] - borrow;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) r[j] = bn_ct_select(keep, t[j], r[j]);
  }

  static void mul(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, BN_ULONG* t) {
#pragma GCC unroll 16
    for (int j = 0; j < N + 2; ++j) t[j] = 0;
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) {
      const BN_ULONG bi = b[i];
      BN_ULLONG c = 0;
#pragma GCC unroll 16
      for (int j = 0; j < N; ++j) {
        c += static_cast<BN_ULLONG>(a[j]) * bi + t[j];
        t[j] = low(c);
        c = high(c);
      }
      c += t[N];
      t[N] = low(c);
      t[N + 1] = high(c);
      // Add m·p, m chosen to clear the low word, and drop that word.
      const BN_ULONG m = t[0] * n0;
      c = high(static_cast<BN_ULLONG>(m) * P[0] + t[0]);
#pragma GCC unroll 16
      for (int j = 1; j < N; ++j) {
        c += static_cast<BN_ULLONG>(m) * P[j] + t[j];
        t[j - 1] = low(c);
        c = high(c);
      }
      c += t[N];
      t[N - 1] = low(c);
      t[N] = t[N + 1] + high(c);
    }
    final_subtraction(r, t);
  }

  // The square in full (each cross product once, doubled), then the
  // Montgomery reduction of its 2N words: the same value as mul(a, a).
  static void sqr(BN_ULONG* r, const BN_ULONG* a, BN_ULONG* t) {
#pragma GCC unroll 32
    for (int j = 0; j < 2 * N; ++j) t[j] = 0;
#pragma GCC unroll 16
    for (int i = 0; i < N - 1; ++i) {
      BN_ULLONG c = 0;
#pragma GCC unroll 16
      for (int j = i + 1; j < N; ++j) {
        c += static_cast<BN_ULLONG>(a[i]) * a[j] + t[i + j];
        t[i + j] = low(c);
        c = high(c);
      }
      t[i + N] = low(c);
    }
    BN_ULONG out = 0;
#pragma GCC unroll 32
    for (int j = 0; j < 2 * N; ++j) {
      const BN_ULONG doubled = (t[j] << 1) | out;
      out = t[j] >> 31;
      t[j] = doubled;
    }
    BN_ULLONG c = 0;
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) {
      c += static_cast<BN_ULLONG>(a[i]) * a[i] + t[2 * i];
      t[2 * i] = low(c);
      c = static_cast<BN_ULLONG>(high(c)) + t[2 * i + 1];
      t[2 * i + 1] = low(c);
      c = high(c);
    }
    // Clear a low word per round; top carries into the next round's word.
    BN_ULONG top = 0;
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) {
      const BN_ULONG m = t[i] * n0;
      c = high(static_cast<BN_ULLONG>(m) * P[0] + t[i]);
#pragma GCC unroll 16
      for (int j = 1; j < N; ++j) {
        c += static_cast<BN_ULLONG>(m) * P[j] + t[i + j];
        t[i + j] = low(c);
        c = high(c);
      }
      c += static_cast<BN_ULLONG>(t[i + N]) + top;
      t[i + N] = low(c);
      top = high(c);
    }
    t[2 * N] = top;
    final_subtraction(r, t + N);
  }

  static void add(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, BN_ULONG* t) {
    BN_ULLONG c = 0;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
      c += static_cast<BN_ULLONG>(a[j]) + b[j];
      t[j] = low(c);
      c = high(c);
    }
    t[N] = low(c);
    final_subtraction(r, t);
  }

  // The difference, with p added back under the borrow; twice, as the
  // general form does, so that the results agree for any operands.
  static void sub(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) {
    BN_ULONG borrow = 0;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
      const BN_ULLONG d = static_cast<BN_ULLONG>(a[j]) - b[j] - borrow;
      r[j] = low(d);
      borrow = high(d) & 1;
    }
#pragma GCC unroll 16
    for (int pass = 0; pass < 2; ++pass) {
      const BN_ULONG mask = 0 - borrow;
      BN_ULLONG c = 0;
#pragma GCC unroll 16
      for (int j = 0; j < N; ++j) {
        c += static_cast<BN_ULLONG>(r[j]) + (P[j] & mask);
        r[j] = low(c);
        c = high(c);
      }
      borrow -= low(c);
    }
  }
  // y = a^(p-2) mod p for a below R, in and out of Montgomery form by
  // products with rr = R^2 mod p and 1. The exponent is public: every a
  // takes the same squares and products.
  static void inverse(BN_ULONG* y, const BN_ULONG* a, const BN_ULONG* rr, BN_ULONG* x,
                      BN_ULONG* one, BN_ULONG* t) {
    for (int j = 0; j < N; ++j) one[j] = j == 0 ? 1 : 0;
    mul(x, a, rr, t);
    mul(y, one, rr, t);
    for (int bit = 32 * N - 1; bit >= 0; --bit) {
      const int w = bit / 32;
      const BN_ULONG e = w == 0 ? P[0] - 2 : P[w];
      sqr(y, y, t);
      if ((e >> (bit % 32)) & 1) mul(y, y, x, t);
    }
    mul(y, y, one, t);
  }
};

using p256 = fixed_field<8, p256_words>;
using p384 = fixed_field<12, p384_words>;

bool same_words(const BIGNUM* p, const BN_ULONG* words, int n) {
  if (p->neg || p->top != n) return false;
  for (int i = 0; i < n; ++i) {
    if (p->d[i] != words[i]) return false;
  }
  return true;
}

}  // namespace

int ec_fixed_prime_of(const BIGNUM* p) {
  if (same_words(p, p256_words, 8)) return EC_FIXED_P256;
  if (same_words(p, p384_words, 12)) return EC_FIXED_P384;
  return EC_FIXED_NONE;
}

void ec_fixed_mul(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                  ec_fixed_work& work) {
  if (prime == EC_FIXED_P256) p256::mul(r, a, b, work.t);
  if (prime == EC_FIXED_P384) p384::mul(r, a, b, work.t);
}

void ec_fixed_sqr(int prime, BN_ULONG* r, const BN_ULONG* a, ec_fixed_work& work) {
  if (prime == EC_FIXED_P256) p256::sqr(r, a, work.t);
  if (prime == EC_FIXED_P384) p384::sqr(r, a, work.t);
}

void ec_fixed_add(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                  ec_fixed_work& work) {
  if (prime == EC_FIXED_P256) p256::add(r, a, b, work.t);
  if (prime == EC_FIXED_P384) p384::add(r, a, b, work.t);
}

void ec_fixed_sub(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) {
  if (prime == EC_FIXED_P256) p256::sub(r, a, b);
  if (prime == EC_FIXED_P384) p384::sub(r, a, b);
}

int ec_fixed_bn_mul(int prime, BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  const int n = ec_fixed_words(prime);
  if (bn_wexpand(r, n) == nullptr) return 0;
  // Operands of the full width are read in place (the kernel writes r
  // last); shorter ones are copied out at the width. The word counts are
  // public.
  struct {
    BN_ULONG a[EC_FIXED_MAX_WORDS];
    BN_ULONG b[EC_FIXED_MAX_WORDS];
    ec_fixed_work work;
  } s;
  const BN_ULONG* x = a->d;
  const BN_ULONG* y = b->d;
  const bool copied = a->top != n || b->top != n;
  if (copied) {
    for (int i = 0; i < n; ++i) {
      s.a[i] = i < a->top ? a->d[i] : 0;
      s.b[i] = i < b->top ? b->d[i] : 0;
    }
    x = s.a;
    y = s.b;
  }
  if (a == b) {
    ec_fixed_sqr(prime, r->d, x, s.work);
  } else {
    ec_fixed_mul(prime, r->d, x, y, s.work);
  }
  // The words of the scratch that the product or square used.
  const int used = a == b ? 2 * n + 1 : n + 2;
  TOLVANE_cleanse(s.work.t, sizeof(BN_ULONG) * static_cast<size_t>(used));
  if (copied) TOLVANE_cleanse(&s, sizeof(s.a) + sizeof(s.b));
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

int ec_fixed_bn_inv(int prime, BIGNUM* r, const BIGNUM* a, const BIGNUM* rr) {
  const int n = ec_fixed_words(prime);
  if (bn_wexpand(r, n) == nullptr) return 0;
  struct {
    BN_ULONG a[EC_FIXED_MAX_WORDS];
    BN_ULONG rr[EC_FIXED_MAX_WORDS];
    BN_ULONG x[EC_FIXED_MAX_WORDS];
    BN_ULONG one[EC_FIXED_MAX_WORDS];
    ec_fixed_work work;
  } s;
  for (int i = 0; i < n; ++i) {
    s.a[i] = i < a->top ? a->d[i] : 0;
    s.rr[i] = i < rr->top ? rr->d[i] : 0;
  }
  if (prime == EC_FIXED_P256) p256::inverse(r->d, s.a, s.rr, s.x, s.one, s.work.t);
  if (prime == EC_FIXED_P384) p384::inverse(r->d, s.a, s.rr, s.x, s.one, s.work.t);
  TOLVANE_cleanse(&s, sizeof(s));
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}
