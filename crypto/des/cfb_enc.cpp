// DES and triple-DES CFB with a chosen feedback width.
#include "crypto/des/des_local.h"

using namespace tolv::des;

// A numbits outside 1 to 64 returns with out and ivec untouched. With 12 bits a unit is two bytes,
// so a length of 5 processes 4.
extern "C" void DES_cfb_encrypt(const unsigned char* in, unsigned char* out, int numbits,
                                long length, DES_key_schedule* schedule, DES_cblock* ivec,
                                int enc) {
  cfb_bits(single_des{schedule}, in, out, numbits, length, *ivec, enc);
}

// The cipher runs forward in both directions; enc decides whether output or input bytes enter the
// register.
extern "C" void DES_ede3_cfb_encrypt(const unsigned char* in, unsigned char* out, int numbits,
                                     long length, DES_key_schedule* ks1, DES_key_schedule* ks2,
                                     DES_key_schedule* ks3, DES_cblock* ivec, int enc) {
  cfb_bits(triple_des{ks1, ks2, ks3}, in, out, numbits, length, *ivec, enc);
}
