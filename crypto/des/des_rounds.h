// The round function and the permutations, shared by the block function
// and crypt(3).
#pragma once

#include "crypto/des/des_std.h"
#include "tolvane/des.h"

namespace tolv::des {

// SP[j][v]: the output of S-box j for the 6-bit group v, through P, in the
// rotated round layout.
struct sp_tables {
  std::uint32_t sp[8][64];
};

constexpr sp_tables make_sp() {
  sp_tables t{};
  for (int j = 0; j < 8; ++j)
    for (int v = 0; v < 64; ++v) {
      // Bit m of v is the S-box input's bit m counted from the first.
      int in = 0;
      for (int m = 0; m < 6; ++m) in |= ((v >> m) & 1) << (5 - m);
      int row = ((in >> 4) & 2) | (in & 1), column = (in >> 1) & 15;
      int out = S[j][16 * row + column];
      for (int n = 1; n <= 32; ++n) {
        int pre = P[n - 1] - 1;  // bit of the S-box outputs, 0 = S1's first
        if (pre / 4 == j && ((out >> (3 - pre % 4)) & 1)) t.sp[j][v] |= half_bit(n);
      }
    }
  return t;
}
inline constexpr sp_tables tables = make_sp();

inline void swap_bits(std::uint32_t& a, std::uint32_t& b, int n, std::uint32_t mask) {
  std::uint32_t t = ((a >> n) ^ b) & mask;
  b ^= t;
  a ^= t << n;
}

// Leaves the left half of the permuted block in data[1], the right half in
// data[0], each with its first bit at bit 0. Its own inverse, run backwards.
inline void initial_permutation(std::uint32_t& w0, std::uint32_t& w1) {
  swap_bits(w1, w0, 4, 0x0f0f0f0f);
  swap_bits(w0, w1, 16, 0x0000ffff);
  swap_bits(w1, w0, 2, 0x33333333);
  swap_bits(w0, w1, 8, 0x00ff00ff);
  swap_bits(w1, w0, 1, 0x55555555);
}

inline void final_permutation(std::uint32_t& w0, std::uint32_t& w1) {
  swap_bits(w1, w0, 1, 0x55555555);
  swap_bits(w0, w1, 8, 0x00ff00ff);
  swap_bits(w1, w0, 2, 0x33333333);
  swap_bits(w0, w1, 16, 0x0000ffff);
  swap_bits(w1, w0, 4, 0x0f0f0f0f);
}

// The round function on the two forms of the right half that feed the
// odd-numbered and the even-numbered S-boxes, before the round key.
inline std::uint32_t f_forms(std::uint32_t u, std::uint32_t t, const DES_LONG* k) {
  u ^= k[0];
  t ^= k[1];
  const auto& sp = tables.sp;
  return sp[0][(u >> 2) & 63] ^ sp[2][(u >> 10) & 63] ^ sp[4][(u >> 18) & 63] ^
         sp[6][(u >> 26) & 63] ^ sp[1][(t >> 2) & 63] ^ sp[3][(t >> 10) & 63] ^
         sp[5][(t >> 18) & 63] ^ sp[7][(t >> 26) & 63];
}

inline std::uint32_t f(std::uint32_t r, const DES_LONG* k) { return f_forms(r, std::rotr(r, 4), k); }

}  // namespace tolv::des
