/* IDEA: 64-bit blocks, 128-bit keys. */
#ifndef TOLVANE_IDEA_H
#define TOLVANE_IDEA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IDEA_ENCRYPT 1
#define IDEA_DECRYPT 0
#define IDEA_BLOCK 8
#define IDEA_KEY_LENGTH 16

typedef unsigned int IDEA_INT;

/* Nine rows of six 16-bit subkeys: eight rounds and the output step. */
typedef struct idea_key_st {
  IDEA_INT data[9][6];
} IDEA_KEY_SCHEDULE;

void IDEA_set_encrypt_key(const unsigned char* key, IDEA_KEY_SCHEDULE* ks);
/* The decryption schedule of an encryption schedule (another record). */
void IDEA_set_decrypt_key(IDEA_KEY_SCHEDULE* ek, IDEA_KEY_SCHEDULE* dk);
/* One block held as two big-endian words, in the direction of the
 * schedule it is given. */
void IDEA_encrypt(uint32_t* in, IDEA_KEY_SCHEDULE* ks);
void IDEA_ecb_encrypt(const unsigned char* in, unsigned char* out, IDEA_KEY_SCHEDULE* ks);
/* CBC decryption takes a decryption schedule; CFB and OFB always take an
 * encryption schedule. */
void IDEA_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                      IDEA_KEY_SCHEDULE* ks, unsigned char* iv, int enc);
void IDEA_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                        IDEA_KEY_SCHEDULE* ks, unsigned char* iv, int* num, int enc);
void IDEA_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                        IDEA_KEY_SCHEDULE* ks, unsigned char* iv, int* num);
const char* IDEA_options(void);

#ifdef __cplusplus
}
#endif

#endif
