// SEED: the G function as four lookups in tables that fold the S-boxes
// with the masks m0 to m3, the key schedule and the 16 rounds.
#include "crypto/byte_order.h"
#include "crypto/seed/seed_sbox.h"
#include "tolvane/seed.h"

namespace {

using namespace tolv::seed;

// ss[i] holds what byte i of G's input, counted from the lowest, adds to the output word.
struct g_tables {
  std::uint32_t ss[4][256];
};

// Each entry repeats one S-box output in all four bytes, each copy under a different mask that
// clears two bits. The masks move round by one byte from table to table. An S-box output of 0xff
// gives 0x3fcff3fc in ss[0].
constexpr g_tables make_g() {
  g_tables t{};
  constexpr std::uint32_t m0 = 0xfc, m1 = 0xf3, m2 = 0xcf, m3 = 0x3f;
  for (int x = 0; x < 256; ++x) {
    const std::uint32_t a = s1[x], b = s2[x];
    t.ss[0][x] = (a & m3) << 24 | (a & m2) << 16 | (a & m1) << 8 | (a & m0);
    t.ss[1][x] = (b & m0) << 24 | (b & m3) << 16 | (b & m2) << 8 | (b & m1);
    t.ss[2][x] = (a & m1) << 24 | (a & m0) << 16 | (a & m3) << 8 | (a & m2);
    t.ss[3][x] = (b & m2) << 24 | (b & m1) << 16 | (b & m0) << 8 | (b & m3);
  }
  return t;
}
constexpr g_tables g_table = make_g();

inline std::uint32_t g(std::uint32_t x) {
  const auto& ss = g_table.ss;
  return ss[0][x & 0xff] ^ ss[1][(x >> 8) & 0xff] ^ ss[2][(x >> 16) & 0xff] ^ ss[3][x >> 24];
}

// One round on the half (r0, r1), folded into (l0, l1).
inline void round(std::uint32_t& l0, std::uint32_t& l1, std::uint32_t r0, std::uint32_t r1,
                  const std::uint32_t* k) {
  // t1 takes in the already keyed t0, so the order of the two initialisers matters.
  std::uint32_t t0 = r0 ^ k[0], t1 = (r1 ^ k[1]) ^ t0;
  t1 = g(t1);
  t0 = g(t0 + t1);
  t1 = g(t1 + t0);
  t0 += t1;
  l0 ^= t0;
  l1 ^= t1;
}

// The halves trade roles from round to round instead of being moved. Decryption runs the same
// rounds with the key pairs reversed: words 30 and 31 first, then 28 and 29, down to 0 and 1.
template <bool Encrypt>
void crypt(const unsigned char* in, unsigned char* out, const SEED_KEY_SCHEDULE* ks) {
  std::uint32_t l0 = tolv::load_be32(in), l1 = tolv::load_be32(in + 4),
                r0 = tolv::load_be32(in + 8), r1 = tolv::load_be32(in + 12);
  for (int i = 0; i < 16; i += 2) {
    round(l0, l1, r0, r1, ks->data + 2 * (Encrypt ? i : 15 - i));
    round(r0, r1, l0, l1, ks->data + 2 * (Encrypt ? i + 1 : 14 - i));
  }
  // The right half goes out first. A round only XORs into one half, so with this order the same
  // code and reversed keys undo the encryption. The input was fully read before these stores, so
  // in and out may be the same block.
  tolv::store_be32(out, r0);
  tolv::store_be32(out + 4, r1);
  tolv::store_be32(out + 8, l0);
  tolv::store_be32(out + 12, l1);
}

}  // namespace

extern "C" void SEED_set_key(const unsigned char rawkey[SEED_KEY_LENGTH], SEED_KEY_SCHEDULE* ks) {
  std::uint32_t k0 = tolv::load_be32(rawkey), k1 = tolv::load_be32(rawkey + 4),
                k2 = tolv::load_be32(rawkey + 8), k3 = tolv::load_be32(rawkey + 12);
  std::uint32_t kc = 0x9e3779b9;
  for (int i = 0; i < 16; ++i) {
    // The sums and differences wrap modulo 2^32.
    ks->data[2 * i] = g(k0 + k2 - kc);
    ks->data[2 * i + 1] = g(k1 - k3 + kc);
    // Even steps rotate the 64-bit pair k0:k1 right by 8 bits, odd steps rotate k2:k3 left by 8. t
    // keeps the first word's old value for the second: 0x00112233, 0x44556677 becomes 0x77001122,
    // 0x33445566.
    if (i % 2 == 0) {
      const std::uint32_t t = k0;
      k0 = k0 >> 8 | k1 << 24;
      k1 = k1 >> 8 | t << 24;
    } else {
      const std::uint32_t t = k2;
      k2 = k2 << 8 | k3 >> 24;
      k3 = k3 << 8 | t >> 24;
    }
    // A rotation left by one: 0x9e3779b9 becomes 0x3c6ef373.
    kc = kc << 1 | kc >> 31;
  }
}

extern "C" void SEED_encrypt(const unsigned char s[SEED_BLOCK_SIZE],
                             unsigned char d[SEED_BLOCK_SIZE], const SEED_KEY_SCHEDULE* ks) {
  crypt<true>(s, d, ks);
}

extern "C" void SEED_decrypt(const unsigned char s[SEED_BLOCK_SIZE],
                             unsigned char d[SEED_BLOCK_SIZE], const SEED_KEY_SCHEDULE* ks) {
  crypt<false>(s, d, ks);
}
