// The RC2 mixing and mashing rounds, and its modes.
#include "crypto/block64_modes.h"
#include "tolvane/rc2.h"

namespace {

using namespace tolv::block64;

// Decryption undoes these left rotations by rotating left by 16 minus the same amount: word 3 goes
// 5 and then 11, a full turn.
constexpr int shifts[4] = {1, 2, 3, 5};

// Works on a 16-bit word kept in 32 bits, so x must be below 0x10000 for the right shift to yield
// just the wrapped bits. The mask drops what moved past bit 15: 0x8001 by 1 gives 0x10003, masked
// to 0x0003.
inline std::uint32_t rotl16(std::uint32_t x, int n) {
  return ((x << n) | (x >> (16 - n))) & 0xffff;
}

// Binds a borrowed key to the block functions, so that the shared mode templates need to pass only
// the block.
struct rc2 {
  static constexpr bool big_endian = false;
  RC2_KEY* key;
  void encrypt(std::uint32_t d[2]) const { RC2_encrypt(d, key); }
  void decrypt(std::uint32_t d[2]) const { RC2_decrypt(d, key); }
};

}  // namespace

extern "C" void RC2_encrypt(uint32_t* data, RC2_KEY* key) {
  std::uint32_t r[4] = {data[0] & 0xffff, data[0] >> 16, data[1] & 0xffff, data[1] >> 16};
  const RC2_INT* k = key->data;
  int j = 0;
  for (int step = 0; step < 16; ++step) {
    for (int i = 0; i < 4; ++i) {
      // Index (i + 3) & 3 is the previous word, so word 0 draws on words 3, 2 and 1. The
      // complement sets bits above 15, but the AND with a 16-bit word clears them. Four key words
      // per round use up all 64 in 16 rounds.
      r[i] = (r[i] + k[j++] + (r[(i + 3) & 3] & r[(i + 2) & 3]) +
              (~r[(i + 3) & 3] & r[(i + 1) & 3])) & 0xffff;
      r[i] = rotl16(r[i], shifts[i]);
    }
    // Mashing after the fifth and the eleventh mixing round.
    if (step == 4 || step == 10)
      for (int i = 0; i < 4; ++i) r[i] = (r[i] + k[r[(i + 3) & 3] & 63]) & 0xffff;
  }
  data[0] = r[0] | r[1] << 16;
  data[1] = r[2] | r[3] << 16;
}

extern "C" void RC2_decrypt(uint32_t* data, RC2_KEY* key) {
  std::uint32_t r[4] = {data[0] & 0xffff, data[0] >> 16, data[1] & 0xffff, data[1] >> 16};
  const RC2_INT* k = key->data;
  int j = 63;
  for (int step = 15; step >= 0; --step) {
    // Words are undone from 3 down to 0, so the neighbours read here still hold the values that
    // encryption read when it changed this word.
    for (int i = 3; i >= 0; --i) {
      r[i] = rotl16(r[i], 16 - shifts[i]);
      r[i] = (r[i] - k[j--] - (r[(i + 3) & 3] & r[(i + 2) & 3]) -
              (~r[(i + 3) & 3] & r[(i + 1) & 3])) & 0xffff;
    }
    // Encryption mashed between rounds 4 and 5 and between 10 and 11, so going backwards the mash
    // comes off right after rounds 11 and 5 are undone.
    if (step == 11 || step == 5)
      for (int i = 3; i >= 0; --i) r[i] = (r[i] - k[r[(i + 3) & 3] & 63]) & 0xffff;
  }
  data[0] = r[0] | r[1] << 16;
  data[1] = r[2] | r[3] << 16;
}

extern "C" void RC2_ecb_encrypt(const unsigned char* in, unsigned char* out, RC2_KEY* key,
                                int enc) {
  ecb(rc2{key}, in, out, enc);
}

extern "C" void RC2_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                                RC2_KEY* ks, unsigned char* iv, int enc) {
  cbc(rc2{ks}, in, out, length, iv, enc, true);
}

extern "C" void RC2_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                  RC2_KEY* schedule, unsigned char* ivec, int* num, int enc) {
  cfb64(rc2{schedule}, in, out, length, ivec, num, enc);
}

extern "C" void RC2_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                  RC2_KEY* schedule, unsigned char* ivec, int* num) {
  ofb64(rc2{schedule}, in, out, length, ivec, num);
}
