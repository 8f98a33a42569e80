/* The MDC-2 digest (ISO/IEC 10118-2): two DES encryptions per 8-byte block. */
#ifndef TOLVANE_MDC2_H
#define TOLVANE_MDC2_H

#include <stddef.h>

#include "tolvane/des.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MDC2_BLOCK 8
#define MDC2_DIGEST_LENGTH 16

typedef struct mdc2_ctx_st {
  unsigned int num; /* bytes waiting in data */
  unsigned char data[MDC2_BLOCK];
  DES_cblock h;  /* key of the first encryption */
  DES_cblock hh; /* key of the second */
  int pad_type;  /* 1: zeros after a partial last block; 2: 0x80, then zeros, always */
} MDC2_CTX;

int MDC2_Init(MDC2_CTX* c);
int MDC2_Update(MDC2_CTX* c, const unsigned char* data, size_t len);
int MDC2_Final(unsigned char* md, MDC2_CTX* c);
unsigned char* MDC2(const unsigned char* data, size_t len, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
