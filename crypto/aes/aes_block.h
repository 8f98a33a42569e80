// The portable AES routines in the shapes the generic modes call.
#pragma once

#include "tolvane/aes.h"
#include "tolvane/modes.h"

namespace aes {

inline void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  AES_encrypt(in, out, static_cast<const AES_KEY*>(key));
}

inline void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  AES_decrypt(in, out, static_cast<const AES_KEY*>(key));
}

}  // namespace aes
