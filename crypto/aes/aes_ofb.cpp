#include "crypto/aes/aes_block.h"

extern "C" void AES_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                   const AES_KEY* key, unsigned char* ivec, int* num) {
  CRYPTO_ofb128_encrypt(in, out, length, key, ivec, num, aes::encrypt_block);
}
