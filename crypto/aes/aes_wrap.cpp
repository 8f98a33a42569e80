/*
 * Binds the generic key-wrap routines to AES: wrapping needs a schedule from AES_set_encrypt_key,
 * unwrapping one from AES_set_decrypt_key, since each passes the matching block function.
 */
#include "crypto/aes/aes_block.h"

extern "C" int AES_wrap_key(AES_KEY* key, const unsigned char* iv, unsigned char* out,
                            const unsigned char* in, unsigned int inlen) {
  return static_cast<int>(CRYPTO_128_wrap(key, iv, out, in, inlen, aes::encrypt_block));
}

extern "C" int AES_unwrap_key(AES_KEY* key, const unsigned char* iv, unsigned char* out,
                              const unsigned char* in, unsigned int inlen) {
  return static_cast<int>(CRYPTO_128_unwrap(key, iv, out, in, inlen, aes::decrypt_block));
}
