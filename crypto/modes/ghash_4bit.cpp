// GHASH multiplication by H with a table of the sixteen multiples of H by
// a nibble: 32 lookups per block, each followed by a 4-bit shift whose
// spilled bits are reduced through rem_4bit.
//
// The accumulator lives in the target's own register width (two 64-bit or
// four 32-bit words), so that a 32-bit target shifts across its words
// instead of emulating 64-bit halves; the nibbles are read from the block
// loaded as words, and the loop over blocks keeps the accumulator in
// registers.
#include <array>
#include <bit>
#include <cstdint>

#include "crypto/byte_order.h"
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

// The accumulator's word: as wide as the target's registers.
#if UINTPTR_MAX > 0xFFFFFFFFu
using word = std::uint64_t;
#else
using word = std::uint32_t;
#endif
constexpr unsigned word_bits = 8 * sizeof(word);
constexpr unsigned words = 128 / word_bits;

// A 128-bit value in GCM's byte order: word 0 holds the first bytes, and
// the last nibble of GHASH's bit order is the top of word 0.
using value128 = std::array<word, words>;

inline value128 load(const unsigned char bytes[16]) {
  value128 v;
#pragma GCC unroll 4
  for (unsigned i = 0; i < words; ++i) v[i] = tolv::load_be<word>(bytes + sizeof(word) * i);
  return v;
}

inline void store(unsigned char bytes[16], const value128& v) {
#pragma GCC unroll 4
  for (unsigned i = 0; i < words; ++i) tolv::store_be(bytes + sizeof(word) * i, v[i]);
}

// Where word i of an entry lies in memory: each entry is two native 64-bit
// halves, high half first.
constexpr unsigned entry_word_offset(unsigned i) {
  constexpr unsigned per_half = words / 2;
  const unsigned in_half = i % per_half;
  const bool big_endian = std::endian::native == std::endian::big;
  return 8 * (i / per_half) +
         static_cast<unsigned>(sizeof(word)) * (big_endian ? in_half : per_half - 1 - in_half);
}

// The table read as one column per word. Each column's start is kept in a
// register of its own, hidden from the optimiser, so that a word of an
// entry is one indexed load: folded into one base with offsets, every
// lookup would cost an extra address addition on a 32-bit PowerPC.
struct table_columns {
  explicit table_columns(const GCM128_HTABLE_ENTRY Htable[16]) {
#pragma GCC unroll 4
    for (unsigned i = 0; i < words; ++i) {
      start[i] = reinterpret_cast<const unsigned char*>(Htable) + entry_word_offset(i);
      __asm__("" : "+r"(start[i]));
    }
  }

  value128 entry(unsigned nibble) const {
    value128 v;
#pragma GCC unroll 4
    for (unsigned i = 0; i < words; ++i)
      v[i] = tolv::load_native<word>(start[i] + sizeof(GCM128_HTABLE_ENTRY) * nibble);
    return v;
  }

  const unsigned char* start[words];
};

// z = z shifted right by 4 bits with the spilled bits reduced, XOR entry.
inline void shift_in(value128& z, const value128& entry) {
  const unsigned spilled = z[words - 1] & 0xf;
#pragma GCC unroll 4
  for (unsigned i = words - 1; i > 0; --i) z[i] = z[i] >> 4 | z[i - 1] << (word_bits - 4);
  z[0] = z[0] >> 4 ^ word{rem_4bit[spilled]} << (word_bits - 32);
#pragma GCC unroll 4
  for (unsigned i = 0; i < words; ++i) z[i] ^= entry[i];
}

// x times H. GHASH's nibble order, byte 15 low nibble first up to byte 0
// high nibble, is the value's nibbles from the least significant up.
// Unrolled whole: every nibble is then one shift and mask of a word.
[[gnu::always_inline]] inline value128 multiply(const value128& x, const table_columns& table) {
  constexpr unsigned nibbles_per_word = word_bits / 4;
  const auto nibble = [&x](unsigned k) {
    return x[words - 1 - k / nibbles_per_word] >> (4 * (k % nibbles_per_word)) & 0xf;
  };
  value128 z = table.entry(nibble(0));
#pragma GCC unroll 32
  for (unsigned k = 1; k < 32; ++k) shift_in(z, table.entry(nibble(k)));
  return z;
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
  store(Xi, multiply(load(Xi), table_columns(Htable)));
}

void gcm_ghash_4bit(unsigned char Xi[16], const GCM128_HTABLE_ENTRY Htable[16],
                    const unsigned char* in, size_t len) {
  const table_columns table(Htable);
  value128 z = load(Xi);
  for (; len >= 16; len -= 16, in += 16) {
    const value128 block = load(in);
#pragma GCC unroll 4
    for (unsigned i = 0; i < words; ++i) z[i] ^= block[i];
    z = multiply(z, table);
  }
  store(Xi, z);
}
