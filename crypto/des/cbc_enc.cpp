// DES and triple-DES CBC.
#include "crypto/des/des_local.h"

using namespace tolv::des;

// Differs from DES_cbc_encrypt in the last argument alone: here ivec is updated, so that a
// following call continues the chain, while DES_cbc_encrypt leaves it as it was.
extern "C" void DES_ncbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                                 DES_key_schedule* schedule, DES_cblock* ivec, int enc) {
  cbc(single_des{schedule}, input, output, length, *ivec, enc, true);
}

extern "C" void DES_cbc_encrypt(const unsigned char* input, unsigned char* output, long length,
                                DES_key_schedule* schedule, DES_cblock* ivec, int enc) {
  cbc(single_des{schedule}, input, output, length, *ivec, enc, false);
}

// Each block is encrypted with ks1, decrypted with ks2 and encrypted with ks3, so three equal
// schedules give single DES.
extern "C" void DES_ede3_cbc_encrypt(const unsigned char* input, unsigned char* output,
                                     long length, DES_key_schedule* ks1, DES_key_schedule* ks2,
                                     DES_key_schedule* ks3, DES_cblock* ivec, int enc) {
  cbc(triple_des{ks1, ks2, ks3}, input, output, length, *ivec, enc, true);
}
