// Tables of the vector-permutation AES: SubBytes computed in the tower
// field GF(16)[t]/(t^2 + t + c) with 16-entry lookups only, each of which
// is one vector permute over 16 bytes at once, so that no memory access
// depends on the data.
//
// A byte x is mapped linearly to its tower form h*t + l (nibbles h, l).
// With D = c*h^2 + h*l + l^2 its inverse is (h/D)*t + (h+l)/D, and both
// parts reduce to inversions of sums of inversions:
//   h/D     = 1/( 1/(1/l + 1/(h+l)) + c*h )
//   (h+l)/D = 1/( c/(1/h + 1/l) + c*h + l )
// The inverse of 0 is "infinity", coded as the bit 0x10: a permute over
// the table and a zero vector turns any index with that bit into 0, which
// is 1/infinity, so the zero cases need no branch. The linear parts (the
// tower form, c*h, c*h + l) come from two lookups of x's nibbles each, and
// the result's two nibbles go back, through the affine map of the S-box,
// by one lookup each.
#pragma once

#include <array>
#include <cstdint>

#include "crypto/aes/aes_tables.h"

namespace vpaes {

using nibble_table = std::array<std::uint8_t, 16>;

namespace detail {

// GF(16) = GF(2)[z]/(z^4 + z + 1).
constexpr std::uint8_t gf16_mul(std::uint8_t a, std::uint8_t b) {
  unsigned r = 0;
  for (int i = 0; i < 4; ++i) {
    if (b >> i & 1) r ^= unsigned{a} << i;
  }
  for (int i = 7; i >= 4; --i) {
    if (r >> i & 1) r ^= 0x13u << (i - 4);
  }
  return static_cast<std::uint8_t>(r);
}

constexpr std::uint8_t gf16_inverse(std::uint8_t a) {
  for (std::uint8_t b = 1; b < 16; ++b) {
    if (gf16_mul(a, b) == 1) return b;
  }
  return 0;
}

// The first c for which t^2 + t + c has no root in GF(16).
constexpr std::uint8_t tower_constant() {
  for (std::uint8_t c = 1; c < 16; ++c) {
    bool root = false;
    for (std::uint8_t x = 0; x < 16; ++x) root |= (gf16_mul(x, x) ^ x ^ c) == 0;
    if (!root) return c;
  }
  return 0;
}

inline constexpr std::uint8_t c = tower_constant();

// Tower elements as bytes h << 4 | l.
constexpr std::uint8_t tower_mul(std::uint8_t x, std::uint8_t y) {
  const std::uint8_t h1 = x >> 4, l1 = x & 15, h2 = y >> 4, l2 = y & 15;
  const std::uint8_t hh = gf16_mul(h1, h2);
  return static_cast<std::uint8_t>((hh ^ gf16_mul(h1, l2) ^ gf16_mul(l1, h2)) << 4 |
                                   (gf16_mul(hh, c) ^ gf16_mul(l1, l2)));
}

constexpr std::uint8_t tower_pow(std::uint8_t g, int e) {
  std::uint8_t r = 1;
  for (int i = 0; i < e; ++i) r = tower_mul(r, g);
  return r;
}

// The images of the powers of x of the AES field: a root of
// x^8 + x^4 + x^3 + x + 1 in the tower field.
constexpr std::array<std::uint8_t, 8> tower_basis() {
  for (unsigned g = 2; g < 256; ++g) {
    const auto v = static_cast<std::uint8_t>(g);
    if ((tower_pow(v, 8) ^ tower_pow(v, 4) ^ tower_pow(v, 3) ^ v ^ 1) == 0) {
      std::array<std::uint8_t, 8> basis{};
      for (int e = 0; e < 8; ++e) basis[e] = tower_pow(v, e);
      return basis;
    }
  }
  return {};
}

inline constexpr std::array<std::uint8_t, 8> basis = tower_basis();

constexpr std::uint8_t to_tower(std::uint8_t x) {
  std::uint8_t r = 0;
  for (int e = 0; e < 8; ++e) {
    if (x >> e & 1) r ^= basis[e];
  }
  return r;
}

constexpr std::uint8_t from_tower(std::uint8_t t) {
  for (unsigned x = 0; x < 256; ++x) {
    if (to_tower(static_cast<std::uint8_t>(x)) == t) return static_cast<std::uint8_t>(x);
  }
  return 0;
}

// The linear part of the S-box's affine map, and its inverse.
constexpr std::uint8_t rotl8(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>(x << n | x >> (8 - n));
}

constexpr std::uint8_t forward_linear(std::uint8_t b) {
  return b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4);
}
constexpr std::uint8_t inverse_linear(std::uint8_t b) {
  return rotl8(b, 1) ^ rotl8(b, 3) ^ rotl8(b, 6);
}

// The values the S-box's lookups start from, as functions of the tower form.
struct tower_inputs {
  std::uint8_t h, l, ch, ch_l;
};
constexpr tower_inputs inputs_of(std::uint8_t tower) {
  const std::uint8_t h = tower >> 4, l = tower & 15, ch = gf16_mul(c, h);
  return {h, l, ch, static_cast<std::uint8_t>(ch ^ l)};
}

// Low- and high-nibble tables of a function that is affine in the input
// byte: f(x) = lo[x & 15] ^ hi[x >> 4], the constant in lo.
template <class F>
constexpr std::array<nibble_table, 2> split(F f) {
  std::array<nibble_table, 2> t{};
  for (unsigned n = 0; n < 16; ++n) {
    t[0][n] = f(static_cast<std::uint8_t>(n));
    t[1][n] = static_cast<std::uint8_t>(f(static_cast<std::uint8_t>(n << 4)) ^ f(0));
  }
  return t;
}

}  // namespace detail

