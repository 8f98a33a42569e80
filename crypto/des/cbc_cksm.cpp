// The DES CBC-MAC checksum.
#include "crypto/des/des_local.h"

using namespace tolv::des;

// CBC encryption that keeps just the last block. With a length of zero or less nothing is
// encrypted and the result is the IV itself; ivec is not written.
extern "C" DES_LONG DES_cbc_cksum(const unsigned char* input, DES_cblock* output, long length,
                                  DES_key_schedule* schedule, const_DES_cblock* ivec) {
  DES_LONG m[2];
  load_block(*ivec, 8, m);
  for (long left = length; left > 0; left -= 8, input += 8) {
    DES_LONG d[2];
    load_block(input, left, d);
    m[0] ^= d[0];
    m[1] ^= d[1];
    DES_encrypt1(m, schedule, DES_ENCRYPT);
  }
  unsigned char last[8];
  store_block(m, last, 8);
  if (output != nullptr) std::copy(last, last + 8, *output);
  // Bytes 4 to 7 are read big-endian: 01 02 03 04 return 0x01020304.
  return DES_LONG{last[4]} << 24 | DES_LONG{last[5]} << 16 | DES_LONG{last[6]} << 8 | last[7];
}
