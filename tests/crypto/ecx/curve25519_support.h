// Shared parts of the Curve25519 tests: byte arrays from hex, and the
// values of the field and of L that the edge cases are built from.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "crypto/ec/curve25519.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"

namespace ecx_test {

using bytes32 = std::array<std::uint8_t, 32>;
using bytes64 = std::array<std::uint8_t, 64>;

template <std::size_t N>
std::array<std::uint8_t, N> fixed(std::string_view text) {
  const qz_test::bytes b = qz_test::unhex(text);
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(b.size(), N) << text;
  for (std::size_t i = 0; i < N && i < b.size(); ++i) out[i] = b[i];
  return out;
}

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& a) {
  return qz_test::hex(a.data(), N);
}

// Little-endian encodings.
inline bytes32 field_prime() {
  return fixed<32>("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
}
inline bytes32 group_order() {
  return fixed<32>("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
}

// a + b for little-endian 32-byte values, the carry out dropped.
inline bytes32 add_le(const bytes32& a, const bytes32& b) {
  bytes32 r{};
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    carry += unsigned{a[i]} + b[i];
    r[i] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
  return r;
}

inline bytes32 small_value(std::uint8_t v) {
  bytes32 r{};
  r[0] = v;
  return r;
}

// Deterministic bytes, so that a failure repeats.
class byte_stream {
 public:
  explicit byte_stream(std::uint64_t seed) : engine_(seed) {}
  void fill(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(engine_());
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace ecx_test
