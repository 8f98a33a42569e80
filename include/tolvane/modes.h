/* Block-cipher modes over any 16-byte block cipher.

   Every routine takes the cipher as a function and an opaque key that it
   passes through untouched. Arguments come in the order in, out, len, key,
   ivec, then num and enc where the mode has them, and the cipher function
   last. ivec is the caller's chaining state and num the position inside
   the current keystream block (0 to 15); both are updated in place, so a
   message split over several calls gives the same bytes as one call. */
#ifndef TOLVANE_MODES_H
#define TOLVANE_MODES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One 16-byte block in the direction the caller bound; in may equal out. */
typedef void (*block128_f)(const unsigned char in[16], unsigned char out[16], const void* key);
/* Whole-buffer CBC with the behaviour of CRYPTO_cbc128_encrypt (enc != 0)
   and CRYPTO_cbc128_decrypt (enc == 0). */
typedef void (*cbc128_f)(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                         unsigned char ivec[16], int enc);
/* blocks counter-mode blocks; block i uses ivec with its last four bytes,
   a big-endian number, increased by i modulo 2^32. ivec is not written. */
typedef void (*ctr128_f)(const unsigned char* in, unsigned char* out, size_t blocks,
                         const void* key, const unsigned char ivec[16]);
/* blocks whole CCM blocks: counter blocks from ivec (64-bit counter in the
   last eight bytes, ivec not written), plaintext folded into cmac. */
typedef void (*ccm128_f)(const unsigned char* in, unsigned char* out, size_t blocks,
                         const void* key, const unsigned char ivec[16], unsigned char cmac[16]);

/* CBC. Encryption pads a final partial block with zeros and writes a whole
   block; decryption of a partial tail writes only the tail. */
void CRYPTO_cbc128_encrypt(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                           unsigned char ivec[16], block128_f block);
void CRYPTO_cbc128_decrypt(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                           unsigned char ivec[16], block128_f block);

/* CFB with 128-, 8- and 1-bit segments; block is always the encrypting
   direction. The 1-bit form counts its length in bits; the segment forms
   neither read nor write num. */
void CRYPTO_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                           unsigned char ivec[16], int* num, int enc, block128_f block);
void CRYPTO_cfb128_8_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                             const void* key, unsigned char ivec[16], int* num, int enc,
                             block128_f block);
void CRYPTO_cfb128_1_encrypt(const unsigned char* in, unsigned char* out, size_t bits,
                             const void* key, unsigned char ivec[16], int* num, int enc,
                             block128_f block);

/* Counter mode; ecount_buf keeps the keystream block of the last counter
   used. The block form counts over all 128 bits of ivec, the ctr32 form
   hands runs that do not wrap the low 32 bits to ctr and carries into the
   96-bit prefix itself. */
void CRYPTO_ctr128_encrypt(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                           unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int* num,
                           block128_f block);
void CRYPTO_ctr128_encrypt_ctr32(const unsigned char* in, unsigned char* out, size_t len,
                                 const void* key, unsigned char ivec[16],
                                 unsigned char ecount_buf[16], unsigned int* num, ctr128_f ctr);

/* Output feedback; ivec holds the current keystream block. */
void CRYPTO_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t len, const void* key,
                           unsigned char ivec[16], int* num, block128_f block);

/* GCM. The 64-bit fields are native words: high word first on the
   big-endian target. */
typedef struct {
  uint64_t hi;
  uint64_t lo;
} GCM128_HTABLE_ENTRY;

typedef struct gcm128_context GCM128_CONTEXT;
struct gcm128_context {
  unsigned char Yi[16];  /* counter block: IV part, 32-bit big-endian counter */
  unsigned char EKi[16]; /* keystream block of the block in progress */
  unsigned char EK0[16]; /* E(Y0), added to the hash to make the tag */
  uint64_t len[2];       /* additional-data bytes, message bytes */
  unsigned char Xi[16];  /* running GHASH value; the tag after finish */
  unsigned char H[16];   /* hash key E(0) */
  GCM128_HTABLE_ENTRY Htable[16];
  void (*gmult)(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16]);
  void (*ghash)(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16], const unsigned char* in,
                size_t len);
  unsigned int mres; /* message bytes waiting in Xn; mod 16 the position in EKi */
  unsigned int ares; /* bytes of a partial additional-data block in Xi */
  block128_f block;
  const void* key;
  unsigned char Xn[48]; /* ciphertext waiting to be hashed */
};

