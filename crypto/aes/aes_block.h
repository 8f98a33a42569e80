// The portable AES routines in the shapes the generic modes call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "crypto/aes/aes_row_pairs.h"
#include "tolvane/aes.h"
#include "tolvane/modes.h"

namespace aes {

inline void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  AES_encrypt(in, out, static_cast<const AES_KEY*>(key));
}

// AES_encrypt as a call encrypt(in, out), for the feedback mode loops.
inline auto encrypt_call(const AES_KEY* key) {
  return [key](const unsigned char* in, unsigned char* out) { AES_encrypt(in, out, key); };
}

inline void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  AES_decrypt(in, out, static_cast<const AES_KEY*>(key));
}

// A 64-bit register holds a row of two states (aes_row_pairs.h); a 32-bit
// one a column of one.
inline constexpr bool rows_in_pairs = sizeof(std::uintptr_t) >= 8;

// One key in one direction for any number of runs of independent blocks:
// with row pairs the round keys are laid out by the first run of two or
// more blocks; they and the states between rounds are wiped when the
// object goes.
class block_runs {
 public:
  block_runs(const AES_KEY* key, bool encrypt);
  ~block_runs();
  block_runs(const block_runs&) = delete;
  block_runs& operator=(const block_runs&) = delete;

  // blocks consecutive 16-byte blocks, each on its own (ECB); the result
  // of one AES_encrypt or AES_decrypt per block. in may equal out.
  void run(const unsigned char* in, unsigned char* out, size_t blocks);

 private:
  const AES_KEY* key_;
  bool encrypt_;
  bool keys_set_ = false;
  std::conditional_t<rows_in_pairs, row_pairs::workspace, unsigned char> workspace_;
};

// One run through a block_runs of its own.
void encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key);
void decrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key);

// CBC encryption of whole blocks; ivec ends as the last ciphertext block.
void cbc_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                        const AES_KEY* key, unsigned char ivec[16]);

// Counter mode over whole blocks in the ctr128_f shape.
void ctr32_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                          const void* key, const unsigned char ivec[16]);

}  // namespace aes
