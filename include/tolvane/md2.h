/* The MD2 digest (RFC 1319). */
#ifndef TOLVANE_MD2_H
#define TOLVANE_MD2_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD2_BLOCK 16
#define MD2_DIGEST_LENGTH 16

typedef unsigned char MD2_INT;

typedef struct MD2state_st {
  int num; /* bytes waiting in data */
  unsigned char data[MD2_BLOCK];
  MD2_INT cksm[MD2_BLOCK];  /* running checksum */
  MD2_INT state[MD2_BLOCK]; /* the digest state */
} MD2_CTX;

const char* MD2_options(void);
int MD2_Init(MD2_CTX* c);
int MD2_Update(MD2_CTX* c, const unsigned char* data, size_t len);
int MD2_Final(unsigned char* md, MD2_CTX* c);
unsigned char* MD2(const unsigned char* data, size_t len, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
