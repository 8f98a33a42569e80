// DESX: CBC over DES whitened with one block before and one after.
#include "crypto/des/des_local.h"

using namespace tolv::des;

extern "C" void DES_xcbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                                 DES_key_schedule* schedule, DES_cblock* ivec,
                                 const_DES_cblock* inw, const_DES_cblock* outw, int enc) {
  DES_LONG m[2], in_white[2], out_white[2];
  load_block(*ivec, 8, m);
  load_block(*inw, 8, in_white);
  load_block(*outw, 8, out_white);
  for (long left = length; left > 0; left -= 8, input += 8, output += 8) {
    DES_LONG d[2];
    if (enc) {
      load_block(input, left, d);
      d[0] ^= in_white[0] ^ m[0];
      d[1] ^= in_white[1] ^ m[1];
      DES_encrypt1(d, schedule, DES_ENCRYPT);
      // Chaining uses the ciphertext after output whitening, the same value that is stored.
      m[0] = d[0] ^= out_white[0];
      m[1] = d[1] ^= out_white[1];
      // A full block is written even for a short tail: length 10 yields 16 bytes of output.
      // Decryption likewise reads whole blocks and passes left only when storing.
      store_block(d, output, 8);
    } else {
      DES_LONG c[2];
      load_block(input, 8, c);
      d[0] = c[0] ^ out_white[0];
      d[1] = c[1] ^ out_white[1];
      DES_encrypt1(d, schedule, DES_DECRYPT);
      d[0] ^= m[0] ^ in_white[0];
      d[1] ^= m[1] ^ in_white[1];
      store_block(d, output, left);
      // The chaining value comes from c, since d now holds plaintext.
      m[0] = c[0];
      m[1] = c[1];
    }
  }
  // Handing the last ciphertext block back lets the next call continue the chain.
  store_block(m, *ivec, 8);
}
