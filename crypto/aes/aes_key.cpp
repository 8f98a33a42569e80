// AES key expansion (FIPS-197) and the schedule of the equivalent inverse
// cipher.
#include <cstdint>
#include <utility>

#include "crypto/aes/aes_local.h"
#include "crypto/aes/aes_tables.h"
#include "tolvane/aes.h"

namespace {

std::uint32_t load_be32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t sub_word(std::uint32_t w) {
  using aes::sbox;
  return std::uint32_t{sbox[w >> 24]} << 24 | std::uint32_t{sbox[(w >> 16) & 0xff]} << 16 |
         std::uint32_t{sbox[(w >> 8) & 0xff]} << 8 | sbox[w & 0xff];
}

}  // namespace

extern "C" int AES_set_encrypt_key(const unsigned char* userKey, const int bits, AES_KEY* key) {
  if (userKey == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;

  const int nk = bits / 32;
  key->rounds = nk + 6;
  std::uint32_t* w = key->rd_key;
  for (int i = 0; i < nk; ++i) w[i] = load_be32(userKey + 4 * i);
  // A 128-bit key gives 10 rounds and 44 words, a 256-bit key 14 rounds and 60.
  const int words = 4 * (key->rounds + 1);
  for (int i = nk; i < words; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % nk == 0) {
      // i starts at nk, so the index starts at 0; a 128-bit key gets furthest, to rcon[9] at i =
      // 40.
      t = sub_word(std::rotl(t, 8)) ^ aes::rcon[i / nk - 1];
    } else if (nk == 8 && i % nk == 4) {
      // Only 256-bit keys substitute again halfway through a group, without rotation or constant.
      t = sub_word(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  return 0;
}

extern "C" int AES_set_decrypt_key(const unsigned char* userKey, const int bits, AES_KEY* key) {
  const int status = AES_set_encrypt_key(userKey, bits, key);
  if (status != 0) return status;

  std::uint32_t* rk = key->rd_key;
  const int rounds = key->rounds;
  // Reverses the round keys but keeps the word order inside each; with 10 rounds the one at word
  // 20 stays put.
  for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
    for (int k = 0; k < 4; ++k) std::swap(rk[i + k], rk[j + k]);
  }
  // InvMixColumns is linear, so transforming the inner round keys lets decryption apply it before
  // adding the key; the outer two are used without it.
  for (int i = 4; i < 4 * rounds; ++i) rk[i] = aes::inv_mix_column(rk[i]);
  return 0;
}
