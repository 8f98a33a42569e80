// The Whirlpool compression: the block cipher W in Miyaguchi-Preneel mode.
//
// A row of the 8x8 state is a 64-bit word, column 0 in the most significant
// byte. One table row per byte value x holds the row that the S-box and the
// diffusion matrix make of x in column k, for k = 0..7 (the byte
// rotations of one entry); the ten round constants follow.
#include <bit>

#include "crypto/byte_order.h"
#include "crypto/whrlpool/wp_local.h"
#include "tolvane/crypto.h"

namespace {

// The S-box from its mini-boxes E, E^-1 and R.
struct sbox_table {
  unsigned char s[256];
};

constexpr sbox_table make_sbox() {
  constexpr unsigned char e[16] = {0x1, 0xb, 0x9, 0xc, 0xd, 0x6, 0xf, 0x3,
                                   0xe, 0x8, 0x7, 0x4, 0xa, 0x2, 0x5, 0x0};
  constexpr unsigned char r[16] = {0x7, 0xc, 0xb, 0xd, 0xe, 0x4, 0x9, 0xf,
                                   0x6, 0x3, 0x8, 0xa, 0x2, 0x5, 0x1, 0x0};
  unsigned char e_inv[16] = {};
  for (int i = 0; i < 16; ++i) e_inv[e[i]] = static_cast<unsigned char>(i);
  sbox_table t{};
  for (int u = 0; u < 256; ++u) {
    int a = e[u >> 4], b = e_inv[u & 15], x = r[a ^ b];
    t.s[u] = static_cast<unsigned char>((e[a ^ x] << 4) | e_inv[b ^ x]);
  }
  return t;
}
constexpr sbox_table sbox = make_sbox();
static_assert(sbox.s[0] == 0x18 && sbox.s[1] == 0x23 && sbox.s[255] == 0x86);

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr unsigned gf_mul(unsigned a, unsigned b) {
  unsigned p = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) p ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x11d;
  }
  return p;
}

struct tables {
  std::uint64_t c[256][8];
  std::uint64_t rc[10];
};

constexpr tables make_tables() {
  constexpr unsigned circ[8] = {1, 1, 4, 1, 8, 5, 2, 9};
  tables t{};
  for (int x = 0; x < 256; ++x) {
    std::uint64_t row = 0;
    for (int j = 0; j < 8; ++j) row = (row << 8) | gf_mul(sbox.s[x], circ[j]);
    for (int k = 0; k < 8; ++k) t.c[x][k] = std::rotr(row, 8 * k);
  }
  for (int r = 0; r < 10; ++r)
    for (int j = 0; j < 8; ++j) t.rc[r] = (t.rc[r] << 8) | sbox.s[8 * r + j];
  return t;
}
constexpr tables T = make_tables();

inline unsigned column(std::uint64_t row, int k) { return (row >> (56 - 8 * k)) & 0xff; }

// S-box, the shift of column k down by k rows, and the diffusion, at once.
inline void round(const std::uint64_t* in, std::uint64_t* out) {
  for (int i = 0; i < 8; ++i) {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v ^= T.c[column(in[(i - k) & 7], k)][k];
    out[i] = v;
  }
}

}  // namespace

void whirlpool_block(WHIRLPOOL_CTX* ctx, const void* inp, std::size_t blocks) {
  auto* p = static_cast<const unsigned char*>(inp);
  std::uint64_t h[8], k[8], s[8], m[8], t[8];
  for (int i = 0; i < 8; ++i) h[i] = tolv::load_be64(ctx->H.c + 8 * i);
  for (; blocks != 0; --blocks, p += 64) {
    for (int i = 0; i < 8; ++i) {
      m[i] = tolv::load_be64(p + 8 * i);
      k[i] = h[i];
      s[i] = m[i] ^ k[i];
    }
    for (int r = 0; r < 10; ++r) {
      round(k, t);
      t[0] ^= T.rc[r];
      for (int i = 0; i < 8; ++i) k[i] = t[i];
      round(s, t);
      for (int i = 0; i < 8; ++i) s[i] = t[i] ^ k[i];
    }
    for (int i = 0; i < 8; ++i) h[i] ^= s[i] ^ m[i];
  }
  for (int i = 0; i < 8; ++i) tolv::store_be64(ctx->H.c + 8 * i, h[i]);
  TOLVANE_cleanse(k, sizeof k);
  TOLVANE_cleanse(s, sizeof s);
  TOLVANE_cleanse(m, sizeof m);
  TOLVANE_cleanse(t, sizeof t);
}
