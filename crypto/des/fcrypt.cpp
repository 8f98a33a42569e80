// The traditional DES-based crypt(3): 25 encryptions of the zero block
// under the password's key, with the salt exchanging expansion outputs.
#include <array>

#include "crypto/des/des_rounds.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"

namespace {

using namespace tolv::des;

constexpr char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

using crypt_buffer = std::array<char, 14>;
OPENER_GLOBAL(crypt_buffer, crypt_result, {});

// The 6-bit value of a salt character; characters outside the alphabet map
// by the same formula.
unsigned salt_value(unsigned char c) {
  return (c - 46u - (c > '9' ? 7u : 0u) - (c > 'Z' ? 6u : 0u)) & 63u;
}

// Exchanges the bits under mask with those 16 positions higher.
std::uint32_t exchange(std::uint32_t x, std::uint32_t mask) {
  const std::uint32_t t = (x ^ x >> 16) & mask;
  return x ^ t ^ t << 16;
}

// Salt bit i exchanges expansion outputs i and i + 24: the groups of S-boxes
// 1 and 5 in the first form of the half, of 2 and 6 in the second.
void fcrypt_body(DES_LONG out[2], const DES_key_schedule& ks, std::uint32_t mask1,
                 std::uint32_t mask2) {
  std::uint32_t left = 0, right = 0;
  const auto round = [&](std::uint32_t& l, std::uint32_t r, int i) {
    l ^= f_forms(exchange(r, mask1), exchange(std::rotr(r, 4), mask2), ks.ks[i].deslong);
  };
  for (int n = 0; n < 25; ++n) {
    for (int i = 0; i < 16; i += 2) {
      round(left, right, i);
      round(right, left, i + 1);
    }
    std::swap(left, right);
  }
  out[0] = std::rotr(right, 3);
  out[1] = std::rotr(left, 3);
  final_permutation(out[0], out[1]);
}

}  // namespace

extern "C" char* DES_fcrypt(const char* buf, const char* salt, char* ret) {
  for (int i = 0; i < 2; ++i) {
    const auto c = static_cast<unsigned char>(salt[i]);
    ret[i] = static_cast<char>(c);
    if (c == 0 || c >= 128) return nullptr;
  }
  DES_cblock key = {};
  for (int i = 0; i < 8 && buf[i] != 0; ++i)
    key[i] = static_cast<unsigned char>(static_cast<unsigned char>(buf[i]) << 1);
  DES_key_schedule ks;
  DES_set_key_unchecked(&key, &ks);
  DES_LONG out[2];
  fcrypt_body(out, ks, salt_value(static_cast<unsigned char>(salt[0])) << 2,
              salt_value(static_cast<unsigned char>(salt[1])) << 2);
  TOLVANE_cleanse(&ks, sizeof ks);
  TOLVANE_cleanse(key, sizeof key);
  unsigned char bytes[9] = {};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(out[i / 4] >> (8 * (i % 4)));
  for (int g = 0; g < 11; ++g) {
    const int bit = 6 * g, at = bit / 8, shift = bit % 8;
    const unsigned pair = unsigned{bytes[at]} << 8 | bytes[at + 1];
    ret[2 + g] = alphabet[(pair >> (10 - shift)) & 63];
  }
  ret[13] = 0;
  return ret;
}

extern "C" char* DES_crypt(const char* buf, const char* salt) {
  return DES_fcrypt(buf, salt, crypt_result->data());
}
