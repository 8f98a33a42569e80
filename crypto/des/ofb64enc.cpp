// DES and triple-DES 64-bit OFB.
#include "crypto/des/des_local.h"

using namespace tolv::des;

// There is no enc argument: XOR with the same key stream both encrypts and decrypts. ivec and num
// carry the stream position, so pass both on unchanged to continue a message.
extern "C" void DES_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                  DES_key_schedule* schedule, DES_cblock* ivec, int* num) {
  ofb64(single_des{schedule}, in, out, length, *ivec, num);
}

extern "C" void DES_ede3_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                       DES_key_schedule* ks1, DES_key_schedule* ks2,
                                       DES_key_schedule* ks3, DES_cblock* ivec, int* num) {
  ofb64(triple_des{ks1, ks2, ks3}, in, out, length, *ivec, num);
}
