// GF(2^255 - 19) in ten signed limbs of alternately 26 and 25 bits, sized
// for 32-bit words with a 32x32->64 multiply. Carries are centred so that
// limbs stay small and signed; nothing branches on or indexes by a value.
#include "crypto/ec/curve25519.h"

#include <type_traits>
#include <utility>

#include "tolvane/crypto.h"

namespace {

using limbs64 = std::int64_t[10];

constexpr int limb_width(int i) { return (i & 1) != 0 ? 25 : 26; }

// Rounds limb I to the nearest multiple of its radix and moves the carry
// up; the carry out of limb 9 is worth 19 in limb 0 since 2^255 = 19. The
// limb index is a template argument so that every chain is straight-line.
template <int I>
[[gnu::always_inline]] inline void carry_centred(limbs64 h) {
  constexpr int w = limb_width(I);
  const std::int64_t c = (h[I] + (std::int64_t{1} << (w - 1))) >> w;
  if constexpr (I == 9) {
    h[0] += c * 19;
  } else {
    h[I + 1] += c;
  }
  // What stays fits in w bits, so its low word is all of it: a 32-bit
  // target subtracts one word instead of two.
  h[I] = static_cast<std::int32_t>(static_cast<std::uint32_t>(h[I]) -
                                   (static_cast<std::uint32_t>(c) << w));
}

template <int... I>
[[gnu::always_inline]] inline void carry_chain(limbs64 h) {
  (carry_centred<I>(h), ...);
}

[[gnu::always_inline]] inline void narrow(elem25519* out, const limbs64 h) {
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) out->v[i] = static_cast<std::int32_t>(h[i]);
}

// The order of a load or a multiplication by a small constant.
[[gnu::always_inline]] inline void carry_load_order(limbs64 h) {
  carry_chain<9, 1, 3, 5, 7, 0, 2, 4, 6, 8>(h);
}

// Two chains, from limb 0 and from limb 4, advance in step.
[[gnu::always_inline]] inline void carry_product_order(limbs64 h) {
  carry_chain<0, 4, 1, 5, 2, 6, 3, 7, 4, 8, 9, 0>(h);
}

std::int64_t load3(const std::uint8_t* s) {
  return std::int64_t{s[0]} | std::int64_t{s[1]} << 8 | std::int64_t{s[2]} << 16;
}

std::int64_t load4(const std::uint8_t* s) { return load3(s) | std::int64_t{s[3]} << 24; }

const std::uint8_t zero_bytes[32] = {};

// The factors of the products at the width of a machine word: a 32-bit
// target multiplies 32-bit limbs into 64 bits; a 64-bit target keeps them
// sign-extended so that each product takes its operand straight from memory.
using factor = std::conditional_t<sizeof(void*) >= 8, std::int64_t, std::int32_t>;

// Limb K of the product sums of f*g before carrying: the wrap past limb 9
// is worth 19, and two odd limbs together carry twice the weight of their
// sum limb. One column at a time keeps a single 64-bit sum live, which a
// 32-bit target holds in two registers beside the factors.
template <int K>
[[gnu::always_inline]] inline std::int64_t product_column(const factor* f, const factor* f2,
                                                          const factor* g, const factor* g19) {
  std::int64_t sum = 0;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    const int j = (K - i + 10) % 10;
    const factor fi = (i & 1) != 0 && (j & 1) != 0 ? f2[i] : f[i];
    const factor gj = i + j >= 10 ? g19[j] : g[j];
    sum += std::int64_t{fi} * gj;
  }
  return sum;
}

template <int... K>
[[gnu::always_inline]] inline void product_columns(limbs64 h, const elem25519* f,
                                                   const elem25519* g,
                                                   std::integer_sequence<int, K...>) {
  factor f1[10], f2[10], g1[10], g19[10];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    f1[i] = f->v[i];
    f2[i] = 2 * f1[i];
    g1[i] = g->v[i];
    g19[i] = 19 * g1[i];
  }
  ((h[K] = product_column<K>(f1, f2, g1, g19)), ...);
}

[[gnu::always_inline]] inline void product_sums(limbs64 h, const elem25519* f, const elem25519* g) {
  product_columns(h, f, g, std::make_integer_sequence<int, 10>{});
}

// Limb K of f^2 from the products with i <= j, cross products counted
// twice; identical to product_column<K>(f, f). Each factor 2 (cross
// product, odd pair) goes on f_i, 19 on f_j.
template <int K>
[[gnu::always_inline]] inline std::int64_t square_column(const factor* f, const factor* f2,
                                                         const factor* f4, const factor* f19) {
  std::int64_t sum = 0;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    const int j = (K - i + 10) % 10;
    if (j < i) continue;
    const bool both_odd = (i & 1) != 0 && (j & 1) != 0;
    const int twos = (i != j ? 1 : 0) + (both_odd ? 1 : 0);
    const factor fi = twos == 0 ? f[i] : twos == 1 ? f2[i] : f4[i];
    const factor fj = i + j >= 10 ? f19[j] : f[j];
    sum += std::int64_t{fi} * fj;
  }
  return sum;
}

template <int... K>
[[gnu::always_inline]] inline void square_columns(limbs64 h, const elem25519* f,
                                                  std::integer_sequence<int, K...>) {
  factor f1[10], f2[10], f4[10], f19[10];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    f1[i] = f->v[i];
    f2[i] = 2 * f1[i];
    f4[i] = 4 * f1[i];
    f19[i] = 19 * f1[i];
  }
  ((h[K] = square_column<K>(f1, f2, f4, f19)), ...);
}

