// GHASH multiplication by H with a table of the sixteen multiples of H by
// a nibble: 32 lookups per block, each followed by a 4-bit shift whose
// spilled bits are reduced through rem_4bit.
#include <array>
#include <cstdint>

#include "crypto/modes/ghash.h"
#include "crypto/modes/modes_local.h"

namespace {

// Entry i: the reduction of the bits of i shifted out of the bottom, in
// the top 16 bits of the word.
constexpr std::array<std::uint32_t, 16> make_rem_4bit() {
  std::array<std::uint32_t, 16> table{};
  for (unsigned i = 0; i < 16; ++i) {
    std::uint32_t value = 0;
    for (unsigned k = 0; k < 4; ++k) {
      if (i & (1u << k)) value ^= 0xE100u >> (3 - k);
    }
    table[i] = value << 16;
  }
  return table;
}

constexpr std::array<std::uint32_t, 16> rem_4bit = make_rem_4bit();
static_assert(rem_4bit[1] == 0x1C200000 && rem_4bit[8] == 0xE1000000);

struct u128 {
  std::uint64_t hi, lo;
};

void shift_in(u128& z, const GCM128_HTABLE_ENTRY& entry) {
  const unsigned rem = z.lo & 0xf;
  z.lo = z.hi << 60 | z.lo >> 4;
  z.hi = (z.hi >> 4) ^ (std::uint64_t{rem_4bit[rem]} << 32);
  z.hi ^= entry.hi;
  z.lo ^= entry.lo;
}

// X times H, X given as its 16 bytes.
u128 multiply(const unsigned char x[16], const GCM128_HTABLE_ENTRY Htable[16]) {
  u128 z{Htable[x[15] & 0xf].hi, Htable[x[15] & 0xf].lo};
  shift_in(z, Htable[x[15] >> 4]);
  for (int i = 14; i >= 0; --i) {
    shift_in(z, Htable[x[i] & 0xf]);
    shift_in(z, Htable[x[i] >> 4]);
  }
  return z;
}

void store(unsigned char Xi[16], const u128& z) {
  modes::store_be64(Xi, z.hi);
  modes::store_be64(Xi + 8, z.lo);
}

}  // namespace

void gcm_init_4bit(GCM128_HTABLE_ENTRY Htable[16], const unsigned char H[16]) {
  GCM128_HTABLE_ENTRY v{modes::load_be64(H), modes::load_be64(H + 8)};
  Htable[0] = {0, 0};
  Htable[8] = v;
  for (unsigned i = 4; i > 0; i >>= 1) {
    const std::uint64_t reduce = (v.lo & 1) ? 0xE100000000000000u : 0;
    v.lo = v.hi << 63 | v.lo >> 1;
    v.hi = (v.hi >> 1) ^ reduce;
    Htable[i] = v;
  }
  for (unsigned i = 2; i < 16; i <<= 1) {
    for (unsigned j = 1; j < i; ++j)
      Htable[i + j] = {Htable[i].hi ^ Htable[j].hi, Htable[i].lo ^ Htable[j].lo};
  }
}

void gcm_gmult_4bit(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16]) {
  store(Xi, multiply(Xi, Htable));
}

void gcm_ghash_4bit(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16],
                    const unsigned char* in, size_t len) {
  unsigned char x[16];
  std::memcpy(x, Xi, 16);
  for (; len >= 16; len -= 16, in += 16) {
    modes::xor_block_bytes(x, x, in);
    store(x, multiply(x, Htable));
  }
  std::memcpy(Xi, x, 16);
}
