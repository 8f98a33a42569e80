// The fixed-width field arithmetic of P-256 and P-384: product-scanning
// Montgomery products with the prime as a constant. Both primes are -1
// plus a few signed powers of 2^32, so the reduction adds and subtracts
// words instead of forming products; the final corrections are masked.
// The loops are unrolled whole, so the accumulator stays in registers.
#pragma once

#include <array>

#include "crypto/bn/bn_ct.h"
#include "crypto/ec/ecp_fixed.h"

namespace ec_fixed_field {

// Little-endian 32-bit words.
inline constexpr BN_ULONG p256_words[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0,
                                           0,          0,          1,          0xFFFFFFFF};
inline constexpr BN_ULONG p384_words[12] = {0xFFFFFFFF, 0,          0,          0xFFFFFFFF,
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

// A power ±2^(32·offset) of a prime's form.
struct reduction_term {
  int offset;
  int sign;
};
inline constexpr reduction_term p256_terms[] = {{3, 1}, {6, 1}, {7, -1}, {8, 1}};
inline constexpr reduction_term p384_terms[] = {{1, 1}, {3, -1}, {4, -1}, {12, 1}};

// Whether -1 plus the terms is the prime of those words.
template <int N, int K>
constexpr bool form_matches(const BN_ULONG (&p)[N], const reduction_term (&terms)[K]) {
  long long w[N + 1] = {-1};
  for (const reduction_term& term : terms) w[term.offset] += term.sign;
  long long carry = 0;
  for (int j = 0; j < N; ++j) {
    const long long v = w[j] + carry;
    const BN_ULONG word = static_cast<BN_ULONG>(v);
    if (word != p[j]) return false;
    carry = (v - word) >> 32;
  }
  return w[N] + carry == 0;
}
static_assert(form_matches(p256_words, p256_terms));
static_assert(form_matches(p384_words, p384_terms));

#ifdef QZ_PPC_ASM
// A column's sum as three words in two's complement, c2 the top: each
// product takes one multiply pair and one carry chain: five instructions
// and three live words, against the portable form's six and four.
struct carry_chain_column {
  BN_ULONG c0 = 0;
  BN_ULONG c1 = 0;
  BN_ULONG c2 = 0;

  void add(BN_ULONG a, BN_ULONG b) {
    BN_ULONG lo, hi;
    __asm__(
        "mullw %0,%5,%6\n\tmulhwu %1,%5,%6\n\taddc %2,%2,%0\n\tadde %3,%3,%1\n\taddze "
        "%4,%4"
        : "=&r"(lo), "=&r"(hi), "+r"(c0), "+r"(c1), "+r"(c2)
        : "r"(a), "r"(b)
        : "xer");
  }
  void add_word(BN_ULONG w) {
    __asm__("addc %0,%0,%3\n\taddze %1,%1\n\taddze %2,%2"
            : "+r"(c0), "+r"(c1), "+r"(c2)
            : "r"(w)
            : "xer");
  }
  void sub_word(BN_ULONG w) {
    __asm__("subfc %0,%3,%0\n\taddme %1,%1\n\taddme %2,%2"
            : "+r"(c0), "+r"(c1), "+r"(c2)
            : "r"(w)
            : "xer");
  }
  // The column set to the product a·b.
  void start(BN_ULONG a, BN_ULONG b) {
    const BN_ULLONG p = static_cast<BN_ULLONG>(a) * b;
    c0 = low(p);
    c1 = high(p);
    c2 = 0;
  }
  void add_twice(const carry_chain_column& other) {
    for (int i = 0; i < 2; ++i) {
      __asm__("addc %0,%0,%3\n\tadde %1,%1,%4\n\tadde %2,%2,%5"
              : "+r"(c0), "+r"(c1), "+r"(c2)
              : "r"(other.c0), "r"(other.c1), "r"(other.c2)
              : "xer");
    }
  }
  BN_ULONG word() const { return c0; }
  // The low word; the rest carries into the next column.
  BN_ULONG next() {
    const BN_ULONG out = c0;
    c0 = c1;
    c1 = c2;
    c2 = static_cast<BN_ULONG>(static_cast<int>(c2) >> 31);
    return out;
  }
};
#endif

// A column's sum lo + hi·2^32, lo signed as the reduction subtracts words
// from it. A column holds at most N products and a few words, far from
// either half's bounds.
struct signed_column {
  long long lo = 0;
  long long hi = 0;

  void add(BN_ULONG a, BN_ULONG b) {
    const BN_ULLONG p = static_cast<BN_ULLONG>(a) * b;
    lo += low(p);
    hi += high(p);
  }
  void start(BN_ULONG a, BN_ULONG b) {
    const BN_ULLONG p = static_cast<BN_ULLONG>(a) * b;
    lo = low(p);
    hi = high(p);
  }
  void add_word(BN_ULONG w) { lo += w; }
  void sub_word(BN_ULONG w) { lo -= w; }
  void add_twice(const signed_column& other) {
    lo += 2 * other.lo;
    hi += 2 * other.hi;
  }
  BN_ULONG word() const { return static_cast<BN_ULONG>(lo); }
  // The low word; the rest carries into the next column.
  BN_ULONG next() {
    const BN_ULONG out = word();
    lo = (lo >> 32) + hi;
    hi = 0;
    return out;
  }
};

// The column of the products and squares: the carry chain where there is
// one.
#ifdef QZ_PPC_ASM
using product_column = carry_chain_column;
#else
using product_column = signed_column;
#endif

// y = x^e for a public exponent e of N words, all in Montgomery form (one
// is R mod the modulus), by 4-bit windows from the top; table takes x^0 ..
// x^15 for the caller to wipe. Every x takes the same squares and
// products. y may be one.
template <int N, class Mul, class Sqr>
void window_power(BN_ULONG* y, const BN_ULONG* x, const BN_ULONG* one, const BN_ULONG* e,
                  BN_ULONG (*table)[EC_FIXED_MAX_WORDS], Mul mul, Sqr sqr) {
  for (int j = 0; j < N; ++j) {
    table[0][j] = one[j];
    table[1][j] = x[j];
  }
  for (int i = 2; i < 16; ++i) mul(table[i], table[i - 1], x);
  for (int j = 0; j < N; ++j) y[j] = table[e[N - 1] >> 28][j];
  for (int d = 8 * N - 2; d >= 0; --d) {
    const BN_ULONG w = (e[d / 8] >> (4 * (d % 8))) & 15;
    for (int i = 0; i < 4; ++i) sqr(y, y);
    if (w != 0) mul(y, y, table[w]);
  }
}

template <int N, const BN_ULONG (&P)[N], int K, const reduction_term (&Terms)[K]>
struct fixed_field {
  static_assert(neg_inverse(P[0]) == 1, "the reduction takes m as the column's low word");

  // -3 in Montgomery form, 4p - 3R: the low words of 4p.
  static constexpr std::array<BN_ULONG, N> minus_three = [] {
    std::array<BN_ULONG, N> w{};
    for (int j = 0; j < N; ++j) w[j] = (P[j] << 2) | (j == 0 ? 0 : P[j - 1] >> 30);
    return w;
  }();
  static constexpr std::array<BN_ULONG, N> zero{};

  // Adds the multiples of p that the columns below k chose (m[j] for
  // j < k) into column k.
  template <class Column>
  static void take_reduction(Column& col, const BN_ULONG* m, int k) {
#pragma GCC unroll 8
    for (const reduction_term& term : Terms) {
      const int j = k - term.offset;
      if (j < 0 || j >= N) continue;
      if (term.sign > 0) {
        col.add_word(m[j]);
      } else {
        col.sub_word(m[j]);
      }
    }
  }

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

  // Ends column k: its reduction terms in, its low word out (a multiple
  // of p chosen below N, a result word from N on).
  [[gnu::always_inline]] static void close_column(product_column& col, BN_ULONG* m, BN_ULONG* t,
                                                  int k) {
    take_reduction(col, m, k);
    if (k < N) {
      m[k] = col.next();
    } else {
      t[k - N] = col.next();
    }
  }

  [[gnu::always_inline]] static void finish(BN_ULONG* r, BN_ULONG* t, product_column& col) {
    t[N] = col.word();
    final_subtraction(r, t);
  }

  // The Montgomery product column by column: column k sums the products
  // a[i]·b[k-i] and the reduction's words. As p = -1 + sum of ±2^(32·off),
  // clearing the low word of column k < N takes m = that word, whose
  // multiple of p adds ±m to the columns k + off: no product. The columns
  // from N on are the result's words.
  static void mul(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, BN_ULONG* t) {
    BN_ULONG* m = t + N + 1;
    product_column col;
#pragma GCC unroll 32
    for (int k = 0; k < 2 * N; ++k) {
#pragma GCC unroll 16
      for (int i = k < N ? 0 : k - N + 1; i <= (k < N ? k : N - 1); ++i) col.add(a[i], b[k - i]);
      close_column(col, m, t, k);
    }
    finish(r, t, col);
  }

  // As mul(a, a), each cross product once and doubled.
  static void sqr(BN_ULONG* r, const BN_ULONG* a, BN_ULONG* t) {
    BN_ULONG* m = t + N + 1;
    product_column col;
#pragma GCC unroll 32
    for (int k = 0; k < 2 * N; ++k) {
      const int first = k < N ? 0 : k - N + 1;
      if (2 * first < k) {
        product_column cross;
        cross.start(a[first], a[k - first]);
#pragma GCC unroll 16
        for (int i = first + 1; 2 * i < k; ++i) cross.add(a[i], a[k - i]);
        col.add_twice(cross);
      }
      if (k % 2 == 0) col.add(a[k / 2], a[k / 2]);
      close_column(col, m, t, k);
    }
    finish(r, t, col);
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

  // r = -3·a mod p (r not a): the product by the coefficient a = -3 as
  // sums, the same words as mul(r, minus_three, a) for a below p.
  static void times_minus_three(BN_ULONG* r, const BN_ULONG* a, BN_ULONG* t) {
    add(r, a, a, t);
    add(r, r, a, t);
    sub(r, zero.data(), r);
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
  // products with rr = R^2 mod p and 1; table takes the powers for the
  // caller to wipe.
  static void inverse(BN_ULONG* y, const BN_ULONG* a, const BN_ULONG* rr, BN_ULONG* x,
                      BN_ULONG* one, BN_ULONG (*table)[EC_FIXED_MAX_WORDS], BN_ULONG* t) {
    for (int j = 0; j < N; ++j) one[j] = j == 0 ? 1 : 0;
    mul(x, a, rr, t);
    mul(y, one, rr, t);
    BN_ULONG e[N];
    for (int j = 0; j < N; ++j) e[j] = P[j];
    e[0] -= 2;  // the low word of both primes is all ones
    window_power<N>(
        y, x, y, e, table,
        [t](BN_ULONG* r, const BN_ULONG* u, const BN_ULONG* v) { mul(r, u, v, t); },
        [t](BN_ULONG* r, const BN_ULONG* u) { sqr(r, u, t); });
    mul(y, y, one, t);
  }
};

using p256 = fixed_field<8, p256_words, 4, p256_terms>;
using p384 = fixed_field<12, p384_words, 4, p384_terms>;

}  // namespace ec_fixed_field
