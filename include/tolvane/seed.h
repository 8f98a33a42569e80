/* SEED (RFC 4269): 128-bit blocks and keys, 16 rounds. */
#ifndef TOLVANE_SEED_H
#define TOLVANE_SEED_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Expands a SEED key once into a schedule that the single-block and mode routines then read
   through a const pointer. The chaining modes keep their state in the caller's ivec, plus num for
   CFB and OFB. */
#define SEED_BLOCK_SIZE 16
#define SEED_KEY_LENGTH 16

typedef struct seed_key_st {
  /* Two 32-bit subkeys per round: 16 * 2 = 32 words. */
  uint32_t data[32];
} SEED_KEY_SCHEDULE;

void SEED_set_key(const unsigned char rawkey[SEED_KEY_LENGTH], SEED_KEY_SCHEDULE* ks);
void SEED_encrypt(const unsigned char s[SEED_BLOCK_SIZE], unsigned char d[SEED_BLOCK_SIZE],
                  const SEED_KEY_SCHEDULE* ks);
void SEED_decrypt(const unsigned char s[SEED_BLOCK_SIZE], unsigned char d[SEED_BLOCK_SIZE],
                  const SEED_KEY_SCHEDULE* ks);
/* enc non-zero encrypts. */
void SEED_ecb_encrypt(const unsigned char* in, unsigned char* out, const SEED_KEY_SCHEDULE* ks,
                      int enc);
/* The generic CBC, 128-bit CFB and OFB routines over SEED. */
void SEED_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                      const SEED_KEY_SCHEDULE* ks, unsigned char ivec[SEED_BLOCK_SIZE], int enc);
/* num is the offset in the current 16-byte block, 0 at the start; 20 bytes later it is 4. Pass
   ivec and num on unchanged to continue. */
void SEED_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                         const SEED_KEY_SCHEDULE* ks, unsigned char ivec[SEED_BLOCK_SIZE],
                         int* num, int enc);
void SEED_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                         const SEED_KEY_SCHEDULE* ks, unsigned char ivec[SEED_BLOCK_SIZE],
                         int* num);

#ifdef __cplusplus
}
#endif

#endif
