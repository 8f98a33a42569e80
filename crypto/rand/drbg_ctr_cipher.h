// The EVP cipher operations the CTR mechanism runs on. Referenced weakly
// while the cipher context and the AES records are not part of the
// library: until then no CTR DRBG can be selected.
#pragma once

#include "crypto/rand/rand_local.h"

#define QZ_DRBG_EVP_WEAK __attribute__((weak, visibility("hidden")))

extern "C" {
EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) QZ_DRBG_EVP_WEAK;
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) QZ_DRBG_EVP_WEAK;
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, struct engine_st* impl,
                      const unsigned char* key, const unsigned char* iv, int enc) QZ_DRBG_EVP_WEAK;
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                     int inl) QZ_DRBG_EVP_WEAK;
const EVP_CIPHER* EVP_aes_128_ecb(void) QZ_DRBG_EVP_WEAK;
const EVP_CIPHER* EVP_aes_192_ecb(void) QZ_DRBG_EVP_WEAK;
const EVP_CIPHER* EVP_aes_256_ecb(void) QZ_DRBG_EVP_WEAK;
const EVP_CIPHER* EVP_aes_128_ctr(void) QZ_DRBG_EVP_WEAK;
const EVP_CIPHER* EVP_aes_192_ctr(void) QZ_DRBG_EVP_WEAK;
const EVP_CIPHER* EVP_aes_256_ctr(void) QZ_DRBG_EVP_WEAK;
}

inline bool drbg_ctr_ciphers_present() {
  return EVP_CIPHER_CTX_new != nullptr && EVP_CIPHER_CTX_free != nullptr &&
         EVP_CipherInit_ex != nullptr && EVP_CipherUpdate != nullptr &&
         EVP_aes_128_ecb != nullptr && EVP_aes_192_ecb != nullptr && EVP_aes_256_ecb != nullptr &&
         EVP_aes_128_ctr != nullptr && EVP_aes_192_ctr != nullptr && EVP_aes_256_ctr != nullptr;
}