[[gnu::always_inline]] inline void square_sums(limbs64 h, const elem25519* f) {
  square_columns(h, f, std::make_integer_sequence<int, 10>{});
}

}  // namespace

const elem25519 elem25519_d = {
    {-10913610, 13857413, -15372611, 6949391, 114729, -8787816, -6275908, -3247719, -18696448, -12055116}};
const elem25519 elem25519_2d = {
    {-21827239, -5839606, -30745221, 13898782, 229458, 15978800, -12551817, -6495438, 29715968, 9444199}};
const elem25519 elem25519_sqrtm1 = {
    {-32595792, -7943725, 9377950, 3500415, 12389472, -272473, -25146209, -2005654, 326686, 11406482}};

void elem25519_load(elem25519* h, const std::uint8_t s[32]) {
  limbs64 t = {load4(s),           load3(s + 4) << 6,  load3(s + 7) << 5,  load3(s + 10) << 3,
               load3(s + 13) << 2, load4(s + 16),      load3(s + 20) << 7, load3(s + 23) << 5,
               load3(s + 26) << 4, (load3(s + 29) & 0x7FFFFF) << 2};
  carry_load_order(t);
  narrow(h, t);
}

void elem25519_store(std::uint8_t s[32], const elem25519* f) {
  std::int32_t h[10];
  for (int i = 0; i < 10; ++i) h[i] = f->v[i];
  // q is the multiple of p to take away: -1, 0 or 1 for a tight input.
  std::int32_t q = (19 * h[9] + (std::int32_t{1} << 24)) >> 25;
  for (int i = 0; i < 10; ++i) q = (h[i] + q) >> limb_width(i);
  h[0] += 19 * q;
  for (int i = 0; i < 9; ++i) {
    const std::int32_t c = h[i] >> limb_width(i);
    h[i + 1] += c;
    h[i] -= c * (std::int32_t{1} << limb_width(i));
  }
  h[9] &= (std::int32_t{1} << 25) - 1;
  // Concatenate the limbs, limb 0 lowest, into 256 bits.
  std::uint64_t acc = 0;
  int bits = 0, out = 0;
  for (int i = 0; i < 10; ++i) {
    acc |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(h[i])) << bits;
    bits += limb_width(i);
    while (bits >= 8) {
      s[out++] = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  s[out] = static_cast<std::uint8_t>(acc);
}

void elem25519_mul(elem25519* h, const elem25519* f, const elem25519* g) {
  limbs64 t;
  product_sums(t, f, g);
  carry_product_order(t);
  narrow(h, t);
}

void elem25519_square(elem25519* h, const elem25519* f) {
  limbs64 t;
  square_sums(t, f);
  carry_product_order(t);
  narrow(h, t);
}

void elem25519_square_double(elem25519* h, const elem25519* f) {
  limbs64 t;
  square_sums(t, f);
  for (int i = 0; i < 10; ++i) t[i] += t[i];
  carry_product_order(t);
  narrow(h, t);
}

void elem25519_mul_a24(elem25519* h, const elem25519* f) {
  limbs64 t;
  for (int i = 0; i < 10; ++i) t[i] = std::int64_t{f->v[i]} * 121666;
  carry_load_order(t);
  narrow(h, t);
}

namespace {

void square_times(elem25519* h, const elem25519* f, int n) {
  elem25519_square(h, f);
  for (int i = 1; i < n; ++i) elem25519_square(h, h);
}

// z^(2^250 - 1) into t1 and z^11 into t0: the chain shared by the
// inversion and the (p - 5)/8 power.
void pow_2_250_minus_1(elem25519* t1, elem25519* t0, const elem25519* z) {
  elem25519 t2, t3;
  elem25519_square(t0, z);
  square_times(t1, t0, 2);
  elem25519_mul(t1, z, t1);
  elem25519_mul(t0, t0, t1);
  elem25519_square(&t2, t0);
  elem25519_mul(t1, t1, &t2);
  square_times(&t2, t1, 5);
  elem25519_mul(t1, &t2, t1);
  square_times(&t2, t1, 10);
  elem25519_mul(&t2, &t2, t1);
  square_times(&t3, &t2, 20);
  elem25519_mul(&t2, &t3, &t2);
  square_times(&t2, &t2, 10);
  elem25519_mul(t1, &t2, t1);
  square_times(&t2, t1, 50);
  elem25519_mul(&t2, &t2, t1);
  square_times(&t3, &t2, 100);
  elem25519_mul(&t2, &t3, &t2);
  square_times(&t2, &t2, 50);
  elem25519_mul(t1, &t2, t1);
}

}  // namespace

void elem25519_invert(elem25519* out, const elem25519* z) {
  elem25519 t0, t1;
  pow_2_250_minus_1(&t1, &t0, z);
  square_times(&t1, &t1, 5);
  elem25519_mul(out, &t1, &t0);
}

void elem25519_pow_p58(elem25519* out, const elem25519* z) {
  elem25519 t0, t1;
  pow_2_250_minus_1(&t1, &t0, z);
  square_times(&t1, &t1, 2);
  elem25519_mul(out, &t1, z);
}

void elem25519_cmov(elem25519* f, const elem25519* g, unsigned int b) {
  const std::int32_t mask = -static_cast<std::int32_t>(b);
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) f->v[i] ^= mask & (f->v[i] ^ g->v[i]);
}

int elem25519_is_negative(const elem25519* f) {
  std::uint8_t s[32];
  elem25519_store(s, f);
  return s[0] & 1;
}

int elem25519_is_nonzero(const elem25519* f) {
  std::uint8_t s[32];
  elem25519_store(s, f);
  return CRYPTO_memcmp(s, zero_bytes, sizeof s);
}
