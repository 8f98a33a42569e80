// A deterministic random stream that tests install as the opener's random
// method, so that key generation and blinding repeat from run to run, and
// that tests can reseed or make fail.
#pragma once

#include <cstdint>

namespace qz_test {

// Installs the stream as the current opener's random method.
void use_test_random();
void reseed_random(std::uint64_t seed);
// The next draws fail.
void fail_next_draws(int count);
// The next draws give zero bytes.
void zero_next_draws(int count);

}  // namespace qz_test
