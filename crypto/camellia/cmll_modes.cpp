// Camellia in ECB, and in the generic CBC, CFB, OFB and CTR routines.
#include "tolvane/camellia.h"
#include "tolvane/modes.h"

namespace {

// The mode routines take the key as an untyped pointer; this adapter gives it its type back, so it
// must be paired only with a CAMELLIA_KEY.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  Camellia_encrypt(in, out, static_cast<const CAMELLIA_KEY*>(key));
}

// Needed by CBC decryption alone, as the other chained modes run the cipher forwards in both
// directions.
void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  Camellia_decrypt(in, out, static_cast<const CAMELLIA_KEY*>(key));
}

}  // namespace

extern "C" void Camellia_ecb_encrypt(const unsigned char* in, unsigned char* out,
                                     const CAMELLIA_KEY* key, const int enc) {
  // Handles a single block with no chaining. Any enc other than CAMELLIA_ENCRYPT decrypts.
  if (enc == CAMELLIA_ENCRYPT) {
    Camellia_encrypt(in, out, key);
  } else {
    Camellia_decrypt(in, out, key);
  }
}

extern "C" void Camellia_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                     const CAMELLIA_KEY* key, unsigned char* ivec,
                                     const int enc) {
  // Any non-zero enc encrypts. The direction picks both the routine and the block function, and
  // the two must match, because CBC decryption inverts the cipher before the XOR.
  if (enc) {
    CRYPTO_cbc128_encrypt(in, out, length, key, ivec, encrypt_block);
  } else {
    CRYPTO_cbc128_decrypt(in, out, length, key, ivec, decrypt_block);
  }
}

extern "C" void Camellia_cfb128_encrypt(const unsigned char* in, unsigned char* out,
                                        size_t length, const CAMELLIA_KEY* key,
                                        unsigned char* ivec, int* num, const int enc) {
  // CFB XORs the data with encrypted feedback, so decryption too uses encrypt_block; enc only
  // tells the routine which side is the ciphertext to feed back.
  CRYPTO_cfb128_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

extern "C" void Camellia_cfb1_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                      const CAMELLIA_KEY* key, unsigned char* ivec, int* num,
                                      const int enc) {
  CRYPTO_cfb128_1_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

extern "C" void Camellia_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                      const CAMELLIA_KEY* key, unsigned char* ivec, int* num,
                                      const int enc) {
  CRYPTO_cfb128_8_encrypt(in, out, length, key, ivec, num, enc, encrypt_block);
}

extern "C" void Camellia_ofb128_encrypt(const unsigned char* in, unsigned char* out,
                                        size_t length, const CAMELLIA_KEY* key,
                                        unsigned char* ivec, int* num) {
  // The keystream does not depend on the data, so the same call encrypts and decrypts and there is
  // no enc.
  CRYPTO_ofb128_encrypt(in, out, length, key, ivec, num, encrypt_block);
}

extern "C" void Camellia_ctr128_encrypt(const unsigned char* in, unsigned char* out,
                                        size_t length, const CAMELLIA_KEY* key,
                                        unsigned char ivec[CAMELLIA_BLOCK_SIZE],
                                        unsigned char ecount_buf[CAMELLIA_BLOCK_SIZE],
                                        unsigned int* num) {
  // Counter mode is its own inverse as well. ivec, ecount_buf and num carry the position in the
  // keystream, so a split message must pass the same three on.
  CRYPTO_ctr128_encrypt(in, out, length, key, ivec, ecount_buf, num, encrypt_block);
}
