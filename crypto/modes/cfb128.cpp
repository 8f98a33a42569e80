// Cipher feedback over any 16-byte block function.
#include "crypto/modes/cfb128.h"

using modes::block_call;

// Provides the C entry points for cipher feedback by binding block and key into one callable and
// passing it to the templates in cfb128.h. Only this full-block form uses num, which carries the
// position within the register between calls.
extern "C" void CRYPTO_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16], int* num, int enc,
                                      block128_f block) {
  modes::cfb::crypt128(in, out, len, ivec, num, enc, block_call(block, key));
}

extern "C" void CRYPTO_cfb128_8_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                        const void* key, unsigned char ivec[16], int*, int enc,
                                        block128_f block) {
  modes::cfb::crypt8(in, out, len, ivec, enc, block_call(block, key));
}

// The length counts bits, taken from the high end of each byte, and each bit costs one cipher
// call.
extern "C" void CRYPTO_cfb128_1_encrypt(const unsigned char* in, unsigned char* out, size_t bits,
                                        const void* key, unsigned char ivec[16], int*, int enc,
                                        block128_f block) {
  modes::cfb::crypt1(in, out, bits, ivec, enc, block_call(block, key));
}
