// The vector-permutation AES for AltiVec (built with the PowerPC back
// ends only). Its schedules hold the round keys as FIPS-197 bytes, the
// decryption schedule in reverse round order; a schedule serves only these
// routines. All of them take any alignment and never branch or address
// memory on secret data.
#pragma once

#include <cstddef>

#include "tolvane/aes.h"

extern "C" {

// 0; -1 for a null argument, -2 when bits is not 128, 192 or 256.
int vpaes_set_encrypt_key(const unsigned char* userKey, int bits, AES_KEY* key);
int vpaes_set_decrypt_key(const unsigned char* userKey, int bits, AES_KEY* key);

void vpaes_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key);
void vpaes_decrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key);

// CBC over the whole blocks of length; a trailing partial block is left
// alone. ivec is updated.
// Runs of whole blocks, each on its own (ECB); in may equal out.
void vpaes_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                          const AES_KEY* key);
void vpaes_decrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                          const AES_KEY* key);
// Counter mode over whole blocks, the counter in the last four bytes of
// ivec (big-endian, wrapping without a carry); ivec is not changed.
void vpaes_ctr32_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                                const AES_KEY* key, const unsigned char ivec[16]);

void vpaes_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                       const AES_KEY* key, unsigned char* ivec, int enc);
}
