/* CAST-128 (CAST5): 64-bit blocks, keys of 5 to 16 bytes. */
#ifndef TOLVANE_CAST_H
#define TOLVANE_CAST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAST_ENCRYPT 1
#define CAST_DECRYPT 0
#define CAST_BLOCK 8
#define CAST_KEY_LENGTH 16

typedef uint32_t CAST_LONG;

/* Per round the masking key and the rotation plus 16; short_key runs 12
 * rounds for keys of 10 bytes or fewer. */
typedef struct cast_key_st {
  CAST_LONG data[32];
  int short_key;
} CAST_KEY;

/* Keys from the first len bytes (at most 16, zero-padded); a length of 0
 * or below gives the all-zero key. */
void CAST_set_key(CAST_KEY* key, int len, const unsigned char* data);
void CAST_ecb_encrypt(const unsigned char* in, unsigned char* out, const CAST_KEY* key, int enc);
/* One block held as two big-endian words, in place. */
void CAST_encrypt(CAST_LONG* data, const CAST_KEY* key);
void CAST_decrypt(CAST_LONG* data, const CAST_KEY* key);
void CAST_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                      const CAST_KEY* ks, unsigned char* iv, int enc);
void CAST_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                        const CAST_KEY* schedule, unsigned char* ivec, int* num, int enc);
void CAST_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                        const CAST_KEY* schedule, unsigned char* ivec, int* num);

#ifdef __cplusplus
}
#endif

#endif
