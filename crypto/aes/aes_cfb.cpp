// CFB in its three segment sizes; all of them only ever encrypt blocks.
#include "crypto/aes/aes_block.h"

extern "C" void AES_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                   const AES_KEY* key, unsigned char* ivec, int* num,
                                   const int enc) {
  CRYPTO_cfb128_encrypt(in, out, length, key, ivec, num, enc, aes::encrypt_block);
}

extern "C" void AES_cfb1_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                 const AES_KEY* key, unsigned char* ivec, int* num, const int enc) {
  CRYPTO_cfb128_1_encrypt(in, out, length, key, ivec, num, enc, aes::encrypt_block);
}

extern "C" void AES_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                 const AES_KEY* key, unsigned char* ivec, int* num, const int enc) {
  CRYPTO_cfb128_8_encrypt(in, out, length, key, ivec, num, enc, aes::encrypt_block);
}
