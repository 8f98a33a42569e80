// AES as the modes see it: the block functions, and test-only stream
// functions built from them for the ctr128_f and ccm128_f paths.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tolvane/aes.h"
#include "tolvane/modes.h"

namespace aes_modes {

inline const block128_f encrypt_block = reinterpret_cast<block128_f>(AES_encrypt);
inline const block128_f decrypt_block = reinterpret_cast<block128_f>(AES_decrypt);

inline AES_KEY encryption_key(const std::vector<unsigned char>& key) {
  AES_KEY schedule;
  AES_set_encrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule);
  return schedule;
}

inline AES_KEY decryption_key(const std::vector<unsigned char>& key) {
  AES_KEY schedule;
  AES_set_decrypt_key(key.data(), static_cast<int>(key.size() * 8), &schedule);
  return schedule;
}

inline std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A ctr128_f: the counter in the last four bytes wraps without carry.
inline void ctr32_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                         const void* key, const unsigned char ivec[16]) {
  unsigned char counter[16], stream[16];
  std::memcpy(counter, ivec, 16);
  for (std::uint32_t c = be32(ivec + 12); blocks-- > 0; in += 16, out += 16) {
    counter[12] = static_cast<unsigned char>(c >> 24);
    counter[13] = static_cast<unsigned char>(c >> 16);
    counter[14] = static_cast<unsigned char>(c >> 8);
    counter[15] = static_cast<unsigned char>(c);
    ++c;
    AES_encrypt(counter, stream, static_cast<const AES_KEY*>(key));
    for (int i = 0; i < 16; ++i) out[i] = in[i] ^ stream[i];
  }
}

// ccm128_f for each direction: counter blocks with a 64-bit counter, the
// plaintext folded into cmac.
template <bool encrypting>
void ccm64_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key,
                  const unsigned char ivec[16], unsigned char cmac[16]) {
  const auto* schedule = static_cast<const AES_KEY*>(key);
  unsigned char counter[16], stream[16];
  std::memcpy(counter, ivec, 16);
  for (; blocks-- > 0; in += 16, out += 16) {
    AES_encrypt(counter, stream, schedule);
    for (int i = 15; i >= 8 && ++counter[i] == 0; --i) {
    }
    for (int i = 0; i < 16; ++i) {
      const unsigned char p = encrypting ? in[i] : in[i] ^ stream[i];
      cmac[i] ^= p;
      out[i] = encrypting ? in[i] ^ stream[i] : p;
    }
    AES_encrypt(cmac, cmac, schedule);
  }
}

}  // namespace aes_modes
