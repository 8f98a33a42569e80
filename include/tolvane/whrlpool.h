/* The Whirlpool digest (ISO/IEC 10118-3), over messages of any bit length. */
#ifndef TOLVANE_WHRLPOOL_H
#define TOLVANE_WHRLPOOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WHIRLPOOL_DIGEST_LENGTH (512 / 8)
#define WHIRLPOOL_BBLOCK 512
#define WHIRLPOOL_COUNTER (256 / 8)

typedef struct {
  union {
    unsigned char c[WHIRLPOOL_DIGEST_LENGTH];
    uint64_t q[WHIRLPOOL_DIGEST_LENGTH / 8]; /* for the alignment only */
  } H;
  unsigned char data[WHIRLPOOL_BBLOCK / 8]; /* partial block, most significant bit first */
  unsigned int bitoff;                      /* bits held in data */
  uint32_t bitlen[WHIRLPOOL_COUNTER / 4];   /* message length in bits, least significant word first */
} WHIRLPOOL_CTX;

int WHIRLPOOL_Init(WHIRLPOOL_CTX* c);
int WHIRLPOOL_Update(WHIRLPOOL_CTX* c, const void* inp, size_t bytes);
void WHIRLPOOL_BitUpdate(WHIRLPOOL_CTX* c, const void* inp, size_t bits);
int WHIRLPOOL_Final(unsigned char* md, WHIRLPOOL_CTX* c);
unsigned char* WHIRLPOOL(const void* inp, size_t bytes, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
