/* AES block cipher: key schedules and single-block operations. */
#ifndef TOLVANE_AES_H
#define TOLVANE_AES_H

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

#ifdef __cplusplus
}
#endif

#endif
