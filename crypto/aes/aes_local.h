// Column arithmetic shared by the AES key schedule and block routines. A
// column is a 32-bit word with row 0 in its top byte; MixColumns and its
// inverse work on the four bytes of a word at once.
#pragma once

#include <bit>
#include <cstdint>

namespace aes {

// Multiplies each byte of w by x in GF(2^8). The product of the carry bits
// by 0x1b stays within each byte, since the bits are a byte apart.
inline std::uint32_t xtime(std::uint32_t w) {
  return ((w & 0x7f7f7f7fu) << 1) ^ (((w >> 7) & 0x01010101u) * 0x1bu);
}

// The matrix 02 03 01 01.
inline std::uint32_t mix_column(std::uint32_t w) {
  const std::uint32_t next = std::rotl(w, 8);
  const std::uint32_t sum = w ^ next;
  return xtime(sum) ^ next ^ std::rotl(sum, 16);
}

// The matrix 0e 0b 0d 09.
inline std::uint32_t inv_mix_column(std::uint32_t w) {
  const std::uint32_t x2 = xtime(w);
  const std::uint32_t x4 = xtime(x2);
  const std::uint32_t x8 = xtime(x4);
  const std::uint32_t x9 = w ^ x8;
  return x2 ^ x4 ^ x8 ^ std::rotr(x9, 8) ^ std::rotl(x4 ^ x9, 16) ^ std::rotl(x2 ^ x9, 8);
}

}  // namespace aes
