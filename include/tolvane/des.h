/* The DES block cipher (FIPS 46-3): key schedule and block function. */
#ifndef TOLVANE_DES_H
#define TOLVANE_DES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DES_LONG;
typedef unsigned char DES_cblock[8];
typedef unsigned char const_DES_cblock[8];

/* Sixteen round keys of two words each. */
typedef struct DES_ks {
  union {
    DES_cblock cblock;
    DES_LONG deslong[2];
  } ks[16];
} DES_key_schedule;

#define DES_ENCRYPT 1
#define DES_DECRYPT 0

/* Gives every byte of the key odd parity. */
void DES_set_odd_parity(DES_cblock* key);
/* Expands the key; its parity bits are ignored. */
void DES_set_key_unchecked(const_DES_cblock* key, DES_key_schedule* schedule);
/* One DES operation on a block held as two words, each read little-endian
 * from four bytes of the block (bytes 0-3, then 4-7). */
void DES_encrypt1(DES_LONG* data, DES_key_schedule* ks, int enc);
/* The sixteen rounds alone, on words already through the initial
 * permutation; the result is ready for the final permutation. */
void DES_encrypt2(DES_LONG* data, DES_key_schedule* ks, int enc);

#ifdef __cplusplus
}
#endif

#endif