void CRYPTO_gcm128_init(GCM128_CONTEXT* ctx, const void* key, block128_f block);
/* A context of its own, initialised as by CRYPTO_gcm128_init; NULL without memory. */
GCM128_CONTEXT* CRYPTO_gcm128_new(void* key, block128_f block);
/* Wipes and frees a context of CRYPTO_gcm128_new; NULL is ignored. */
void CRYPTO_gcm128_release(GCM128_CONTEXT* ctx);
void CRYPTO_gcm128_setiv(GCM128_CONTEXT* ctx, const unsigned char* iv, size_t len);
/* 0; -1 when the additional data would pass 2^61 bytes; -2 after message
   data. */
int CRYPTO_gcm128_aad(GCM128_CONTEXT* ctx, const unsigned char* aad, size_t len);
/* 0; -1 when the message would pass 2^36 - 32 bytes. */
int CRYPTO_gcm128_encrypt(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                          size_t len);
int CRYPTO_gcm128_decrypt(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                          size_t len);
int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                                size_t len, ctr128_f stream);
int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                                size_t len, ctr128_f stream);
/* 0 when the first len bytes of the tag equal tag, 1 when they differ, -1
   for a null tag or len above 16. */
int CRYPTO_gcm128_finish(GCM128_CONTEXT* ctx, const unsigned char* tag, size_t len);
void CRYPTO_gcm128_tag(GCM128_CONTEXT* ctx, unsigned char* tag, size_t len);

/* CCM. nonce is B0 and then the counter block; blocks counts the
   block-cipher calls of encryption under this key. */
typedef struct ccm128_context CCM128_CONTEXT;
struct ccm128_context {
  unsigned char nonce[16];
  unsigned char cmac[16];
  uint64_t blocks;
  block128_f block;
  const void* key;
};

void CRYPTO_ccm128_init(CCM128_CONTEXT* ctx, unsigned int M, unsigned int L, const void* key,
                        block128_f block);
/* 0; -1 when nlen is below 15 - L. */
int CRYPTO_ccm128_setiv(CCM128_CONTEXT* ctx, const unsigned char* nonce, size_t nlen, size_t mlen);
void CRYPTO_ccm128_aad(CCM128_CONTEXT* ctx, const unsigned char* aad, size_t alen);
/* 0; -1 when len differs from the length given to setiv; -2 (encryption
   only) when the key's block budget of 2^61 is spent. */
int CRYPTO_ccm128_encrypt(CCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                          size_t len);
int CRYPTO_ccm128_decrypt(CCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                          size_t len);
int CRYPTO_ccm128_encrypt_ccm64(CCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                                size_t len, ccm128_f stream);
int CRYPTO_ccm128_decrypt_ccm64(CCM128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                                size_t len, ccm128_f stream);
/* M after copying the M-byte tag; 0 (nothing copied) when len is not M. */
size_t CRYPTO_ccm128_tag(CCM128_CONTEXT* ctx, unsigned char* tag, size_t len);

/* Key wrap (RFC 3394) and key wrap with padding (RFC 5649). The wrap
   operations take the encrypting block function, the unwrap operations the
   decrypting one. Results are output lengths; 0 is failure, and a failed
   unwrap leaves zeros in out. in and out may overlap. */
#define CRYPTO128_WRAP_MAX (1UL << 31)

size_t CRYPTO_128_wrap(const void* key, const unsigned char* iv, unsigned char* out,
                       const unsigned char* in, size_t inlen, block128_f block);
size_t CRYPTO_128_unwrap(const void* key, const unsigned char* iv, unsigned char* out,
                         const unsigned char* in, size_t inlen, block128_f block);
size_t CRYPTO_128_wrap_pad(const void* key, const unsigned char* icv, unsigned char* out,
                           const unsigned char* in, size_t inlen, block128_f block);
size_t CRYPTO_128_unwrap_pad(const void* key, const unsigned char* icv, unsigned char* out,
                             const unsigned char* in, size_t inlen, block128_f block);


/* CBC with ciphertext stealing: output as long as the input. The cts128
   forms always exchange the last two ciphertext blocks (inputs of at least
   17 bytes); the nistcts128 forms put the truncated block first and leave
   whole-block inputs as plain CBC (at least 16 bytes). The result is len,
   or 0 with nothing written for a too short input. ivec ends as the last
   ciphertext block in CBC order. */
size_t CRYPTO_cts128_encrypt_block(const unsigned char* in, unsigned char* out, size_t len,
                                   const void* key, unsigned char ivec[16], block128_f block);
size_t CRYPTO_cts128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                             const void* key, unsigned char ivec[16], cbc128_f cbc);
size_t CRYPTO_cts128_decrypt_block(const unsigned char* in, unsigned char* out, size_t len,
                                   const void* key, unsigned char ivec[16], block128_f block);
size_t CRYPTO_cts128_decrypt(const unsigned char* in, unsigned char* out, size_t len,
                             const void* key, unsigned char ivec[16], cbc128_f cbc);
