// The RC5-32 rounds and its modes.
#include <bit>

#include "crypto/block64_modes.h"
#include "tolvane/rc5.h"

namespace {

using namespace tolv::block64;

// 8 rounds always, 12 or 16 when the record says so.
int round_count(const RC5_32_KEY* key) {
  return key->rounds == RC5_12_ROUNDS || key->rounds == RC5_16_ROUNDS ? key->rounds : 8;
}

// Lends the key to the mode templates, which call it on two-word blocks; the key must outlive the
// call.
struct rc5 {
  static constexpr bool big_endian = false;
  RC5_32_KEY* key;
  void encrypt(std::uint32_t d[2]) const { RC5_32_encrypt(d, key); }
  void decrypt(std::uint32_t d[2]) const { RC5_32_decrypt(d, key); }
};

}  // namespace

// Words s[0] and s[1] are added before the first round, and round r then takes s[2r] and s[2r +
// 1]. With 12 rounds the last word read is s[25].
extern "C" void RC5_32_encrypt(uint32_t* data, RC5_32_KEY* key) {
  const RC5_32_INT* s = key->data;
  RC5_32_INT a = data[0] + s[0], b = data[1] + s[1];
  for (int r = 1, n = round_count(key); r <= n; ++r) {
    // Only the low five bits of the other half set the rotation, which keeps it within 0..31. The
    // second line uses the a just computed, so the two cannot be swapped.
    a = std::rotl(a ^ b, static_cast<int>(b & 31)) + s[2 * r];
    b = std::rotl(b ^ a, static_cast<int>(a & 31)) + s[2 * r + 1];
  }
  data[0] = a;
  data[1] = b;
}

extern "C" void RC5_32_decrypt(uint32_t* data, RC5_32_KEY* key) {
  const RC5_32_INT* s = key->data;
  RC5_32_INT a = data[0], b = data[1];
  for (int r = round_count(key); r >= 1; --r) {
    // Here b is recovered first, because encryption mixed it with the final a of the round, which
    // is still at hand. The restored b is then what a was rotated and mixed with.
    b = std::rotr(b - s[2 * r + 1], static_cast<int>(a & 31)) ^ a;
    a = std::rotr(a - s[2 * r], static_cast<int>(b & 31)) ^ b;
  }
  // The two words added before the first round come off last.
  data[0] = a - s[0];
  data[1] = b - s[1];
}

extern "C" void RC5_32_ecb_encrypt(const unsigned char* in, unsigned char* out, RC5_32_KEY* key,
                                   int enc) {
  ecb(rc5{key}, in, out, enc);
}

extern "C" void RC5_32_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                                   RC5_32_KEY* ks, unsigned char* iv, int enc) {
  cbc(rc5{ks}, in, out, length, iv, enc, true);
}

extern "C" void RC5_32_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                     RC5_32_KEY* schedule, unsigned char* ivec, int* num,
                                     int enc) {
  cfb64(rc5{schedule}, in, out, length, ivec, num, enc);
}

extern "C" void RC5_32_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                     RC5_32_KEY* schedule, unsigned char* ivec, int* num) {
  ofb64(rc5{schedule}, in, out, length, ivec, num);
}
