/* The DES block cipher (FIPS 46-3): key schedule and block function. */
#ifndef TOLVANE_DES_H
#define TOLVANE_DES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DES_LONG;
typedef unsigned char DES_cblock[8];
typedef unsigned char const_DES_cblock[8];

/* Sixteen round keys of two words each. */
typedef struct DES_ks {
  union {
    DES_cblock cblock;
    DES_LONG deslong[2];
  } ks[16];
} DES_key_schedule;

#define DES_ENCRYPT 1
#define DES_DECRYPT 0

/* Gives every byte of the key odd parity. */
void DES_set_odd_parity(DES_cblock* key);
/* 1 when every byte of the key has odd parity, else 0. */
int DES_check_key_parity(const_DES_cblock* key);
/* 1 when the key is one of the 4 weak or 12 semi-weak keys, all 8 bytes
 * compared (parity bits included), else 0. */
int DES_is_weak_key(const_DES_cblock* key);
/* Expands the key; its parity bits are ignored. */
void DES_set_key_unchecked(const_DES_cblock* key, DES_key_schedule* schedule);
/* 0 with the schedule set; -1 for a byte without odd parity, -2 for a weak
 * key, both leaving the schedule as it was. */
int DES_set_key_checked(const_DES_cblock* key, DES_key_schedule* schedule);
/* The checked form while the opener's check flag is set, else the
 * unchecked form (result 0). Two names for one operation. */
int DES_set_key(const_DES_cblock* key, DES_key_schedule* schedule);
int DES_key_sched(const_DES_cblock* key, DES_key_schedule* schedule);
/* The address of this opener's key-check flag (0 when opened). */
int* DES_check_key_ptr(void);

/* One DES operation on a block held as two words, each read little-endian
 * from four bytes of the block (bytes 0-3, then 4-7). */
void DES_encrypt1(DES_LONG* data, DES_key_schedule* ks, int enc);
/* The sixteen rounds alone, on words already through the initial
 * permutation; the result is ready for the final permutation. */
void DES_encrypt2(DES_LONG* data, DES_key_schedule* ks, int enc);
/* Triple DES (encrypt ks1, decrypt ks2, encrypt ks3) and its inverse, with
 * the permutations applied once. Two-key triple DES passes ks1 as ks3. */
void DES_encrypt3(DES_LONG* data, DES_key_schedule* ks1, DES_key_schedule* ks2,
                  DES_key_schedule* ks3);
void DES_decrypt3(DES_LONG* data, DES_key_schedule* ks1, DES_key_schedule* ks2,
                  DES_key_schedule* ks3);

/* Modes over 8-byte blocks. in and out may be the same buffer; CBC, PCBC
 * and DESX encryption write length rounded up to whole blocks, and their
 * decryption reads whole blocks and writes length bytes. */
void DES_ecb_encrypt(const_DES_cblock* input, DES_cblock* output, DES_key_schedule* ks, int enc);
void DES_ecb3_encrypt(const_DES_cblock* input, DES_cblock* output, DES_key_schedule* ks1,
                      DES_key_schedule* ks2, DES_key_schedule* ks3, int enc);
/* CBC that leaves the last ciphertext block in ivec. */
void DES_ncbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                      DES_key_schedule* schedule, DES_cblock* ivec, int enc);
/* The same output, ivec never written: every call starts from ivec. */
void DES_cbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                     DES_key_schedule* schedule, DES_cblock* ivec, int enc);
void DES_ede3_cbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                          DES_key_schedule* ks1, DES_key_schedule* ks2, DES_key_schedule* ks3,
                          DES_cblock* ivec, int enc);
/* Propagating CBC; ivec is never written. */
void DES_pcbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                      DES_key_schedule* schedule, DES_cblock* ivec, int enc);
/* DESX: CBC whitened with inw before and outw after the cipher. */
void DES_xcbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                      DES_key_schedule* schedule, DES_cblock* ivec, const_DES_cblock* inw,
                      const_DES_cblock* outw, int enc);
/* CFB with numbits (1 to 64) of feedback, each segment left-aligned in
 * (numbits + 7) / 8 bytes; a remainder shorter than a unit is left. */
void DES_cfb_encrypt(const unsigned char* in, unsigned char* out, int numbits, long length,
                     DES_key_schedule* schedule, DES_cblock* ivec, int enc);
void DES_ede3_cfb_encrypt(const unsigned char* in, unsigned char* out, int numbits, long length,
                          DES_key_schedule* ks1, DES_key_schedule* ks2, DES_key_schedule* ks3,
                          DES_cblock* ivec, int enc);
/* 64-bit CFB with the byte position in num (0 to 7). */
void DES_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                       DES_key_schedule* schedule, DES_cblock* ivec, int* num, int enc);
void DES_ede3_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                            DES_key_schedule* ks1, DES_key_schedule* ks2, DES_key_schedule* ks3,
                            DES_cblock* ivec, int* num, int enc);
/* OFB with numbits of feedback: length counts units of (numbits + 7) / 8
 * bytes, each holding its segment in the low bits, little-endian. */
void DES_ofb_encrypt(const unsigned char* in, unsigned char* out, int numbits, long length,
                     DES_key_schedule* schedule, DES_cblock* ivec);
/* 64-bit OFB with the byte position in num. */
void DES_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                       DES_key_schedule* schedule, DES_cblock* ivec, int* num);
void DES_ede3_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                            DES_key_schedule* ks1, DES_key_schedule* ks2, DES_key_schedule* ks3,
                            DES_cblock* ivec, int* num);

/* The traditional DES-based crypt(3): 13 characters and a zero byte into
 * ret (14 bytes); null for a salt character of 0 or 128 and above. */
char* DES_fcrypt(const char* buf, const char* salt, char* ret);
/* The same into a result buffer of the opener that the next call
 * overwrites; concurrent callers should use DES_fcrypt. */
char* DES_crypt(const char* buf, const char* salt);
/* CBC-MAC: the last block into output (when given), bytes 4 to 7 of it as
 * the result. */
DES_LONG DES_cbc_cksum(const unsigned char* input, DES_cblock* output, long length,
                       DES_key_schedule* schedule, const_DES_cblock* ivec);
/* The quadratic checksum of 1 to 4 passes (out_count), each pass's two
 * words into output when given. */
DES_LONG DES_quad_cksum(const unsigned char* input, DES_cblock output[], long length,
                        int out_count, DES_cblock* seed);
void DES_string_to_key(const char* str, DES_cblock* key);
void DES_string_to_2keys(const char* str, DES_cblock* key1, DES_cblock* key2);
/* A random key with odd parity that is not weak; 0 when the random
 * generator fails. */
int DES_random_key(DES_cblock* ret);
const char* DES_options(void);

#ifdef __cplusplus
}
#endif

#endif
