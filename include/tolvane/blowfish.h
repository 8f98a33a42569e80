/* The Blowfish block cipher: 64-bit blocks, keys of up to 72 bytes. */
#ifndef TOLVANE_BLOWFISH_H
#define TOLVANE_BLOWFISH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BF_ENCRYPT 1
#define BF_DECRYPT 0
#define BF_ROUNDS 16
#define BF_BLOCK 8

typedef uint32_t BF_LONG;

typedef struct bf_key_st {
  BF_LONG P[BF_ROUNDS + 2];
  BF_LONG S[4 * 256];
} BF_KEY;

/* Keys the record from len bytes (bytes past 72 are not used); a length
 * of 0 or below is refused and leaves the record as it was. */
void BF_set_key(BF_KEY* key, int len, const unsigned char* data);
/* One block held as two words: data[0] the left half, data[1] the right,
 * each read big-endian from the block. */
void BF_encrypt(BF_LONG* data, const BF_KEY* key);
void BF_decrypt(BF_LONG* data, const BF_KEY* key);
void BF_ecb_encrypt(const unsigned char* in, unsigned char* out, const BF_KEY* key, int enc);
/* CBC, 64-bit CFB and 64-bit OFB; ivec is updated, num is the position in
 * the current keystream block (0 to 7). */
void BF_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                    const BF_KEY* schedule, unsigned char* ivec, int enc);
void BF_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                      const BF_KEY* schedule, unsigned char* ivec, int* num, int enc);
void BF_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                      const BF_KEY* schedule, unsigned char* ivec, int* num);
const char* BF_options(void);

#ifdef __cplusplus
}
#endif

#endif
