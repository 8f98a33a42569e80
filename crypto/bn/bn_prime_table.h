// The first 2048 primes, 2 to 17863, made at compile time.
#pragma once

#include <array>
#include <cstdint>

// Builds the table of small primes by trial division in a constexpr function, so including code
// gets a constant array with no start-up step.
constexpr int bn_num_primes = 2048;

constexpr std::array<std::uint16_t, bn_num_primes> bn_make_primes() {
  std::array<std::uint16_t, bn_num_primes> primes{};
  int count = 0;
  for (std::uint32_t n = 2; count < bn_num_primes; ++n) {
    bool prime = true;
    // Stops at the first prime whose square exceeds n: 29 is tried against 2, 3 and 5, since 7 * 7
    // = 49.
    for (int i = 0; i < count && static_cast<std::uint32_t>(primes[i]) * primes[i] <= n; ++i) {
      if (n % primes[i] == 0) {
        prime = false;
        break;
      }
    }
    if (prime) primes[count++] = static_cast<std::uint16_t>(n);
  }
  return primes;
}

inline constexpr std::array<std::uint16_t, bn_num_primes> bn_primes = bn_make_primes();
static_assert(bn_primes[bn_num_primes - 1] == 17863);
