// DES key parity, the weak-key checks and the key schedule.
#include <algorithm>

#include "crypto/des/des_std.h"
#include "frame/opener_data.h"
#include "tolvane/des.h"

namespace {

using namespace tolv::des;

struct parity_table {
  unsigned char odd[256];
};

constexpr parity_table make_parity() {
  parity_table t{};
  for (int i = 0; i < 256; ++i) {
    int upper = std::popcount(static_cast<unsigned>(i & 0xfe));
    t.odd[i] = static_cast<unsigned char>((i & 0xfe) | (upper % 2 == 0 ? 1 : 0));
  }
  return t;
}
constexpr parity_table parity = make_parity();

// C and D as 28-bit numbers, their first bit the most significant.
struct cd {
  std::uint32_t c, d;
};

// Permuted choice 1, one table per key nibble: entry v of table n is the
// C and D bits that nibble n (the high nibble of byte n / 2 first) gives.
struct pc1_tables {
  cd t[16][16];
};

constexpr pc1_tables make_pc1() {
  pc1_tables t{};
  for (int n = 0; n < 16; ++n)
    for (int v = 0; v < 16; ++v)
      for (int i = 0; i < 56; ++i) {
        int bit = PC1[i] - 1;  // key bit, 0 = most significant of byte 0
        if (bit / 4 != n || ((v >> (3 - bit % 4)) & 1) == 0) continue;
        std::uint32_t mask = std::uint32_t{1} << (27 - i % 28);
        (i < 28 ? t.t[n][v].c : t.t[n][v].d) |= mask;
      }
  return t;
}
constexpr pc1_tables pc1 = make_pc1();

// Permuted choice 2 into the packed round-key words, one table per 7-bit
// group of C (tables 0..3) and of D (4..7).
struct pc2_tables {
  std::uint32_t w[8][128][2];
};

constexpr pc2_tables make_pc2() {
  pc2_tables t{};
  for (int i = 0; i < 48; ++i) {
    int src = PC2[i] - 1;  // 0..55: C then D
    int table = src / 7, bit = 6 - src % 7;
    // S-box j, bit m of its group (0 = the S-box input's first bit).
    int j = i / 6, m = i % 6;
    std::uint32_t mask = std::uint32_t{1} << (group_shift(j) + m);
    for (int v = 0; v < 128; ++v)
      if ((v >> bit) & 1) t.w[table][v][group_word(j)] |= mask;
  }
  return t;
}
constexpr pc2_tables pc2 = make_pc2();

std::uint32_t rotl28(std::uint32_t x, int n) { return ((x << n) | (x >> (28 - n))) & 0x0fffffff; }

}  // namespace

extern "C" void DES_set_odd_parity(DES_cblock* key) {
  for (unsigned char& b : *key) b = parity.odd[b];
}

extern "C" void DES_set_key_unchecked(const_DES_cblock* key, DES_key_schedule* schedule) {
  std::uint32_t c = 0, d = 0;
  for (int n = 0; n < 16; ++n) {
    unsigned char byte = (*key)[n / 2];
    const cd& part = pc1.t[n][n % 2 == 0 ? byte >> 4 : byte & 15];
    c |= part.c;
    d |= part.d;
  }
  for (int round = 0; round < 16; ++round) {
    c = rotl28(c, key_rotations[round]);
    d = rotl28(d, key_rotations[round]);
    std::uint32_t k0 = 0, k1 = 0;
    for (int g = 0; g < 4; ++g) {
      const std::uint32_t* from_c = pc2.w[g][(c >> (21 - 7 * g)) & 127];
      const std::uint32_t* from_d = pc2.w[4 + g][(d >> (21 - 7 * g)) & 127];
      k0 |= from_c[0] | from_d[0];
      k1 |= from_c[1] | from_d[1];
    }
    schedule->ks[round].deslong[0] = k0;
    schedule->ks[round].deslong[1] = k1;
  }
}

namespace {

// The 4 weak and 12 semi-weak keys (the six pairs), in odd-parity form.
constexpr unsigned char weak_keys[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
};

OPENER_GLOBAL(int, des_check_key, 0);

}  // namespace

extern "C" int DES_check_key_parity(const_DES_cblock* key) {
  for (unsigned char b : *key)
    if (b != parity.odd[b]) return 0;
  return 1;
}

extern "C" int DES_is_weak_key(const_DES_cblock* key) {
  for (const auto& weak : weak_keys)
    if (std::equal(weak, weak + 8, *key)) return 1;
  return 0;
}

extern "C" int DES_set_key_checked(const_DES_cblock* key, DES_key_schedule* schedule) {
  if (!DES_check_key_parity(key)) return -1;
  if (DES_is_weak_key(key)) return -2;
  DES_set_key_unchecked(key, schedule);
  return 0;
}

extern "C" int DES_set_key(const_DES_cblock* key, DES_key_schedule* schedule) {
  if (*des_check_key) return DES_set_key_checked(key, schedule);
  DES_set_key_unchecked(key, schedule);
  return 0;
}

extern "C" int DES_key_sched(const_DES_cblock* key, DES_key_schedule* schedule) {
  return DES_set_key(key, schedule);
}

extern "C" int* DES_check_key_ptr(void) { return &*des_check_key; }
