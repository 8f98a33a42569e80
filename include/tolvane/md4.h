/* The MD4 (RFC 1320) digest. */
#ifndef TOLVANE_MD4_H
#define TOLVANE_MD4_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD4_CBLOCK 64
#define MD4_LBLOCK (MD4_CBLOCK / 4)
#define MD4_DIGEST_LENGTH 16

typedef struct MD4state_st {
  uint32_t h[4];
  uint32_t bits_low; /* message length in bits, low word */
  uint32_t bits_high;
  unsigned char data[MD4_CBLOCK];
  uint32_t num; /* bytes waiting in data */
} MD4_CTX;

int MD4_Init(MD4_CTX* c);
int MD4_Update(MD4_CTX* c, const void* data, size_t len);
int MD4_Final(unsigned char* md, MD4_CTX* c);
void MD4_Transform(MD4_CTX* c, const unsigned char* block);
unsigned char* MD4(const unsigned char* data, size_t len, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
