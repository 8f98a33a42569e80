// SM4: the first and last four rounds look bytes up in the S-box alone,
// the middle ones in one table that folds the S-box and the linear
// transform.
#include <bit>

#include "crypto/byte_order.h"
#include "crypto/sm4/sm4_sbox.h"
#include "tolvane/crypto.h"
#include "crypto/sm4/sm4.h"

namespace {

using tolv::sm4::sbox;

// Substitutes the four bytes separately, keeping each in its place.
inline std::uint32_t tau(std::uint32_t x) {
  return std::uint32_t{sbox[x >> 24]} << 24 | std::uint32_t{sbox[(x >> 16) & 0xff]} << 16 |
         std::uint32_t{sbox[(x >> 8) & 0xff]} << 8 | sbox[x & 0xff];
}

constexpr std::uint32_t linear(std::uint32_t b) {
  return b ^ std::rotl(b, 2) ^ std::rotl(b, 10) ^ std::rotl(b, 18) ^ std::rotl(b, 24);
}

struct t_table {
  std::uint32_t t[256];
};

// Entry x is the transform of S-box byte x placed in the top byte. One table is enough for all
// four positions, because linear commutes with rotation and with XOR.
constexpr t_table make_t() {
  t_table t{};
  for (int x = 0; x < 256; ++x) t.t[x] = linear(std::uint32_t{sbox[x]} << 24);
  return t;
}
constexpr t_table table = make_t();

inline std::uint32_t t_bytes(std::uint32_t x) { return linear(tau(x)); }

// Gives the same value as t_bytes. A byte from bits 16 to 23 belongs 8 bits lower than the table
// assumes, so its entry is rotated left by 24, which is right by 8.
inline std::uint32_t t_lookup(std::uint32_t x) {
  const auto& t = table.t;
  return t[x >> 24] ^ std::rotl(t[(x >> 16) & 0xff], 24) ^ std::rotl(t[(x >> 8) & 0xff], 16) ^
         std::rotl(t[x & 0xff], 8);
}

template <bool Encrypt>
void crypt(const std::uint8_t* in, std::uint8_t* out, const SM4_KEY* ks) {
  std::uint32_t x[4] = {tolv::load_be32(in), tolv::load_be32(in + 4), tolv::load_be32(in + 8),
                        tolv::load_be32(in + 12)};
  // x is a ring of four words: round 0 replaces x[0] from the other three, round 4 replaces it
  // again.
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t k = ks->rk[Encrypt ? i : 31 - i];
    const std::uint32_t a = x[(i + 1) % 4] ^ x[(i + 2) % 4] ^ x[(i + 3) % 4] ^ k;
    // Both branches compute the same word; the round number only decides which table is read.
    x[i % 4] ^= i < 4 || i >= 28 ? t_bytes(a) : t_lookup(a);
  }
  // Round 31 wrote x[3], so the newest word goes out first. The input was fully loaded before
  // this, so out may be the same buffer as in.
  tolv::store_be32(out, x[3]);
  tolv::store_be32(out + 4, x[2]);
  tolv::store_be32(out + 8, x[1]);
  tolv::store_be32(out + 12, x[0]);
}

}  // namespace

extern "C" int SM4_set_key(const uint8_t* key, SM4_KEY* ks) {
  constexpr std::uint32_t fk[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};
  std::uint32_t k[4];
  for (int i = 0; i < 4; ++i) k[i] = tolv::load_be32(key + 4 * i) ^ fk[i];
  for (int i = 0; i < 32; ++i) {
    std::uint32_t ck = 0;
    // Byte j of the round constant is (4i + j) * 7 mod 256: round 0 gives 0x00070e15, round 1
    // gives 0x1c232a31.
    for (int j = 0; j < 4; ++j) ck = ck << 8 | ((4 * i + j) * 7) % 256;
    const std::uint32_t b = tau(k[(i + 1) % 4] ^ k[(i + 2) % 4] ^ k[(i + 3) % 4] ^ ck);
    // The key schedule has its own linear step, with rotations 13 and 23, so neither linear nor
    // the table fits here.
    k[i % 4] ^= b ^ std::rotl(b, 13) ^ std::rotl(b, 23);
    ks->rk[i] = k[i % 4];
  }
  TOLVANE_cleanse(k, sizeof k);
  return 1;
}

extern "C" void SM4_encrypt(const uint8_t* in, uint8_t* out, const SM4_KEY* ks) {
  crypt<true>(in, out, ks);
}

extern "C" void SM4_decrypt(const uint8_t* in, uint8_t* out, const SM4_KEY* ks) {
  crypt<false>(in, out, ks);
}
