// The random generator is not built yet: this test program supplies its two
// sources from a deterministic stream that tests can reseed.
#include "rsa_support.h"

namespace {

std::uint64_t state = 0x243F6A8885A308D3ULL;

unsigned char next_byte() {
  // splitmix64
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return static_cast<unsigned char>(z ^ (z >> 31));
}

int fill(unsigned char* buf, int num) {
  for (int i = 0; i < num; ++i) buf[i] = next_byte();
  return 1;
}

}  // namespace

namespace rsa_test {
void reseed_random(std::uint64_t seed) { state = seed; }
}  // namespace rsa_test

extern "C" int RAND_bytes(unsigned char* buf, int num) { return fill(buf, num); }
extern "C" int RAND_priv_bytes(unsigned char* buf, int num) { return fill(buf, num); }
