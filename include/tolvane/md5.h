/* The MD5 (RFC 1321) digest. */
#ifndef TOLVANE_MD5_H
#define TOLVANE_MD5_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD5_CBLOCK 64
#define MD5_LBLOCK (MD5_CBLOCK / 4)
#define MD5_DIGEST_LENGTH 16

typedef struct MD5state_st {
  uint32_t h[4];
  uint32_t bits_low; /* message length in bits, low word */
  uint32_t bits_high;
  unsigned char data[MD5_CBLOCK];
  uint32_t num; /* bytes waiting in data */
} MD5_CTX;

int MD5_Init(MD5_CTX* c);
int MD5_Update(MD5_CTX* c, const void* data, size_t len);
int MD5_Final(unsigned char* md, MD5_CTX* c);
void MD5_Transform(MD5_CTX* c, const unsigned char* block);
unsigned char* MD5(const unsigned char* data, size_t len, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
