#include "crypto/sha/keccak1600.h"

#include <bit>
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

// A lane rotated left by N bits: an even N rotates both words by N / 2; an
// odd one also swaps them.
template <unsigned N>
inline void rotate_lane(const keccak_lane in, keccak_lane out) {
  if constexpr (N % 2 == 0) {
    out[0] = std::rotl(in[0], N / 2);
    out[1] = std::rotl(in[1], N / 2);
  } else {
    out[1] = std::rotl(in[0], N / 2 + 1);
    out[0] = std::rotl(in[1], N / 2);
  }
}

// Theta's column parities c and the words d they add to column x.
template <int X>
inline void theta_column(const keccak_lane* c, keccak_lane* d) {
  keccak_lane r;
  rotate_lane<1>(c[(X + 1) % 5], r);
  d[X][0] = c[(X + 4) % 5][0] ^ r[0];
  d[X][1] = c[(X + 4) % 5][1] ^ r[1];
}

// Theta and rho on lane L = (x, y), moved by pi to (y, 2x + 3y).
template <int L>
inline void theta_rho_pi(const keccak_state in, const keccak_lane* d, keccak_lane* b) {
  constexpr int x = L % 5, y = L / 5;
  keccak_lane t = {in[L][0] ^ d[x][0], in[L][1] ^ d[x][1]};
  rotate_lane<rho[L]>(t, b[y + 5 * ((2 * x + 3 * y) % 5)]);
}

template <int L>
inline void chi(const keccak_lane* b, keccak_state out) {
  constexpr int x = L % 5, row = L - x;
  for (int w = 0; w < 2; ++w)
    out[L][w] = b[L][w] ^ (~b[row + (x + 1) % 5][w] & b[row + (x + 2) % 5][w]);
}

template <int... X, int... L>
inline void round_steps(keccak_state out, const keccak_state in, std::integer_sequence<int, X...>,
                        std::integer_sequence<int, L...>) {
  keccak_lane c[5], d[5], b[25];
  for (int x = 0; x < 5; ++x)
    for (int w = 0; w < 2; ++w)
      c[x][w] = in[x][w] ^ in[x + 5][w] ^ in[x + 10][w] ^ in[x + 15][w] ^ in[x + 20][w];
  (theta_column<X>(c, d), ...);
  (theta_rho_pi<L>(in, d, b), ...);
  (chi<L>(b, out), ...);
}

}  // namespace

void keccak_round(keccak_state out, const keccak_state in, int i) {
  round_steps(out, in, std::make_integer_sequence<int, 5>{}, std::make_integer_sequence<int, 25>{});
  out[0][0] ^= rc.odd[i];
  out[0][1] ^= rc.even[i];
}

void KeccakF1600(keccak_state a) {
  keccak_state t;
  for (int i = 0; i < 24; i += 2) {
    keccak_round(t, a, i);
    keccak_round(a, t, i + 1);
  }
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
