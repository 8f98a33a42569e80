/* RC5-32 (RFC 2040): 64-bit blocks, 8, 12 or 16 rounds, keys of up to 255
 * bytes. */
#ifndef TOLVANE_RC5_H
#define TOLVANE_RC5_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RC5_ENCRYPT 1
#define RC5_DECRYPT 0
#define RC5_32_BLOCK 8
#define RC5_32_KEY_LENGTH 16
#define RC5_8_ROUNDS 8
#define RC5_12_ROUNDS 12
#define RC5_16_ROUNDS 16

typedef uint32_t RC5_32_INT;

typedef struct rc5_key_st {
  int rounds;
  RC5_32_INT data[2 * (RC5_16_ROUNDS + 1)];
} RC5_32_KEY;

/* Keys from len bytes; rounds other than 8, 12 and 16 become 16. A length
 * below 0 or above 255 is refused and leaves the record as it was. */
void RC5_32_set_key(RC5_32_KEY* key, int len, const unsigned char* data, int rounds);
/* One block held as two little-endian words, in place. */
void RC5_32_encrypt(uint32_t* data, RC5_32_KEY* key);
void RC5_32_decrypt(uint32_t* data, RC5_32_KEY* key);
void RC5_32_ecb_encrypt(const unsigned char* in, unsigned char* out, RC5_32_KEY* key, int enc);
void RC5_32_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                        RC5_32_KEY* ks, unsigned char* iv, int enc);
void RC5_32_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                          RC5_32_KEY* schedule, unsigned char* ivec, int* num, int enc);
void RC5_32_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                          RC5_32_KEY* schedule, unsigned char* ivec, int* num);

#ifdef __cplusplus
}
#endif

#endif
