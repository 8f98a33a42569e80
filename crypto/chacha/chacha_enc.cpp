// The integer form of the ChaCha20 keystream.
#include <bit>
#include <cstdint>
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/chacha/chacha.h"
#include "tolvane/crypto.h"

namespace {

[[gnu::always_inline]] inline void quarter_round(std::uint32_t& a, std::uint32_t& b,
                                                 std::uint32_t& c, std::uint32_t& d) {
  a += b, d = std::rotl(d ^ a, 16);
  c += d, b = std::rotl(b ^ c, 12);
  a += b, d = std::rotl(d ^ a, 8);
  c += d, b = std::rotl(b ^ c, 7);
}

// Ten double rounds, then the input added word by word. Inlined and fully
// unrolled, so that x lives in registers and goes straight to the caller's
// XOR, with no copies of the state between rounds or blocks.
[[gnu::always_inline]] inline void chacha20_block(std::uint32_t x[16], const std::uint32_t in[16]) {
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) x[i] = in[i];
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) {
    quarter_round(x[0], x[4], x[8], x[12]);
    quarter_round(x[1], x[5], x[9], x[13]);
    quarter_round(x[2], x[6], x[10], x[14]);
    quarter_round(x[3], x[7], x[11], x[15]);
    quarter_round(x[0], x[5], x[10], x[15]);
    quarter_round(x[1], x[6], x[11], x[12]);
    quarter_round(x[2], x[7], x[8], x[13]);
    quarter_round(x[3], x[4], x[9], x[14]);
  }
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) x[i] += in[i];
}

}  // namespace

extern "C" void ChaCha20_ctr32_int(unsigned char* out, const unsigned char* in, size_t len,
                                   const std::uint32_t key[8], const std::uint32_t counter[4]) {
  // "expand 32-byte k" as little-endian words.
  std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  std::memcpy(state + 4, key, 32);
  std::memcpy(state + 12, counter, 16);
  for (; len >= 64; len -= 64, in += 64, out += 64) {
    std::uint32_t stream[16];
    chacha20_block(stream, state);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      tolv::store_le32(out + 4 * i, tolv::load_le32(in + 4 * i) ^ stream[i]);
    }
    ++state[12];
  }
  if (len != 0) {
    std::uint32_t stream[16];
    chacha20_block(stream, state);
    unsigned char bytes[64];
    for (int i = 0; i < 16; ++i) tolv::store_le32(bytes + 4 * i, stream[i]);
    for (size_t i = 0; i < len; ++i) out[i] = in[i] ^ bytes[i];
    TOLVANE_cleanse(bytes, sizeof bytes);
  }
  TOLVANE_cleanse(state, sizeof state);
}
