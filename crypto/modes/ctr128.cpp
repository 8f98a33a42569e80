// Counter mode over a block function, and over a ctr128_f stream function
// that takes whole runs of blocks with a 32-bit counter.
#include <algorithm>

#include "crypto/modes/modes_local.h"

using modes::encrypt_block;

namespace {

// Big-endian increment of the first size bytes of counter.
void increment(unsigned char* counter, unsigned size) {
  for (unsigned i = size; i-- > 0;) {
    if (++counter[i] != 0) return;
  }
}

}  // namespace

extern "C" void CRYPTO_ctr128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16],
                                      unsigned char ecount_buf[16], unsigned int* num,
                                      block128_f block) {
  unsigned n = *num;
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) *out++ = *in++ ^ ecount_buf[n];
  if (modes::aligned4(in, out, ecount_buf)) {
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      encrypt_block(block, ivec, ecount_buf, key);
      increment(ivec, 16);
      modes::xor_block_words(out, in, ecount_buf);
    }
    if (len != 0) {
      encrypt_block(block, ivec, ecount_buf, key);
      increment(ivec, 16);
      for (; len != 0; --len, ++n) out[n] = in[n] ^ ecount_buf[n];
    }
  } else {
    for (; len != 0; --len, n = (n + 1) % 16) {
      if (n == 0) {
        encrypt_block(block, ivec, ecount_buf, key);
        increment(ivec, 16);
      }
      *out++ = *in++ ^ ecount_buf[n];
    }
  }
  *num = n;
}

namespace {

// Stores the 32-bit counter and carries into the 96-bit prefix when it
// wrapped to 0.
void store_counter(unsigned char ivec[16], std::uint32_t counter) {
  modes::store_be32(ivec + 12, counter);
  if (counter == 0) increment(ivec, 12);
}

}  // namespace

extern "C" void CRYPTO_ctr128_encrypt_ctr32(const unsigned char* in, unsigned char* out, size_t len,
                                            const void* key, unsigned char ivec[16],
                                            unsigned char ecount_buf[16], unsigned int* num,
                                            ctr128_f ctr) {
  unsigned n = *num;
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) *out++ = *in++ ^ ecount_buf[n];

  std::uint32_t counter = modes::load_be32(ivec + 12);
  while (len >= 16) {
    // A run never crosses a wrap of the 32-bit counter; on 64-bit hosts it
    // is also kept short enough for the wrap test.
    size_t blocks = std::min<size_t>(len / 16, size_t{1} << 28);
    counter += static_cast<std::uint32_t>(blocks);
    if (counter < blocks) {
      blocks -= counter;
      counter = 0;
    }
    frame::invoke_callback(ctr, in, out, blocks, key, ivec);
    store_counter(ivec, counter);
    len -= blocks * 16;
    in += blocks * 16;
    out += blocks * 16;
  }
  if (len != 0) {
    std::memset(ecount_buf, 0, 16);
    frame::invoke_callback(ctr, ecount_buf, ecount_buf, size_t{1}, key, ivec);
    store_counter(ivec, ++counter);
    for (; len != 0; --len, ++n) out[n] = in[n] ^ ecount_buf[n];
  }
  *num = n;
}
