// Blowfish in ECB, CBC, 64-bit CFB and 64-bit OFB.
#include "crypto/block64_modes.h"
#include "tolvane/blowfish.h"

namespace {

using namespace tolv::block64;

struct blowfish {
  static constexpr bool big_endian = true;
  const BF_KEY* key;
  void encrypt(BF_LONG d[2]) const { BF_encrypt(d, key); }
  void decrypt(BF_LONG d[2]) const { BF_decrypt(d, key); }
};

}  // namespace

extern "C" void BF_ecb_encrypt(const unsigned char* in, unsigned char* out, const BF_KEY* key,
                               int enc) {
  ecb(blowfish{key}, in, out, enc);
}

extern "C" void BF_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                               const BF_KEY* schedule, unsigned char* ivec, int enc) {
  cbc(blowfish{schedule}, in, out, length, ivec, enc, true);
}

extern "C" void BF_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                 const BF_KEY* schedule, unsigned char* ivec, int* num, int enc) {
  cfb64(blowfish{schedule}, in, out, length, ivec, num, enc);
}

extern "C" void BF_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                 const BF_KEY* schedule, unsigned char* ivec, int* num) {
  ofb64(blowfish{schedule}, in, out, length, ivec, num);
}
