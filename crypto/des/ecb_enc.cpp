// DES and triple DES on one block.
#include "crypto/des/des_local.h"

using namespace tolv::des;

// The block is copied into d before anything is written, so input and output may be the same
// block.
extern "C" void DES_ecb_encrypt(const_DES_cblock* input, DES_cblock* output, DES_key_schedule* ks,
                                int enc) {
  DES_LONG d[2];
  load_block(*input, 8, d);
  DES_encrypt1(d, ks, enc);
  store_block(d, *output, 8);
}

extern "C" void DES_ecb3_encrypt(const_DES_cblock* input, DES_cblock* output,
                                 DES_key_schedule* ks1, DES_key_schedule* ks2,
                                 DES_key_schedule* ks3, int enc) {
  DES_LONG d[2];
  load_block(*input, 8, d);
  if (enc) {
    DES_encrypt3(d, ks1, ks2, ks3);
  } else {
    // The schedules keep their order here, because DES_decrypt3 itself applies them from ks3 back
    // to ks1.
    DES_decrypt3(d, ks1, ks2, ks3);
  }
  store_block(d, *output, 8);
}
