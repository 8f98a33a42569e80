// CAST-128 in ECB, CBC, 64-bit CFB and 64-bit OFB.
#include "crypto/block64_modes.h"
#include "tolvane/cast.h"

namespace {

using namespace tolv::block64;

// Gives the block64 templates the cipher as a type: a block is two words, changed in place. It
// holds only a pointer, so the key must outlive the call it is passed to.
struct cast128 {
  static constexpr bool big_endian = true;
  const CAST_KEY* key;
  void encrypt(CAST_LONG d[2]) const { CAST_encrypt(d, key); }
  void decrypt(CAST_LONG d[2]) const { CAST_decrypt(d, key); }
};

}  // namespace

extern "C" void CAST_ecb_encrypt(const unsigned char* in, unsigned char* out, const CAST_KEY* key,
                                 int enc) {
  ecb(cast128{key}, in, out, enc);
}

extern "C" void CAST_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                                 const CAST_KEY* ks, unsigned char* iv, int enc) {
  cbc(cast128{ks}, in, out, length, iv, enc, true);
}

extern "C" void CAST_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                   const CAST_KEY* schedule, unsigned char* ivec, int* num,
                                   int enc) {
  // The caller keeps ivec and num between calls, so that a stream can continue in the middle of a
  // block.
  cfb64(cast128{schedule}, in, out, length, ivec, num, enc);
}

extern "C" void CAST_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                   const CAST_KEY* schedule, unsigned char* ivec, int* num) {
  // OFB XORs a keystream, so encryption and decryption are the same call and no enc is taken.
  ofb64(cast128{schedule}, in, out, length, ivec, num);
}
