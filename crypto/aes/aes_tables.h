// The AES S-box and its inverse, derived at compile time from their
// definition (multiplicative inverse in GF(2^8), then the affine map), and
// the round constants of the key expansion.
#pragma once

#include <array>
#include <cstdint>

namespace aes {

namespace detail {

constexpr std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return product;
}

// a^254 is the inverse of a (and maps 0 to 0).
constexpr std::uint8_t gf_inverse(std::uint8_t a) {
  std::uint8_t result = 1;
  std::uint8_t square = a;
  for (unsigned exponent = 254; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = gf_mul(result, square);
    square = gf_mul(square, square);
  }
  return result;
}

constexpr std::uint8_t rotl8(std::uint8_t x, unsigned n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::array<std::uint8_t, 256> make_sbox() {
  std::array<std::uint8_t, 256> box{};
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint8_t b = gf_inverse(static_cast<std::uint8_t>(x));
    box[x] =
        static_cast<std::uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<std::uint8_t, 256> invert(const std::array<std::uint8_t, 256>& box) {
  std::array<std::uint8_t, 256> inverse{};
  for (unsigned x = 0; x < 256; ++x) inverse[box[x]] = static_cast<std::uint8_t>(x);
  return inverse;
}

}  // namespace detail

inline constexpr std::array<std::uint8_t, 256> sbox = detail::make_sbox();
inline constexpr std::array<std::uint8_t, 256> inv_sbox = detail::invert(sbox);

static_assert(sbox[0x00] == 0x63 && sbox[0x53] == 0xed && sbox[0xff] == 0x16);
static_assert(inv_sbox[0x63] == 0x00 && inv_sbox[0x16] == 0xff);

// Round constants, each in the top byte of a word.
inline constexpr std::array<std::uint32_t, 10> rcon = {
    0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
    0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000};

}  // namespace aes
