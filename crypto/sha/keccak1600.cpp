#include "crypto/sha/keccak1600.h"

#include <bit>
#include <cstring>
#include <utility>

#include "crypto/byte_order.h"

namespace {

constexpr std::uint64_t round_constants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000,
    0x000000000000808b, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008a, 0x0000000000000088, 0x0000000080008009, 0x000000008000000a,
    0x000000008000808b, 0x800000000000008b, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// The rho offsets, indexed like the lanes.
constexpr unsigned char rho[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                   25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

constexpr std::uint32_t even_bits(std::uint32_t x) {
  x &= 0x55555555;
  x = (x | (x >> 1)) & 0x33333333;
  x = (x | (x >> 2)) & 0x0f0f0f0f;
  x = (x | (x >> 4)) & 0x00ff00ff;
  x = (x | (x >> 8)) & 0x0000ffff;
  return x;
}

constexpr std::uint32_t spread_bits(std::uint32_t x) {
  x &= 0x0000ffff;
  x = (x | (x << 8)) & 0x00ff00ff;
  x = (x | (x << 4)) & 0x0f0f0f0f;
  x = (x | (x << 2)) & 0x33333333;
  x = (x | (x << 1)) & 0x55555555;
  return x;
}

// A 64-bit lane, given as its two 32-bit halves, to (odd word, even word).
constexpr void interleave(std::uint32_t lo, std::uint32_t hi, std::uint32_t& odd,
                          std::uint32_t& even) {
  even = even_bits(lo) | (even_bits(hi) << 16);
  odd = even_bits(lo >> 1) | (even_bits(hi >> 1) << 16);
}

constexpr void deinterleave(std::uint32_t odd, std::uint32_t even, std::uint32_t& lo,
                            std::uint32_t& hi) {
  lo = spread_bits(even) | (spread_bits(odd) << 1);
  hi = spread_bits(even >> 16) | (spread_bits(odd >> 16) << 1);
}

struct interleaved_constants {
  std::uint32_t odd[24];
  std::uint32_t even[24];
};

constexpr interleaved_constants make_constants() {
  interleaved_constants c{};
  for (int i = 0; i < 24; ++i)
    interleave(static_cast<std::uint32_t>(round_constants[i]),
               static_cast<std::uint32_t>(round_constants[i] >> 32), c.odd[i], c.even[i]);
  return c;
}

constexpr interleaved_constants rc = make_constants();
static_assert(rc.odd[0] == 0 && rc.even[0] == 1 && rc.odd[1] == 0x89 && rc.even[1] == 0);

// The permutation works on the state as 50 words, word w of lane l at 2l + w,
// so that the state can stay in local variables between rounds.
constexpr int word(int lane, int w) { return 2 * lane + w; }

// Theta's column parities: word w of column x at word(x, w).
inline void column_parities(const std::uint32_t* s, std::uint32_t* c) {
  for (int i = 0; i < 10; ++i) c[i] = s[i] ^ s[i + 10] ^ s[i + 20] ^ s[i + 30] ^ s[i + 40];
}

// What theta adds to column x: parity x - 1 and parity x + 1 rotated by one
// bit (which makes the even word the new odd word and the odd word, turned
// by one, the new even word).
template <int X>
inline void theta_word_pair(const std::uint32_t* c, std::uint32_t* d) {
  constexpr int left = (X + 4) % 5, right = (X + 1) % 5;
  d[word(X, 0)] = c[word(left, 0)] ^ c[word(right, 1)];
  d[word(X, 1)] = c[word(left, 1)] ^ std::rotl(c[word(right, 0)], 1);
}

// Word W of lane (X, Y) after theta, rho and pi. Pi brings it from lane
// (x, y) = ((X + 3Y) mod 5, X); an odd rho offset swaps the words (the new even word
// turns one bit further than the new odd word).
template <int X, int Y, int W>
inline std::uint32_t theta_rho_pi(const std::uint32_t* in, const std::uint32_t* d) {
  constexpr int x = (X + 3 * Y) % 5, y = X;
  constexpr int r = rho[x + 5 * y];
  constexpr int from = r % 2 == 0 ? W : 1 - W;
  constexpr int turn = r / 2 + (r % 2 == 1 && W == 1 ? 1 : 0);
  return std::rotl(in[word(x + 5 * y, from)] ^ d[word(x, from)], turn);
}

// Word W of lane (X, Y) of the round's result, into out and into the column
// parities of out (which the first row starts).
template <int X, int Y, int W>
inline void put(std::uint32_t v, std::uint32_t* out, std::uint32_t* c) {
  out[word(5 * Y + X, W)] = v;
  if constexpr (Y == 0)
    c[word(X, W)] = v;
  else
    c[word(X, W)] ^= v;
}

// Word W of row Y through all five steps.
template <int Y, int W>
inline void row_word(const std::uint32_t* in, std::uint32_t* out, const std::uint32_t* d,
                     std::uint32_t* c, std::uint32_t round_constant) {
  const std::uint32_t b0 = theta_rho_pi<0, Y, W>(in, d), b1 = theta_rho_pi<1, Y, W>(in, d),
                      b2 = theta_rho_pi<2, Y, W>(in, d), b3 = theta_rho_pi<3, Y, W>(in, d),
                      b4 = theta_rho_pi<4, Y, W>(in, d);
  put<0, Y, W>(b0 ^ (~b1 & b2) ^ (Y == 0 ? round_constant : 0), out, c);
  put<1, Y, W>(b1 ^ (~b2 & b3), out, c);
  put<2, Y, W>(b2 ^ (~b3 & b4), out, c);
  put<3, Y, W>(b3 ^ (~b4 & b0), out, c);
  put<4, Y, W>(b4 ^ (~b0 & b1), out, c);
}

// One round from in to out; c holds the column parities of in on entry and
// those of out on return.
template <int... X, int... Y>
[[gnu::always_inline]] inline void round_words(const std::uint32_t* in, std::uint32_t* out,
                                              std::uint32_t* c, int i,
                                              std::integer_sequence<int, X...>,
                                              std::integer_sequence<int, Y...>) {
  std::uint32_t d[10];
  (theta_word_pair<X>(c, d), ...);
  ((row_word<Y, 0>(in, out, d, c, rc.odd[i]), row_word<Y, 1>(in, out, d, c, rc.even[i])), ...);
}

[[gnu::always_inline]] inline void round_words(const std::uint32_t* in, std::uint32_t* out,
                                              std::uint32_t* c, int i) {
  round_words(in, out, c, i, std::make_integer_sequence<int, 5>{},
              std::make_integer_sequence<int, 5>{});
}

}  // namespace

void keccak_round(keccak_state out, const keccak_state in, int i) {
  std::uint32_t s[50], t[50], c[10];
  std::memcpy(s, in, sizeof s);
  column_parities(s, c);
  round_words(s, t, c, i);
  std::memcpy(out, t, sizeof t);
}

// Two rounds per pass, the first from s to t and the second back, so that
// the lanes pi moves need no copying.
void KeccakF1600(keccak_state a) {
  std::uint32_t s[50], t[50], c[10];
  std::memcpy(s, a, sizeof s);
  column_parities(s, c);
  for (int i = 0; i < 24; i += 2) {
    round_words(s, t, c, i);
    round_words(t, s, c, i + 1);
  }
  std::memcpy(a, s, sizeof s);
}

std::size_t SHA3_absorb(keccak_state a, const unsigned char* in, std::size_t len, std::size_t r) {
  for (; len >= r; len -= r, in += r) {
    for (std::size_t i = 0; i < r / 8; ++i) {
      std::uint32_t odd, even;
      interleave(tolv::load_le32(in + 8 * i), tolv::load_le32(in + 8 * i + 4), odd, even);
      a[i][0] ^= odd;
      a[i][1] ^= even;
    }
    KeccakF1600(a);
  }
  return len;
}

void SHA3_squeeze(keccak_state a, unsigned char* out, std::size_t len, std::size_t r) {
  while (len != 0) {
    for (std::size_t i = 0; i < r / 8 && len != 0; ++i) {
      std::uint32_t lo, hi;
      deinterleave(a[i][0], a[i][1], lo, hi);
      unsigned char lane[8];
      tolv::store_le32(lane, lo);
      tolv::store_le32(lane + 4, hi);
      std::size_t n = len < 8 ? len : 8;
      for (std::size_t k = 0; k < n; ++k) *out++ = lane[k];
      len -= n;
    }
    if (len != 0) KeccakF1600(a);
  }
}
