/* SHA-1 and SHA-2 digests (FIPS 180-4). */
#ifndef TOLVANE_SHA_H
#define TOLVANE_SHA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the SHA-1 and SHA-2 digests, each as an Init, Update, Final sequence over a
   caller-owned context and as a one-shot call. Update may be repeated with pieces of any length,
   since the context holds an incomplete block between calls. SHA-224 shares the SHA-256 context
   and SHA-384 the SHA-512 one, so the Init chosen must match the Final. */
#define SHA_LBLOCK 16
#define SHA_CBLOCK 64
/* 64 - 8 = 56: the last 8 bytes of the final block hold the bit length. With 56 or more bytes
   waiting, the 0x80 padding byte and the length no longer fit, and a second block is needed. */
#define SHA_LAST_BLOCK (SHA_CBLOCK - 8)
#define SHA_DIGEST_LENGTH 20
#define SHA224_DIGEST_LENGTH 28
#define SHA256_DIGEST_LENGTH 32
#define SHA256_CBLOCK 64
#define SHA384_DIGEST_LENGTH 48
#define SHA512_DIGEST_LENGTH 64
#define SHA512_CBLOCK 128

typedef struct SHAstate_st {
  uint32_t h[5];
  uint32_t bits_low;  /* message length in bits, low word */
  uint32_t bits_high; /* and high word */
  unsigned char data[SHA_CBLOCK];
  uint32_t num; /* bytes waiting in data */
} SHA_CTX;

typedef struct SHA256state_st {
  uint32_t h[8];
  uint32_t bits_low;
  uint32_t bits_high;
  unsigned char data[SHA256_CBLOCK];
  uint32_t num;
  /* The state is 32 bytes for both digests; SHA-224 outputs only the first 28, seven of the eight
     words. */
  uint32_t md_len; /* output length in bytes: 28 or 32 */
} SHA256_CTX;

typedef struct SHA512state_st {
  uint64_t h[8];
  uint64_t bits_low; /* the bit length is a 128-bit count */
  uint64_t bits_high;
  unsigned char data[SHA512_CBLOCK];
  uint32_t num;
  uint32_t md_len; /* 28, 32, 48 or 64 */
} SHA512_CTX;

int SHA1_Init(SHA_CTX* c);
int SHA1_Update(SHA_CTX* c, const void* data, size_t len);
/* md comes first here, the context second, and md needs room for 20 bytes. */
int SHA1_Final(unsigned char* md, SHA_CTX* c);
void SHA1_Transform(SHA_CTX* c, const unsigned char* block);
unsigned char* SHA1(const unsigned char* data, size_t len, unsigned char* md);

int SHA224_Init(SHA256_CTX* c);
int SHA224_Update(SHA256_CTX* c, const void* data, size_t len);
int SHA224_Final(unsigned char* md, SHA256_CTX* c);
unsigned char* SHA224(const unsigned char* data, size_t len, unsigned char* md);
int SHA256_Init(SHA256_CTX* c);
int SHA256_Update(SHA256_CTX* c, const void* data, size_t len);
int SHA256_Final(unsigned char* md, SHA256_CTX* c);
void SHA256_Transform(SHA256_CTX* c, const unsigned char* block);
unsigned char* SHA256(const unsigned char* data, size_t len, unsigned char* md);

int SHA384_Init(SHA512_CTX* c);
int SHA384_Update(SHA512_CTX* c, const void* data, size_t len);
int SHA384_Final(unsigned char* md, SHA512_CTX* c);
unsigned char* SHA384(const unsigned char* data, size_t len, unsigned char* md);
int SHA512_Init(SHA512_CTX* c);
int SHA512_Update(SHA512_CTX* c, const void* data, size_t len);
int SHA512_Final(unsigned char* md, SHA512_CTX* c);
void SHA512_Transform(SHA512_CTX* c, const unsigned char* block);
unsigned char* SHA512(const unsigned char* data, size_t len, unsigned char* md);

#ifdef __cplusplus
}
#endif

#endif
