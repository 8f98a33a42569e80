/* RC2 (RFC 2268): 64-bit blocks, keys of 1 to 128 bytes with a separate
 * effective key length in bits. */
#ifndef TOLVANE_RC2_H
#define TOLVANE_RC2_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RC2_ENCRYPT 1
#define RC2_DECRYPT 0
#define RC2_BLOCK 8
#define RC2_KEY_LENGTH 16

typedef uint32_t RC2_INT;

typedef struct rc2_key_st {
  RC2_INT data[64];
} RC2_KEY;

/* Keys from len bytes (at most 128 used) with bits effective key bits (0
 * or below, or above 1024, is 1024); a length of 0 or below is refused and
 * leaves the record as it was. */
void RC2_set_key(RC2_KEY* key, int len, const unsigned char* data, int bits);
/* One block held as two little-endian words, in place. */
void RC2_encrypt(uint32_t* data, RC2_KEY* key);
void RC2_decrypt(uint32_t* data, RC2_KEY* key);
void RC2_ecb_encrypt(const unsigned char* in, unsigned char* out, RC2_KEY* key, int enc);
void RC2_cbc_encrypt(const unsigned char* in, unsigned char* out, long length, RC2_KEY* ks,
                     unsigned char* iv, int enc);
void RC2_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                       RC2_KEY* schedule, unsigned char* ivec, int* num, int enc);
void RC2_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                       RC2_KEY* schedule, unsigned char* ivec, int* num);

#ifdef __cplusplus
}
#endif

#endif
