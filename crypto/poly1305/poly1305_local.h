// What the integer and floating-point Poly1305 forms share.
#pragma once

#include <cstdint>

namespace poly1305 {

inline std::uint32_t load_le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

inline void store_le32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The clamp of r: the top four bits of key bytes 3, 7, 11, 15 and the low
// two bits of bytes 4, 8, 12 cleared.
inline std::uint32_t clamp(std::uint32_t word, int i) {
  return word & (i == 0 ? 0x0fffffffu : 0x0ffffffcu);
}

// The final step of both forms for an accumulator h below 2^131 - 10 in
// 32-bit limbs (h[4] holds the bits from 2^128): h mod 2^130 - 5, chosen
// with masks, plus nonce modulo 2^128, written little-endian.
inline void finish(const std::uint32_t h[5], unsigned char mac[16], const std::uint32_t nonce[4]) {
  std::uint32_t g[5];
  std::uint64_t t = std::uint64_t{h[0]} + 5;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) t = (t >> 32) + h[i];
    g[i] = static_cast<std::uint32_t>(t);
  }
  // g reaches 2^130 exactly when h >= 2^130 - 5; then h - (2^130 - 5) is
  // g's low 128 bits.
  const std::uint32_t take_g = 0 - (g[4] >> 2 & 1);
  t = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t limb = (h[i] & ~take_g) | (g[i] & take_g);
    t = (t >> 32) + limb + nonce[i];
    store_le32(mac + 4 * i, static_cast<std::uint32_t>(t));
  }
}

}  // namespace poly1305
