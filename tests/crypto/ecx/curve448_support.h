// Shared parts of the Curve448 tests: the sizes, and little-endian values
// near the field prime that the edge cases are built from.
#pragma once

#include "crypto/ec/curve448/curve448.h"
#include "curve25519_support.h"

namespace ecx_test {

using bytes56 = std::array<std::uint8_t, 56>;
using bytes57 = std::array<std::uint8_t, 57>;
using bytes114 = std::array<std::uint8_t, 114>;

// p = 2^448 - 2^224 - 1 plus a small value, little-endian (the carry out
// of 448 bits dropped).
inline bytes56 field448_prime_plus(std::uint8_t v) {
  bytes56 r;
  r.fill(0xFF);
  r[28] = 0xFE;
  unsigned carry = v;
  for (std::size_t i = 0; i < r.size() && carry != 0; ++i) {
    carry += r[i];
    r[i] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
  return r;
}

inline bytes56 field448_prime_minus_one() {
  bytes56 r = field448_prime_plus(0);
  r[0] = 0xFE;
  return r;
}

inline bytes56 small448(std::uint8_t v) {
  bytes56 r{};
  r[0] = v;
  return r;
}

}  // namespace ecx_test