size_t CRYPTO_nistcts128_encrypt_block(const unsigned char* in, unsigned char* out, size_t len,
                                       const void* key, unsigned char ivec[16], block128_f block);
size_t CRYPTO_nistcts128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                 const void* key, unsigned char ivec[16], cbc128_f cbc);
size_t CRYPTO_nistcts128_decrypt_block(const unsigned char* in, unsigned char* out, size_t len,
                                       const void* key, unsigned char ivec[16], block128_f block);
size_t CRYPTO_nistcts128_decrypt(const unsigned char* in, unsigned char* out, size_t len,
                                 const void* key, unsigned char ivec[16], cbc128_f cbc);

/* OCB (RFC 7253). The context holds its keys by reference and owns the
   table of L values, which grows as longer messages need it. */
typedef union {
  uint64_t a[2];
  unsigned char c[16];
} OCB_BLOCK;

/* Whole blocks numbered start_block_num, start_block_num + 1, ... exactly
   as the per-block loop would process them; offset and checksum are
   updated. */
typedef void (*ocb128_f)(const unsigned char* in, unsigned char* out, size_t blocks,
                         const void* key, size_t start_block_num, unsigned char offset_i[16],
                         const unsigned char L_[][16], unsigned char checksum[16]);

typedef struct ocb128_context OCB128_CONTEXT;
struct ocb128_context {
  block128_f encrypt;
  block128_f decrypt;
  void* keyenc;
  void* keydec;
  ocb128_f stream;
  uint32_t l_index;     /* highest i with L_i in the table */
  uint32_t max_l_index; /* entries the table holds */
  OCB_BLOCK l_star;
  OCB_BLOCK l_dollar;
  OCB_BLOCK* l;
  struct {
    uint64_t blocks_hashed;
    uint64_t blocks_processed;
    OCB_BLOCK offset_aad;
    OCB_BLOCK sum;
    OCB_BLOCK offset;
    OCB_BLOCK checksum;
  } sess;
};

OCB128_CONTEXT* CRYPTO_ocb128_new(void* keyenc, void* keydec, block128_f encrypt,
                                  block128_f decrypt, ocb128_f stream);
/* 1, or 0 when the table cannot be allocated. */
int CRYPTO_ocb128_init(OCB128_CONTEXT* ctx, void* keyenc, void* keydec, block128_f encrypt,
                       block128_f decrypt, ocb128_f stream);
/* The copy gets a table of its own; a non-null key replaces the copied one. */
int CRYPTO_ocb128_copy_ctx(OCB128_CONTEXT* dest, OCB128_CONTEXT* src, void* keyenc,
                           void* keydec);
/* 1; -1 (nothing changed) for a nonce length outside 1..15 or a tag length
   outside 1..16. */
int CRYPTO_ocb128_setiv(OCB128_CONTEXT* ctx, const unsigned char* iv, size_t len,
                        size_t taglen);
/* Each stream (additional data, message) takes any number of calls; every
   call but the last of a stream passes whole blocks. 1, or 0 when the
   table cannot grow. */
int CRYPTO_ocb128_aad(OCB128_CONTEXT* ctx, const unsigned char* aad, size_t len);
int CRYPTO_ocb128_encrypt(OCB128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                          size_t len);
int CRYPTO_ocb128_decrypt(OCB128_CONTEXT* ctx, const unsigned char* in, unsigned char* out,
                          size_t len);
/* 0 when the first len bytes of the tag equal tag, 1 otherwise; -1 for a
   length outside 1..16. */
int CRYPTO_ocb128_finish(OCB128_CONTEXT* ctx, const unsigned char* tag, size_t len);
/* 1 after writing len bytes of the tag; -1 for a length outside 1..16. */
int CRYPTO_ocb128_tag(OCB128_CONTEXT* ctx, unsigned char* tag, size_t len);
/* Wipes the context and frees its table; the context itself stays. */
void CRYPTO_ocb128_cleanup(OCB128_CONTEXT* ctx);

/* XTS (IEEE 1619): one data unit per call, with ciphertext stealing for a
   unit that is not a whole number of blocks. block1 runs in the direction
   of the call, block2 encrypts the tweak. */
typedef struct xts128_context XTS128_CONTEXT;
struct xts128_context {
  void* key1;
  void* key2;
  block128_f block1;
  block128_f block2;
};

/* 0; -1 (nothing written) when len is below 16. */
int CRYPTO_xts128_encrypt(const XTS128_CONTEXT* ctx, const unsigned char iv[16],
                          const unsigned char* inp, unsigned char* out, size_t len, int enc);

#ifdef __cplusplus
}
#endif

#endif
