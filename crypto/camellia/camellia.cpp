// The Camellia core: the F-function through four tables that fold the
// S-boxes into the P-function, the key expansion of RFC 3713 and the
// grand rounds of six Feistel rounds between FL layers.
#include <bit>

#include "crypto/byte_order.h"
#include "crypto/camellia/camellia_local.h"
#include "crypto/camellia/camellia_sbox.h"

namespace {

using tolv::camellia::s1;

constexpr std::uint8_t s2(int x) { return static_cast<std::uint8_t>(std::rotl(s1[x], 1)); }
constexpr std::uint8_t s3(int x) { return static_cast<std::uint8_t>(std::rotr(s1[x], 1)); }
// Here the index is rotated, not the output. The cast to a byte keeps it inside the table: 0x80
// becomes 0x01, not 0x100.
constexpr std::uint8_t s4(int x) { return s1[std::rotl(static_cast<std::uint8_t>(x), 1)]; }

struct sp_tables {
  std::uint32_t sp1110[256], sp0222[256], sp3033[256], sp4404[256];
};

// The digits of a table's name read its word from the top byte down: in sp3033 bytes 3, 1 and 0
// hold the S3 output and byte 2 is zero.
constexpr sp_tables make_sp() {
  sp_tables t{};
  for (int x = 0; x < 256; ++x) {
    const std::uint32_t a = s1[x], b = s2(x), c = s3(x), d = s4(x);
    t.sp1110[x] = a << 24 | a << 16 | a << 8;
    t.sp0222[x] = b << 16 | b << 8 | b;
    t.sp3033[x] = c << 24 | c << 8 | c;
    t.sp4404[x] = d << 24 | d << 16 | d;
  }
  return t;
}
constexpr sp_tables sp = make_sp();

// One Feistel round: the subkey words k0, k1 applied to (s0, s1), the
// result folded into (s2, s3).
inline void feistel(std::uint32_t s0, std::uint32_t s1w, std::uint32_t& s2w, std::uint32_t& s3w,
                    std::uint32_t k0, std::uint32_t k1) {
  const std::uint32_t t0 = s0 ^ k0, t1 = s1w ^ k1;
  const std::uint32_t u = sp.sp4404[t0 & 0xff] ^ sp.sp3033[(t0 >> 8) & 0xff] ^
                          sp.sp0222[(t0 >> 16) & 0xff] ^ sp.sp1110[t0 >> 24];
  const std::uint32_t v = sp.sp1110[t1 & 0xff] ^ sp.sp4404[(t1 >> 8) & 0xff] ^
                          sp.sp3033[(t1 >> 16) & 0xff] ^ sp.sp0222[t1 >> 24] ^ u;
  // u, the share of the first word, is already in v; the second output word adds u once more,
  // rotated by a byte, so the eight lookups serve both words.
  s2w ^= v;
  s3w ^= std::rotr(u, 8) ^ v;
}

// A 128-bit value as two 64-bit halves, rotated left by n bits.
struct u128 {
  std::uint64_t hi, lo;
};

// Swapping the halves covers 64 of the bits, which leaves a shift below 64: 77 becomes a swap and
// a shift by 13. n must not be negative.
u128 rotl128(u128 x, int n) {
  n %= 128;
  if (n >= 64) {
    x = {x.lo, x.hi};
    n -= 64;
  }
  // Without this return, a shift of 0 would also shift right by 64, which is undefined for a
  // 64-bit value.
  if (n == 0) return x;
  return {x.hi << n | x.lo >> (64 - n), x.lo << n | x.hi >> (64 - n)};
}

// The two Feistel rounds of the key expansion on the 128-bit state.
u128 two_rounds(u128 d, std::uint64_t sigma1, std::uint64_t sigma2) {
  std::uint32_t s[4] = {static_cast<std::uint32_t>(d.hi >> 32), static_cast<std::uint32_t>(d.hi),
                        static_cast<std::uint32_t>(d.lo >> 32), static_cast<std::uint32_t>(d.lo)};
  feistel(s[0], s[1], s[2], s[3], static_cast<std::uint32_t>(sigma1 >> 32),
          static_cast<std::uint32_t>(sigma1));
  // The halves trade roles through the argument order, so no words are moved between rounds.
  feistel(s[2], s[3], s[0], s[1], static_cast<std::uint32_t>(sigma2 >> 32),
          static_cast<std::uint32_t>(sigma2));
  return {std::uint64_t{s[0]} << 32 | s[1], std::uint64_t{s[2]} << 32 | s[3]};
}

void put(std::uint32_t* table, int word, std::uint64_t subkey) {
  table[word] = static_cast<std::uint32_t>(subkey >> 32);
  table[word + 1] = static_cast<std::uint32_t>(subkey);
}

// Both 64-bit halves of a rotated value as two consecutive subkeys.
void put2(std::uint32_t* table, int word, u128 value, int rotation) {
  const u128 r = rotl128(value, rotation);
  put(table, word, r.hi);
  put(table, word + 2, r.lo);
}

}  // namespace

