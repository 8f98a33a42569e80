/* Camellia (RFC 3713): 128-bit blocks, 128-, 192- and 256-bit keys. */
#ifndef TOLVANE_CAMELLIA_H
#define TOLVANE_CAMELLIA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAMELLIA_ENCRYPT 1
#define CAMELLIA_DECRYPT 0
#define CAMELLIA_BLOCK_SIZE 16
#define CAMELLIA_TABLE_BYTE_LEN 272
#define CAMELLIA_TABLE_WORD_LEN (CAMELLIA_TABLE_BYTE_LEN / 4)

typedef uint32_t KEY_TABLE_TYPE[CAMELLIA_TABLE_WORD_LEN];

/* The subkeys in the order encryption uses them, each 64-bit subkey as two
 * words (high first); 3 grand rounds for 128-bit keys, else 4. */
typedef struct camellia_key_st {
  union {
    double d;
    KEY_TABLE_TYPE rd_key;
  } u;
  int grand_rounds;
} CAMELLIA_KEY;

/* 0; -1 for a null key or record, -2 for bits other than 128, 192 and 256
 * (the record untouched either way). */
int Camellia_set_key(const unsigned char* userKey, const int bits, CAMELLIA_KEY* key);
void Camellia_encrypt(const unsigned char* in, unsigned char* out, const CAMELLIA_KEY* key);
void Camellia_decrypt(const unsigned char* in, unsigned char* out, const CAMELLIA_KEY* key);
/* Encrypts for enc equal to 1, decrypts for any other value. */
void Camellia_ecb_encrypt(const unsigned char* in, unsigned char* out, const CAMELLIA_KEY* key,
                          const int enc);
/* The generic mode routines over Camellia; CBC encrypts for any non-zero
 * enc. */
void Camellia_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                          const CAMELLIA_KEY* key, unsigned char* ivec, const int enc);
void Camellia_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                             const CAMELLIA_KEY* key, unsigned char* ivec, int* num,
                             const int enc);
void Camellia_cfb1_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                           const CAMELLIA_KEY* key, unsigned char* ivec, int* num, const int enc);
void Camellia_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                           const CAMELLIA_KEY* key, unsigned char* ivec, int* num, const int enc);
void Camellia_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                             const CAMELLIA_KEY* key, unsigned char* ivec, int* num);
void Camellia_ctr128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                             const CAMELLIA_KEY* key, unsigned char ivec[CAMELLIA_BLOCK_SIZE],
                             unsigned char ecount_buf[CAMELLIA_BLOCK_SIZE], unsigned int* num);

#ifdef __cplusplus
}
#endif

#endif
