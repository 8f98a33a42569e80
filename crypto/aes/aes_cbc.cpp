#include <cstring>

#include "crypto/aes/aes_block.h"
#include "tolvane/crypto.h"

namespace {

void xor_block(unsigned char* out, const unsigned char* a, const unsigned char* b) {
  for (int i = 0; i < 16; ++i) out[i] = a[i] ^ b[i];
}

// Decryption has no chain between the block operations: groups of four
// blocks are decrypted together, the rest (and a partial tail) by the
// generic routine. Each group is finished last block first, so that in
// may equal out.
void cbc_decrypt(const unsigned char* in, unsigned char* out, size_t length, const AES_KEY* key,
                 unsigned char* ivec) {
  unsigned char plain[64];
  unsigned char next_iv[16];
  for (; length >= 64; length -= 64, in += 64, out += 64) {
    aes::decrypt_blocks(in, plain, 4, key);
    std::memcpy(next_iv, in + 48, 16);
    for (int b = 3; b > 0; --b) xor_block(out + 16 * b, plain + 16 * b, in + 16 * (b - 1));
    xor_block(out, plain, ivec);
    std::memcpy(ivec, next_iv, 16);
  }
  TOLVANE_cleanse(plain, sizeof plain);
  if (length != 0) CRYPTO_cbc128_decrypt(in, out, length, key, ivec, aes::decrypt_block);
}

}  // namespace

extern "C" void AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                const AES_KEY* key, unsigned char* ivec, const int enc) {
  if (enc) {
    CRYPTO_cbc128_encrypt(in, out, length, key, ivec, aes::encrypt_block);
  } else {
    cbc_decrypt(in, out, length, key, ivec);
  }
}
