// Propagating CBC: the chaining value is plaintext XOR ciphertext, so a
// changed block garbles everything after it.
#include "crypto/des/des_local.h"

using namespace tolv::des;

extern "C" void DES_pcbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                                 DES_key_schedule* schedule, DES_cblock* ivec, int enc) {
  DES_LONG m[2];
  load_block(*ivec, 8, m);
  for (long left = length; left > 0; left -= 8, input += 8, output += 8) {
    DES_LONG p[2], c[2];
    if (enc) {
      load_block(input, left, p);
      c[0] = p[0] ^ m[0];
      c[1] = p[1] ^ m[1];
      DES_encrypt1(c, schedule, DES_ENCRYPT);
      store_block(c, output, 8);
    } else {
      load_block(input, 8, c);
      p[0] = c[0];
      p[1] = c[1];
      DES_encrypt1(p, schedule, DES_DECRYPT);
      p[0] ^= m[0];
      p[1] ^= m[1];
      store_block(p, output, left);
    }
    m[0] = p[0] ^ c[0];
    m[1] = p[1] ^ c[1];
  }
}