// The input side of one direction: four functions of the byte, each as a
// low-nibble and a high-nibble table, and the output side: the byte from
// the two result nibbles, out = first[A] ^ second[B].
struct sbox_tables {
  std::array<nibble_table, 2> h, l, ch, ch_l;
  nibble_table first, second;
};

template <class ToTower, class FromInverse>
constexpr sbox_tables make_sbox_tables(ToTower to_tower, FromInverse from_inverse) {
  sbox_tables t{};
  t.h = detail::split([&](std::uint8_t x) { return detail::inputs_of(to_tower(x)).h; });
  t.l = detail::split([&](std::uint8_t x) { return detail::inputs_of(to_tower(x)).l; });
  t.ch = detail::split([&](std::uint8_t x) { return detail::inputs_of(to_tower(x)).ch; });
  t.ch_l = detail::split([&](std::uint8_t x) { return detail::inputs_of(to_tower(x)).ch_l; });
  for (unsigned n = 0; n < 16; ++n) {
    t.first[n] = from_inverse(detail::from_tower(static_cast<std::uint8_t>(n << 4)), true);
    t.second[n] = from_inverse(detail::from_tower(static_cast<std::uint8_t>(n)), false);
  }
  return t;
}

// Encryption: tower form of x; the result through the affine map, whose
// constant 0x63 sits in the first table.
inline constexpr sbox_tables encrypt_tables = make_sbox_tables(
    [](std::uint8_t x) { return detail::to_tower(x); },
    [](std::uint8_t inverse_part, bool first) {
      return static_cast<std::uint8_t>(detail::forward_linear(inverse_part) ^ (first ? 0x63 : 0));
    });

// Decryption: the inverse affine map first, then the plain inverse.
inline constexpr sbox_tables decrypt_tables = make_sbox_tables(
    [](std::uint8_t y) {
      return detail::to_tower(detail::inverse_linear(static_cast<std::uint8_t>(y ^ 0x63)));
    },
    [](std::uint8_t inverse_part, bool) { return inverse_part; });

// 1/x with 1/0 = infinity (0x10), and c/x likewise.
inline constexpr nibble_table inverse = [] {
  nibble_table t{};
  t[0] = 0x10;
  for (std::uint8_t x = 1; x < 16; ++x) t[x] = detail::gf16_inverse(x);
  return t;
}();

inline constexpr nibble_table c_over = [] {
  nibble_table t{};
  t[0] = 0x10;
  for (std::uint8_t x = 1; x < 16; ++x) t[x] = detail::gf16_mul(detail::c, detail::gf16_inverse(x));
  return t;
}();

// A lookup as the vector permute does it: an index with the bit 0x10 gives 0.
constexpr std::uint8_t lookup(const nibble_table& t, std::uint8_t index) {
  return index & 0x10 ? 0 : t[index & 15];
}

constexpr std::uint8_t lookup2(const std::array<nibble_table, 2>& t, std::uint8_t x) {
  return t[0][x & 15] ^ t[1][x >> 4];
}

// SubBytes of one byte exactly as the vector code computes it.
constexpr std::uint8_t substitute(const sbox_tables& t, std::uint8_t x) {
  const std::uint8_t h = lookup2(t.h, x), l = lookup2(t.l, x);
  const std::uint8_t inv_h = lookup(inverse, h), inv_l = lookup(inverse, l);
  const std::uint8_t inv_m = lookup(inverse, h ^ l);
  const std::uint8_t a = lookup(inverse, lookup(inverse, inv_l ^ inv_m) ^ lookup2(t.ch, x));
  const std::uint8_t b = lookup(inverse, lookup(c_over, inv_h ^ inv_l) ^ lookup2(t.ch_l, x));
  return t.first[a] ^ t.second[b];
}

constexpr bool reproduces(const sbox_tables& t, const std::array<std::uint8_t, 256>& box) {
  for (unsigned x = 0; x < 256; ++x) {
    if (substitute(t, static_cast<std::uint8_t>(x)) != box[x]) return false;
  }
  return true;
}

static_assert(reproduces(encrypt_tables, aes::sbox));
static_assert(reproduces(decrypt_tables, aes::inv_sbox));

}  // namespace vpaes
