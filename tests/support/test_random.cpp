// The deterministic random stream of the tests.
#include "support/test_random.h"

#include "tolvane/rand.h"

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15ULL;
int failures_left = 0;
int zero_draws_left = 0;

// Each byte costs one full step of the state and keeps only the low 8 bits, so a 32-byte draw
// advances it 32 times.
unsigned char next_byte() {
  // splitmix64
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return static_cast<unsigned char>(z ^ (z >> 31));
}

// Pending failures are used up before zero draws. Both count calls, not bytes, and leave the state
// untouched.
int fill(unsigned char* buf, int num) {
  if (failures_left > 0) {
    --failures_left;
    return 0;
  }
  if (zero_draws_left > 0) {
    --zero_draws_left;
    for (int i = 0; i < num; ++i) buf[i] = 0;
    return 1;
  }
  for (int i = 0; i < num; ++i) buf[i] = next_byte();
  return 1;
}

int stream_status() { return 1; }

// The same function fills the bytes and pseudorand slots, so both share one stream and its
// counters.
const RAND_METHOD stream_method = {nullptr, fill, nullptr, nullptr, fill, stream_status};

}  // namespace

namespace qz_test {
void use_test_random() { RAND_set_rand_method(&stream_method); }
// Pending failures and zero draws survive a reseed.
void reseed_random(std::uint64_t seed) { state = seed; }
void fail_next_draws(int count) { failures_left = count; }
void zero_next_draws(int count) { zero_draws_left = count; }
}  // namespace qz_test
