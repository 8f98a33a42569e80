// Output feedback over any way of calling the block cipher: encrypt(in,
// out) encrypts one block, in may equal out. ivec is the keystream block
// and is encrypted in place whenever a byte needs the next one.
#pragma once

#include <cstddef>

#include "crypto/modes/modes_local.h"

namespace modes::ofb {

template <class Encrypt>
void crypt(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
           int* num, Encrypt encrypt) {
  unsigned n = static_cast<unsigned>(*num);
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) *out++ = *in++ ^ ivec[n];
  if (aligned4(in, out, ivec)) {
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      encrypt(ivec, ivec);
      xor_block_words(out, in, ivec);
    }
    if (len != 0) {
      encrypt(ivec, ivec);
      for (; len != 0; --len, ++n) out[n] = in[n] ^ ivec[n];
    }
  } else {
    for (; len != 0; --len, n = (n + 1) % 16) {
      if (n == 0) encrypt(ivec, ivec);
      *out++ = *in++ ^ ivec[n];
    }
  }
  *num = static_cast<int>(n);
}

}  // namespace modes::ofb
