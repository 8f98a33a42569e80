/* ARIA (RFC 5794): 128-bit blocks, 128-, 192- and 256-bit keys. */
#ifndef CRYPTO_ARIA_ARIA_H
#define CRYPTO_ARIA_ARIA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ARIA_ENCRYPT 1
#define ARIA_DECRYPT 0
#define ARIA_BLOCK_SIZE 16
#define ARIA_MAX_KEYS 17

typedef union {
  unsigned char c[ARIA_BLOCK_SIZE];
  uint32_t u[ARIA_BLOCK_SIZE / 4];
} ARIA_u128;

/* Round keys 0 to rounds, word 0 of each its first four bytes big-endian;
 * an encryption or a decryption schedule. */
typedef struct aria_key_st {
  ARIA_u128 rd_key[ARIA_MAX_KEYS];
  unsigned int rounds;
} ARIA_KEY;

/* 0; -1 for a null key or record, -2 for bits other than 128, 192 and 256
 * (the record untouched either way). */
int aria_set_encrypt_key(const unsigned char* userKey, const int bits, ARIA_KEY* key);
int aria_set_decrypt_key(const unsigned char* userKey, const int bits, ARIA_KEY* key);
/* One block in the direction of the schedule; nothing is written for a
 * null pointer or a record with a round count other than 12, 14 and 16. */
void aria_encrypt(const unsigned char* in, unsigned char* out, const ARIA_KEY* key);

#ifdef __cplusplus
}
#endif

#endif
