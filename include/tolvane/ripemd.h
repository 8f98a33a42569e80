/* The RIPEMD-160 (ISO/IEC 10118-3) digest. */
#ifndef TOLVANE_RIPEMD_H
#define TOLVANE_RIPEMD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Holds the state of an incremental RIPEMD-160 run, started by Init, fed by Update and closed by
   Final, beside a one-call form. */
#define RIPEMD160_CBLOCK 64
#define RIPEMD160_LBLOCK (RIPEMD160_CBLOCK / 4)
#define RIPEMD160_DIGEST_LENGTH 20

typedef struct RIPEMD160state_st {
  uint32_t h[5];
  uint32_t bits_low; /* message length in bits, low word */
  /* High word of the same count: 536870912 bytes are 2^32 bits, giving bits_low 0 and bits_high 1. */
  uint32_t bits_high;
  unsigned char data[RIPEMD160_CBLOCK];
  uint32_t num; /* bytes waiting in data */
} RIPEMD160_CTX;

int RIPEMD160_Init(RIPEMD160_CTX* c);
int RIPEMD160_Update(RIPEMD160_CTX* c, const void* data, size_t len);
int RIPEMD160_Final(unsigned char* md, RIPEMD160_CTX* c);
void RIPEMD160_Transform(RIPEMD160_CTX* c, const unsigned char* block);
unsigned char* RIPEMD160(const unsigned char* data, size_t len, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
