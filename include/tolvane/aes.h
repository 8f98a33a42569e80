/* AES block cipher: key schedules and single-block operations. */
#ifndef TOLVANE_AES_H
#define TOLVANE_AES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AES_ENCRYPT 1
#define AES_DECRYPT 0
#define AES_MAXNR 14
#define AES_BLOCK_SIZE 16

/* 60 round-key words, then the round count (10, 12 or 14) at byte 240.
   The round keys are in the format of the implementation that filled
   them, so a schedule is only used with that implementation's routines. */
struct aes_key_st {
  uint32_t rd_key[4 * (AES_MAXNR + 1)];
  int rounds;
};
typedef struct aes_key_st AES_KEY;

/* 0 on success, -1 for a null argument, -2 when bits is not 128, 192 or
   256; key is left untouched on failure. */
int AES_set_encrypt_key(const unsigned char* userKey, const int bits, AES_KEY* key);
int AES_set_decrypt_key(const unsigned char* userKey, const int bits, AES_KEY* key);

/* One 16-byte block; in may equal out. */
void AES_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key);
void AES_decrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key);


/* "aes(partial)" */
const char* AES_options(void);

/* The portable AES over the generic modes. ECB, CBC and IGE decryption
   take a decryption schedule; everything else an encryption schedule. */
void AES_ecb_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key,
                     const int enc);
void AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                     const AES_KEY* key, unsigned char* ivec, const int enc);
void AES_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                        const AES_KEY* key, unsigned char* ivec, int* num, const int enc);
/* length counts bits. */
void AES_cfb1_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                      const AES_KEY* key, unsigned char* ivec, int* num, const int enc);
void AES_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                      const AES_KEY* key, unsigned char* ivec, int* num, const int enc);
void AES_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                        const AES_KEY* key, unsigned char* ivec, int* num);

/* Infinite garble extension; ivec is 32 bytes (previous ciphertext, then
   previous plaintext) and carries the chain into the next call. A call
   with null pointers, an enc other than AES_ENCRYPT or AES_DECRYPT, or a
   length that is not a multiple of 16 is refused: nothing is written. */
void AES_ige_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                     const AES_KEY* key, unsigned char* ivec, const int enc);
/* A forward and a backward IGE pass under key, so that every output byte
   depends on every input byte; ivec (64 bytes) is only read and key2 is
   not used. Refused as above, and also when in and out overlap. */
void AES_bi_ige_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                        const AES_KEY* key, const AES_KEY* key2, const unsigned char* ivec,
                        const int enc);

/* RFC 3394 key wrap; the output length, or 0. Unwrapping takes a
   decryption schedule. */
int AES_wrap_key(AES_KEY* key, const unsigned char* iv, unsigned char* out,
                 const unsigned char* in, unsigned int inlen);
int AES_unwrap_key(AES_KEY* key, const unsigned char* iv, unsigned char* out,
                   const unsigned char* in, unsigned int inlen);

#ifdef __cplusplus
}
#endif

#endif
