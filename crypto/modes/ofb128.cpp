// Output feedback: ivec is the keystream block and is encrypted in place
// whenever a byte needs the next one.
#include "crypto/modes/modes_local.h"

using modes::encrypt_block;

extern "C" void CRYPTO_ofb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16], int* num,
                                      block128_f block) {
  unsigned n = static_cast<unsigned>(*num);
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) *out++ = *in++ ^ ivec[n];
  if (modes::aligned4(in, out, ivec)) {
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      encrypt_block(block, ivec, ivec, key);
      modes::xor_block_words(out, in, ivec);
    }
    if (len != 0) {
      encrypt_block(block, ivec, ivec, key);
      for (; len != 0; --len, ++n) out[n] = in[n] ^ ivec[n];
    }
  } else {
    for (; len != 0; --len, n = (n + 1) % 16) {
      if (n == 0) encrypt_block(block, ivec, ivec, key);
      *out++ = *in++ ^ ivec[n];
    }
  }
  *num = static_cast<int>(n);
}
