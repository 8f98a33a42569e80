// The IDEA rounds and its modes.
#include "crypto/block64_modes.h"
#include "tolvane/idea.h"

namespace {

using namespace tolv::block64;

// Multiplication modulo 65537 with 0 standing for 65536, without branches
// on the operands.
inline std::uint32_t mul(std::uint32_t a, std::uint32_t b) {
  // As 65536 is -1 modulo 65537, the product reduces to lo - hi, plus 65537 if that is negative;
  // in 16 bits this adds just 1. For 3 * 30000 = 90000, lo is 24464 and hi is 1, giving 24463.
  const std::uint32_t p = a * b, lo = p & 0xffff, hi = p >> 16;
  const std::uint32_t product = lo - hi + (lo < hi);
  // All ones when an operand is 0, which selects 1 - a - b instead: 0 and 5 give 65532, which is
  // 65536 * 5 modulo 65537.
  const std::uint32_t zero = 0u - static_cast<std::uint32_t>(p == 0);
  return ((product & ~zero) | ((1 - a - b) & zero)) & 0xffff;
}

// Both directions run the same rounds; the schedule in ks decides which one it is, so decrypting
// needs the schedule from IDEA_set_decrypt_key.
struct idea {
  static constexpr bool big_endian = true;
  IDEA_KEY_SCHEDULE* ks;
  void encrypt(std::uint32_t d[2]) const { IDEA_encrypt(d, ks); }
  void decrypt(std::uint32_t d[2]) const { IDEA_encrypt(d, ks); }
};

}  // namespace

extern "C" void IDEA_encrypt(uint32_t* in, IDEA_KEY_SCHEDULE* ks) {
  std::uint32_t x1 = in[0] >> 16, x2 = in[0] & 0xffff, x3 = in[1] >> 16, x4 = in[1] & 0xffff;
  for (int r = 0; r < 8; ++r) {
    const IDEA_INT* k = ks->data[r];
    x1 = mul(x1, k[0]);
    x2 = (x2 + k[1]) & 0xffff;
    x3 = (x3 + k[2]) & 0xffff;
    x4 = mul(x4, k[3]);
    std::uint32_t t0 = mul(x1 ^ x3, k[4]);
    const std::uint32_t t1 = mul((t0 + (x2 ^ x4)) & 0xffff, k[5]);
    t0 = (t0 + t1) & 0xffff;
    x1 ^= t1;
    x4 ^= t0;
    // The two middle words change places after each round.
    const std::uint32_t t = x2 ^ t0;
    x2 = x3 ^ t1;
    x3 = t;
  }
  // The output step uses four subkeys of the ninth row and takes x3 before x2, which undoes the
  // exchange of the last round.
  const IDEA_INT* k = ks->data[8];
  in[0] = mul(x1, k[0]) << 16 | ((x3 + k[1]) & 0xffff);
  in[1] = ((x2 + k[2]) & 0xffff) << 16 | mul(x4, k[3]);
}

extern "C" void IDEA_ecb_encrypt(const unsigned char* in, unsigned char* out,
                                 IDEA_KEY_SCHEDULE* ks) {
  ecb(idea{ks}, in, out, 1);
}

extern "C" void IDEA_cbc_encrypt(const unsigned char* in, unsigned char* out, long length,
                                 IDEA_KEY_SCHEDULE* ks, unsigned char* iv, int enc) {
  cbc(idea{ks}, in, out, length, iv, enc, true);
}

extern "C" void IDEA_cfb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                   IDEA_KEY_SCHEDULE* ks, unsigned char* iv, int* num, int enc) {
  // CFB runs the cipher forwards both ways, so ks is the encryption schedule even for decryption.
  cfb64(idea{ks}, in, out, length, iv, num, enc);
}

extern "C" void IDEA_ofb64_encrypt(const unsigned char* in, unsigned char* out, long length,
                                   IDEA_KEY_SCHEDULE* ks, unsigned char* iv, int* num) {
  ofb64(idea{ks}, in, out, length, iv, num);
}
