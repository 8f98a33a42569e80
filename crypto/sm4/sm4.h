/* SM4 (GB/T 32907-2016): 128-bit blocks and keys, 32 rounds. */
#ifndef CRYPTO_SM4_SM4_H
#define CRYPTO_SM4_SM4_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SM4_ENCRYPT 1
#define SM4_DECRYPT 0
#define SM4_BLOCK_SIZE 16
#define SM4_KEY_SCHEDULE 32

/* Round keys in encryption order; SM4_decrypt reads them backwards, so one schedule serves both
   directions. */
typedef struct SM4_KEY_st {
  uint32_t rk[SM4_KEY_SCHEDULE];
} SM4_KEY;

/* Always 1. */
int SM4_set_key(const uint8_t* key, SM4_KEY* ks);
/* Handles exactly one 16-byte block; in and out may be the same buffer. */
void SM4_encrypt(const uint8_t* in, uint8_t* out, const SM4_KEY* ks);
void SM4_decrypt(const uint8_t* in, uint8_t* out, const SM4_KEY* ks);

#ifdef __cplusplus
}
#endif

#endif
