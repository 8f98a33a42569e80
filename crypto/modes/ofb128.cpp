// Output feedback over any 16-byte block function.
#include "crypto/modes/ofb128.h"

// Passes the shared OFB loop a callable built from block and key; ivec and num carry the keystream
// position between calls.
extern "C" void CRYPTO_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16], int* num,
                                      block128_f block) {
  modes::ofb::crypt(in, out, len, ivec, num, modes::block_call(block, key));
}
