#include "crypto/aes/aes_block.h"

extern "C" void AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                const AES_KEY* key, unsigned char* ivec, const int enc) {
  if (enc) {
    CRYPTO_cbc128_encrypt(in, out, length, key, ivec, aes::encrypt_block);
  } else {
    CRYPTO_cbc128_decrypt(in, out, length, key, ivec, aes::decrypt_block);
  }
}