namespace tolv::camellia {

// Fills 52 words of t for 128 bits and 68 otherwise, reading 16, 24 or 32 bytes of raw. The layout
// is four whitening words, then groups of twelve round words with four FL words between groups,
// then four closing whitening words at 16 times the returned count.
int camellia_expand_key(int bits, const std::uint8_t* raw, std::uint32_t* t) {
  constexpr std::uint64_t sigma[6] = {0xA09E667F3BCC908B, 0xB67AE8584CAA73B2, 0xC6EF372FE94F82BE,
                                      0x54FF53A5F1D36F1C, 0x10E527FADE682D1D, 0xB05688C2B3E6C1FD};
  const u128 kl = {tolv::load_be64(raw), tolv::load_be64(raw + 8)};
  u128 kr = {0, 0};
  if (bits == 192) {
    kr.hi = tolv::load_be64(raw + 16);
    // A 192-bit key has only half of kr; the complement supplies the rest.
    kr.lo = ~kr.hi;
  } else if (bits != 128) {
    kr = {tolv::load_be64(raw + 16), tolv::load_be64(raw + 24)};
  }
  // For 128 bits kr is zero, so this starts from kl alone.
  u128 ka = two_rounds({kl.hi ^ kr.hi, kl.lo ^ kr.lo}, sigma[0], sigma[1]);
  ka = two_rounds({ka.hi ^ kl.hi, ka.lo ^ kl.lo}, sigma[2], sigma[3]);
  if (bits == 128) {
    put2(t, 0, kl, 0);
    put2(t, 4, ka, 0);
    put2(t, 8, kl, 15);
    put2(t, 12, ka, 15);
    put2(t, 16, ka, 30);
    put2(t, 20, kl, 45);
    // Only one half of each rotation is used here: words 24 and 25 come from ka, 26 and 27 from
    // kl.
    put(t, 24, rotl128(ka, 45).hi);
    put(t, 26, rotl128(kl, 60).lo);
    put2(t, 28, ka, 60);
    put2(t, 32, kl, 77);
    put2(t, 36, kl, 94);
    put2(t, 40, ka, 94);
    put2(t, 44, kl, 111);
    put2(t, 48, ka, 111);
    return 3;
  }
  const u128 kb = two_rounds({ka.hi ^ kr.hi, ka.lo ^ kr.lo}, sigma[4], sigma[5]);
  put2(t, 0, kl, 0);
  put2(t, 4, kb, 0);
  put2(t, 8, kr, 15);
  put2(t, 12, ka, 15);
  put2(t, 16, kr, 30);
  put2(t, 20, kb, 30);
  put2(t, 24, kl, 45);
  put2(t, 28, ka, 45);
  put2(t, 32, kl, 60);
  put2(t, 36, kr, 60);
  put2(t, 40, kb, 60);
  put2(t, 44, kl, 77);
  put2(t, 48, ka, 77);
  put2(t, 52, kr, 94);
  put2(t, 56, ka, 94);
  put2(t, 60, kl, 111);
  put2(t, 64, kb, 111);
  return 4;
}

void camellia_encrypt_rounds(int grand_rounds, const std::uint8_t* in, const std::uint32_t* t,
                             std::uint8_t* out) {
  // The whole block is loaded before out is written, so in and out may be the same block.
  std::uint32_t s0 = tolv::load_be32(in) ^ t[0], s1w = tolv::load_be32(in + 4) ^ t[1],
                s2w = tolv::load_be32(in + 8) ^ t[2], s3w = tolv::load_be32(in + 12) ^ t[3];
  for (int g = 0;; ++g) {
    const std::uint32_t* k = t + 4 + 16 * g;
    feistel(s0, s1w, s2w, s3w, k[0], k[1]);
    feistel(s2w, s3w, s0, s1w, k[2], k[3]);
    feistel(s0, s1w, s2w, s3w, k[4], k[5]);
    feistel(s2w, s3w, s0, s1w, k[6], k[7]);
    feistel(s0, s1w, s2w, s3w, k[8], k[9]);
    feistel(s2w, s3w, s0, s1w, k[10], k[11]);
    // No FL layer follows the last group; the words there are the closing whitening.
    if (g == grand_rounds - 1) break;
    const std::uint32_t* fl = t + 16 + 16 * g;
    // The order matters: s0 uses the new s1w, and s3w the new s2w. The left half gets FL and the
    // right half its inverse.
    s1w ^= std::rotl(s0 & fl[0], 1);
    s2w ^= s3w | fl[3];
    s0 ^= s1w | fl[1];
    s3w ^= std::rotl(s2w & fl[2], 1);
  }
  const std::uint32_t* w = t + 16 * grand_rounds;
  // The halves are stored crossed, which lets decryption run the same round sequence with the
  // subkeys reversed.
  tolv::store_be32(out, s2w ^ w[0]);
  tolv::store_be32(out + 4, s3w ^ w[1]);
  tolv::store_be32(out + 8, s0 ^ w[2]);
  tolv::store_be32(out + 12, s1w ^ w[3]);
}

void camellia_decrypt_rounds(int grand_rounds, const std::uint8_t* in, const std::uint32_t* t,
                             std::uint8_t* out) {
  const std::uint32_t* w = t + 16 * grand_rounds;
  std::uint32_t s0 = tolv::load_be32(in) ^ w[0], s1w = tolv::load_be32(in + 4) ^ w[1],
                s2w = tolv::load_be32(in + 8) ^ w[2], s3w = tolv::load_be32(in + 12) ^ w[3];
  for (int g = grand_rounds - 1;; --g) {
    const std::uint32_t* k = t + 4 + 16 * g;
    feistel(s0, s1w, s2w, s3w, k[10], k[11]);
    feistel(s2w, s3w, s0, s1w, k[8], k[9]);
    feistel(s0, s1w, s2w, s3w, k[6], k[7]);
    feistel(s2w, s3w, s0, s1w, k[4], k[5]);
    feistel(s0, s1w, s2w, s3w, k[2], k[3]);
    feistel(s2w, s3w, s0, s1w, k[0], k[1]);
    if (g == 0) break;
    // This is the layer between groups g - 1 and g: for g = 2 it is words 32 to 35, which
    // encryption used after g = 1. The key pairs trade sides, so each half is undone with the
    // words that changed it.
    const std::uint32_t* fl = t + 16 * g;
    s1w ^= std::rotl(s0 & fl[2], 1);
    s2w ^= s3w | fl[1];
    s0 ^= s1w | fl[3];
    s3w ^= std::rotl(s2w & fl[0], 1);
  }
  tolv::store_be32(out, s2w ^ t[0]);
  tolv::store_be32(out + 4, s3w ^ t[1]);
  tolv::store_be32(out + 8, s0 ^ t[2]);
  tolv::store_be32(out + 12, s1w ^ t[3]);
}

}  // namespace tolv::camellia
