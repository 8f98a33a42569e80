#include "crypto/evp/evp_padding.h"

namespace {

// Masks from comparisons of values below 2^31: all bits set or none, with
// no branch on the values.
unsigned mask_lt(unsigned a, unsigned b) { return 0u - ((a - b) >> 31); }
unsigned mask_zero(unsigned a) { return 0u - ((~a & (a - 1)) >> 31); }

}  // namespace

unsigned evp_padding_good(const unsigned char* block, unsigned b) {
  const unsigned n = block[b - 1];
  unsigned good = ~mask_zero(n) & ~mask_lt(b, n);
  for (unsigned i = 0; i < b; ++i) {
    // i < b - n for the data bytes; when n > b the result is already bad.
    const unsigned in_pad = ~mask_lt(i, b - n);
    good &= ~(in_pad & ~mask_zero(block[i] ^ n));
  }
  return good;
}
