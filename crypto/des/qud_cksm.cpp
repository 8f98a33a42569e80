// The quadratic checksum: up to four passes of a recurrence modulo 2^31 - 1
// over the input's 16-bit little-endian values.
#include <cstring>

#include "crypto/des/des_local.h"

extern "C" DES_LONG DES_quad_cksum(const unsigned char* input, DES_cblock output[], long length,
                                   int out_count, DES_cblock* seed) {
  constexpr std::uint32_t modulus = 0x7fffffff;
  const unsigned char* s = *seed;
  std::uint32_t z0 = s[0] | s[1] << 8 | s[2] << 16 | std::uint32_t{s[3]} << 24;
  std::uint32_t z1 = s[4] | s[5] << 8 | s[6] << 16 | std::uint32_t{s[7]} << 24;
  const int passes = out_count < 1 ? 1 : out_count > 4 ? 4 : out_count;
  unsigned char* out = output == nullptr ? nullptr : output[0];
  for (int pass = 0; pass < passes; ++pass) {
    for (long i = 0; i < length; i += 2) {
      std::uint32_t t = input[i];
      if (length - i >= 2) t |= std::uint32_t{input[i + 1]} << 8;
      const std::uint32_t t0 = z0 + t;
      const std::uint32_t next_z0 = (t0 * t0 + z1 * z1) % modulus;
      z1 = (t0 * (z1 + 83653421u)) % modulus;
      z0 = next_z0;
    }
    if (out != nullptr) {
      // Two words in the host's byte order.
      std::memcpy(out, &z0, 4);
      std::memcpy(out + 4, &z1, 4);
      out += 8;
    }
  }
  return z0;
}
