// Cipher block chaining over any 16-byte block function.
#include "crypto/modes/modes_local.h"

using modes::encrypt_block;

extern "C" void CRYPTO_cbc128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16], block128_f block) {
  if (len == 0) return;
  const bool words = modes::aligned4(in, out, ivec);
  const unsigned char* iv = ivec;
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    if (words) {
      modes::xor_block_words(out, in, iv);
    } else {
      modes::xor_block_bytes(out, in, iv);
    }
    encrypt_block(block, out, out, key);
    iv = out;
  }
  if (len != 0) {
    // The tail is padded with zero bytes, so a whole block is written.
    for (size_t n = 0; n < 16; ++n) out[n] = n < len ? in[n] ^ iv[n] : iv[n];
    encrypt_block(block, out, out, key);
    iv = out;
  }
  if (iv != ivec) std::memcpy(ivec, iv, 16);
}

namespace {

// Decrypts one block of in into out while ivec takes the ciphertext; the
// block function writes a stack block first, so in may equal out. Only
// len bytes of out are written; ivec always ends as the whole input block.
void decrypt_in_place(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                      unsigned char ivec[16], block128_f block, bool words) {
  alignas(4) unsigned char tmp[16];
  encrypt_block(block, in, tmp, key);
  if (words && len == 16) {
    for (int i = 0; i < 16; i += 4) {
      std::uint32_t c, p, v;
      std::memcpy(&c, in + i, 4);
      std::memcpy(&p, tmp + i, 4);
      std::memcpy(&v, ivec + i, 4);
      p ^= v;
      std::memcpy(out + i, &p, 4);
      std::memcpy(ivec + i, &c, 4);
    }
    return;
  }
  for (size_t n = 0; n < 16; ++n) {
    const unsigned char c = in[n];
    if (n < len) out[n] = tmp[n] ^ ivec[n];
    ivec[n] = c;
  }
}

}  // namespace

extern "C" void CRYPTO_cbc128_decrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16], block128_f block) {
  if (len == 0) return;
  if (in != out) {
    const bool words = modes::aligned4(in, out, ivec);
    const unsigned char* iv = ivec;
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      encrypt_block(block, in, out, key);
      if (words) {
        modes::xor_block_words(out, out, iv);
      } else {
        modes::xor_block_bytes(out, out, iv);
      }
      iv = in;
    }
    if (iv != ivec) std::memcpy(ivec, iv, 16);
  } else {
    const bool words = modes::aligned4(out, ivec);
    for (; len >= 16; len -= 16, in += 16, out += 16)
      decrypt_in_place(in, out, 16, key, ivec, block, words);
  }
  if (len != 0) decrypt_in_place(in, out, len, key, ivec, block, false);
}
