// SEED in ECB, and CBC, CFB and OFB through the generic mode routines.
#include "tolvane/modes.h"
#include "tolvane/seed.h"

namespace {

// Fits the cipher to the callback type of the mode routines, which hand the key back as an untyped
// pointer; it must point to a SEED_KEY_SCHEDULE.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  SEED_encrypt(in, out, static_cast<const SEED_KEY_SCHEDULE*>(key));
}

void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  SEED_decrypt(in, out, static_cast<const SEED_KEY_SCHEDULE*>(key));
}

}  // namespace

// Handles exactly one 16-byte block; there is no length, so longer data needs a call per block.
extern "C" void SEED_ecb_encrypt(const unsigned char* in, unsigned char* out,
                                 const SEED_KEY_SCHEDULE* ks, int enc) {
  if (enc) {
    SEED_encrypt(in, out, ks);
  } else {
    SEED_decrypt(in, out, ks);
  }
}

// CBC decryption runs the cipher backwards, so the block function has to change along with the
// mode routine.
extern "C" void SEED_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                 const SEED_KEY_SCHEDULE* ks,
                                 unsigned char ivec[SEED_BLOCK_SIZE], int enc) {
  if (enc) {
    CRYPTO_cbc128_encrypt(in, out, len, ks, ivec, encrypt_block);
  } else {
    CRYPTO_cbc128_decrypt(in, out, len, ks, ivec, decrypt_block);
  }
}

// Both directions use encrypt_block, since CFB only XORs the data with encrypted feedback. num
// keeps the position within a block, so it and ivec must be carried unchanged between calls on one
// stream.
extern "C" void SEED_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                    const SEED_KEY_SCHEDULE* ks,
                                    unsigned char ivec[SEED_BLOCK_SIZE], int* num, int enc) {
  CRYPTO_cfb128_encrypt(in, out, len, ks, ivec, num, enc, encrypt_block);
}

// The keystream does not depend on the data, so the same call encrypts and decrypts and no enc is
// needed.
extern "C" void SEED_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                    const SEED_KEY_SCHEDULE* ks,
                                    unsigned char ivec[SEED_BLOCK_SIZE], int* num) {
  CRYPTO_ofb128_encrypt(in, out, len, ks, ivec, num, encrypt_block);
}
