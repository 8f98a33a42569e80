// The portable AES routines in the shapes the generic modes call.
#pragma once

#include <cstddef>

#include "tolvane/aes.h"
#include "tolvane/modes.h"

namespace aes {

inline void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  AES_encrypt(in, out, static_cast<const AES_KEY*>(key));
}

inline void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  AES_decrypt(in, out, static_cast<const AES_KEY*>(key));
}

// blocks consecutive 16-byte blocks, each on its own (ECB); the result of
// one AES_encrypt or AES_decrypt per block. in may equal out.
void encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key);
void decrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key);

// CBC encryption of whole blocks; ivec ends as the last ciphertext block.
void cbc_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                        const AES_KEY* key, unsigned char ivec[16]);

// Counter mode over whole blocks in the ctr128_f shape.
void ctr32_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                          const void* key, const unsigned char ivec[16]);

}  // namespace aes
