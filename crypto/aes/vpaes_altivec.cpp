// The vector-permutation AES on AltiVec: SubBytes by the nibble lookups of
// vpaes_tables.h, each one vperm over the whole state, ShiftRows and the
// column rotations of MixColumns by vperm, and xtime by shifts and masks.
// Nothing branches on or addresses memory by the data or the key.
#include <altivec.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "crypto/aes/vpaes.h"
#include "crypto/aes/vpaes_tables.h"
#include "tolvane/crypto.h"

namespace {

using v16 = __vector unsigned char;

struct alignas(16) aligned16 {
  unsigned char b[16];
};

constexpr aligned16 align(const vpaes::nibble_table& t) {
  aligned16 a{};
  for (int i = 0; i < 16; ++i) a.b[i] = t[i];
  return a;
}

// Byte r + 4c of the state is row r of column c.
constexpr aligned16 shift_rows_perm(int direction) {
  aligned16 a{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r)
      a.b[r + 4 * c] = static_cast<unsigned char>(r + 4 * ((c + direction * r + 8) % 4));
  }
  return a;
}

constexpr aligned16 rotate_rows_perm(int n) {
  aligned16 a{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) a.b[r + 4 * c] = static_cast<unsigned char>((r + n) % 4 + 4 * c);
  }
  return a;
}

constexpr aligned16 splat(unsigned char value) {
  aligned16 a{};
  for (auto& b : a.b) b = value;
  return a;
}

struct aligned_sbox {
  aligned16 h_lo, h_hi, l_lo, l_hi, ch_lo, ch_hi, ch_l_lo, ch_l_hi, first, second;
};

constexpr aligned_sbox align(const vpaes::sbox_tables& t) {
  return {align(t.h[0]),  align(t.h[1]),    align(t.l[0]),    align(t.l[1]),  align(t.ch[0]),
          align(t.ch[1]), align(t.ch_l[0]), align(t.ch_l[1]), align(t.first), align(t.second)};
}

constexpr aligned_sbox encrypt_sbox = align(vpaes::encrypt_tables);
constexpr aligned_sbox decrypt_sbox = align(vpaes::decrypt_tables);
constexpr aligned16 inverse = align(vpaes::inverse);
constexpr aligned16 c_over = align(vpaes::c_over);
constexpr aligned16 shift_rows = shift_rows_perm(1);
constexpr aligned16 inv_shift_rows = shift_rows_perm(-1);
constexpr aligned16 rotate1 = rotate_rows_perm(1);
constexpr aligned16 rotate2 = rotate_rows_perm(2);
constexpr aligned16 rotate3 = rotate_rows_perm(3);
constexpr aligned16 reduction = splat(0x1b);

// The key schedule's permutations of a group of four words: the last word
// in every lane, rotated by a byte (RotWord) or not; the group shifted up
// by one and by two words, zeros coming in from the first operand.
constexpr aligned16 last_word_perm(int rotation) {
  aligned16 a{};
  for (int i = 0; i < 16; ++i) a.b[i] = static_cast<unsigned char>(12 + (i + rotation) % 4);
  return a;
}

constexpr aligned16 words_up_perm(int words) {
  aligned16 a{};
  for (int i = 0; i < 16; ++i)
    a.b[i] = static_cast<unsigned char>(i < 4 * words ? i : 16 + i - 4 * words);
  return a;
}

constexpr aligned16 first_round_constant() {
  aligned16 a{};
  for (int i = 0; i < 16; i += 4) a.b[i] = 1;
  return a;
}

constexpr aligned16 rot_last_word = last_word_perm(1);
constexpr aligned16 last_word = last_word_perm(0);
constexpr aligned16 one_word_up = words_up_perm(1);
constexpr aligned16 two_words_up = words_up_perm(2);
constexpr aligned16 round_constant = first_round_constant();

v16 vload(const aligned16& a) { return vec_ld(0, a.b); }

// Any alignment: the two aligned vectors that hold the 16 bytes, merged
// by the shift lvsl computes. Only vectors holding bytes of p[0..15] are
// read.
v16 load(const unsigned char* p) {
  const v16 first = vec_ld(0, p);
  const v16 last = vec_ld(15, p);
  return vec_perm(first, last, vec_lvsl(0, p));
}

void store(unsigned char* p, v16 v) {
  aligned16 a;
  vec_st(v, 0, a.b);
  std::memcpy(p, a.b, 16);
}

// The constants of one direction, loaded once per call.
struct sbox_vectors {
  v16 h_lo, h_hi, l_lo, l_hi, ch_lo, ch_hi, ch_l_lo, ch_l_hi, first, second;
  v16 inverse, c_over, zero, low_nibble, four;

  explicit sbox_vectors(const aligned_sbox& t)
      : h_lo(vload(t.h_lo)),
        h_hi(vload(t.h_hi)),
        l_lo(vload(t.l_lo)),
        l_hi(vload(t.l_hi)),
        ch_lo(vload(t.ch_lo)),
        ch_hi(vload(t.ch_hi)),
        ch_l_lo(vload(t.ch_l_lo)),
        ch_l_hi(vload(t.ch_l_hi)),
        first(vload(t.first)),
        second(vload(t.second)),
        inverse(vload(::inverse)),
        c_over(vload(::c_over)),
        zero(vec_splat_u8(0)),
        low_nibble(vec_splat_u8(15)),
        four(vec_splat_u8(4)) {}

  // A lookup whose index may carry the infinity bit 0x10, which selects
  // the zero vector.
  v16 lookup(v16 table, v16 index) const { return vec_perm(table, zero, index); }

  v16 substitute(v16 x) const {
    const v16 lo = vec_and(x, low_nibble);
    const v16 hi = vec_sr(x, four);
    auto affine = [&](v16 t_lo, v16 t_hi) {
      return vec_xor(vec_perm(t_lo, t_lo, lo), vec_perm(t_hi, t_hi, hi));
    };
    const v16 h = affine(h_lo, h_hi);
    const v16 l = affine(l_lo, l_hi);
    const v16 inv_h = lookup(inverse, h);
    const v16 inv_l = lookup(inverse, l);
    const v16 inv_m = lookup(inverse, vec_xor(h, l));
    const v16 a =
        lookup(inverse, vec_xor(lookup(inverse, vec_xor(inv_l, inv_m)), affine(ch_lo, ch_hi)));
    const v16 b =
        lookup(inverse, vec_xor(lookup(c_over, vec_xor(inv_h, inv_l)), affine(ch_l_lo, ch_l_hi)));
    return vec_xor(vec_perm(first, first, a), vec_perm(second, second, b));
  }
};

struct column_vectors {
  v16 rotate1 = vload(::rotate1), rotate2 = vload(::rotate2), rotate3 = vload(::rotate3);
  v16 reduction = vload(::reduction);
  v16 one = vec_splat_u8(1), seven = vec_splat_u8(7);

  v16 xtime(v16 v) const {
    const v16 carry =
        reinterpret_cast<v16>(vec_sra(reinterpret_cast<__vector signed char>(v), seven));
    return vec_xor(vec_sl(v, one), vec_and(carry, reduction));
  }

  v16 mix(v16 s) const {
    const v16 r1 = vec_perm(s, s, rotate1);
    const v16 r2 = vec_perm(s, s, rotate2);
    const v16 r3 = vec_perm(s, s, rotate3);
    return vec_xor(vec_xor(xtime(vec_xor(s, r1)), r1), vec_xor(r2, r3));
  }

  // InvMixColumns is MixColumns after adding 4(a0 + a2) to rows 0 and 2
  // and 4(a1 + a3) to rows 1 and 3.
  v16 inv_mix(v16 s) const {
    const v16 t = xtime(xtime(vec_xor(s, vec_perm(s, s, rotate2))));
    return mix(vec_xor(s, t));
  }
};

struct round_keys {
  v16 k[AES_MAXNR + 1];
  int rounds;
  explicit round_keys(const AES_KEY* key) : rounds(key->rounds) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(key->rd_key);
    for (int r = 0; r <= rounds; ++r) k[r] = load(bytes + 16 * r);
  }
};

struct encryptor {
  sbox_vectors sbox{encrypt_sbox};
  column_vectors columns;
  v16 shift = vload(shift_rows);

  v16 operator()(v16 s, const round_keys& rk) const {
    s = vec_xor(s, rk.k[0]);
    for (int r = 1; r < rk.rounds; ++r)
      s = vec_xor(columns.mix(vec_perm(sbox.substitute(s), sbox.zero, shift)), rk.k[r]);
    return vec_xor(vec_perm(sbox.substitute(s), sbox.zero, shift), rk.k[rk.rounds]);
  }
};

// The straight inverse cipher over the reversed schedule.
struct decryptor {
  sbox_vectors sbox{decrypt_sbox};
  column_vectors columns;
  v16 shift = vload(inv_shift_rows);

  v16 operator()(v16 s, const round_keys& rk) const {
    s = vec_xor(s, rk.k[0]);
    for (int r = 1; r < rk.rounds; ++r)
      s = columns.inv_mix(vec_xor(sbox.substitute(vec_perm(s, sbox.zero, shift)), rk.k[r]));
    return vec_xor(sbox.substitute(vec_perm(s, sbox.zero, shift)), rk.k[rk.rounds]);
  }
};

// Schedule words as they lie in memory: big-endian, whatever the host.
std::uint32_t load_be32(const unsigned char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
  return w;
}

void store_be32(unsigned char* p, std::uint32_t w) {
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
  std::memcpy(p, &w, 4);
}

// SubWord through the vector S-box, so that the key schedule has no
// key-dependent table access either. Every lane holds w, and the S-box
// acts on each byte in place, so lane 0 is SubWord(w) on either byte order.
std::uint32_t sub_word(const sbox_vectors& sbox, std::uint32_t w) {
  using v32 = __vector unsigned int;
  const v16 lanes = reinterpret_cast<v16>(vec_splats(w));
  return vec_extract(reinterpret_cast<v32>(sbox.substitute(lanes)), 0);
}

// The FIPS-197 expansion for 128- and 256-bit keys, a group of four words
// in a vector: each group is the one a key length back with its prefix
// XOR taken across the words, plus SubWord (after RotWord, with the round
// constant, where a key length starts) of the word before in every lane.
// The working vectors stay in registers; only the round keys are stored.
void expand_key_by_groups(const sbox_vectors& sbox, const unsigned char* user_key, int bits,
                          AES_KEY* key) {
  const column_vectors columns;
  const v16 rotated = vload(rot_last_word), not_rotated = vload(last_word);
  const v16 up1 = vload(one_word_up), up2 = vload(two_words_up);
  auto prefix_xor = [&](v16 g) {
    g = vec_xor(g, vec_perm(sbox.zero, g, up1));
    return vec_xor(g, vec_perm(sbox.zero, g, up2));
  };
  auto* out = reinterpret_cast<unsigned char*>(key->rd_key);
  const int rounds = bits / 32 + 6;
  v16 rcon = vload(round_constant);
  v16 a = load(user_key);
  store(out, a);
  if (bits == 128) {
    for (int r = 1; r <= rounds; ++r) {
      const v16 t = vec_xor(sbox.substitute(vec_perm(a, a, rotated)), rcon);
      a = vec_xor(prefix_xor(a), t);
      rcon = columns.xtime(rcon);
      store(out + 16 * r, a);
    }
    return;
  }
  v16 b = load(user_key + 16);
  store(out + 16, b);
  for (int r = 2;; r += 2) {
    a = vec_xor(prefix_xor(a), vec_xor(sbox.substitute(vec_perm(b, b, rotated)), rcon));
    rcon = columns.xtime(rcon);
    store(out + 16 * r, a);
    if (r == rounds) return;
    b = vec_xor(prefix_xor(b), sbox.substitute(vec_perm(a, a, not_rotated)));
    store(out + 16 * (r + 1), b);
  }
}

// The FIPS-197 expansion, made in place a key length at a time: the
// schedule's words are kept big-endian in memory, so the round keys are
// plain bytes whatever the host order, and no copy of the key is left
// elsewhere to wipe. 192-bit keys, whose groups of six words do not fill
// vectors, go a word at a time.
int expand_key(const unsigned char* user_key, int bits, AES_KEY* key) {
  if (user_key == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  const sbox_vectors sbox{encrypt_sbox};
  key->rounds = bits / 32 + 6;
  if (bits != 192) {
    expand_key_by_groups(sbox, user_key, bits, key);
    return 0;
  }
  constexpr int nk = 6, words = 52;
  auto* w = reinterpret_cast<unsigned char*>(key->rd_key);
  std::memcpy(w, user_key, 4 * nk);
  std::uint32_t rcon = 1;
  std::uint32_t t = load_be32(w + 4 * (nk - 1));
  for (int i = nk; i < words; i += nk) {
    t = sub_word(sbox, t << 8 | t >> 24) ^ rcon << 24;
    rcon = (rcon << 1) ^ ((rcon >> 7) * 0x11b);
    for (int j = 0; j < nk && i + j < words; ++j) {
      t ^= load_be32(w + 4 * (i + j - nk));
      store_be32(w + 4 * (i + j), t);
    }
  }
  return 0;
}

}  // namespace

extern "C" int vpaes_set_encrypt_key(const unsigned char* userKey, int bits, AES_KEY* key) {
  return expand_key(userKey, bits, key);
}

extern "C" int vpaes_set_decrypt_key(const unsigned char* userKey, int bits, AES_KEY* key) {
  const int status = expand_key(userKey, bits, key);
  if (status != 0) return status;
  auto* bytes = reinterpret_cast<unsigned char*>(key->rd_key);
  for (int i = 0, j = key->rounds; i < j; ++i, --j) {
    unsigned char tmp[16];
    std::memcpy(tmp, bytes + 16 * i, 16);
    std::memcpy(bytes + 16 * i, bytes + 16 * j, 16);
    std::memcpy(bytes + 16 * j, tmp, 16);
  }
  return 0;
}

extern "C" void vpaes_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  const round_keys rk(key);
  store(out, encryptor{}(load(in), rk));
}

extern "C" void vpaes_decrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  const round_keys rk(key);
  store(out, decryptor{}(load(in), rk));
}

// Runs of blocks load the round keys and the tables once.
extern "C" void vpaes_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                                     const AES_KEY* key) {
  const round_keys rk(key);
  const encryptor encrypt;
  for (; blocks != 0; --blocks, in += 16, out += 16) store(out, encrypt(load(in), rk));
}

extern "C" void vpaes_decrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                                     const AES_KEY* key) {
  const round_keys rk(key);
  const decryptor decrypt;
  for (; blocks != 0; --blocks, in += 16, out += 16) store(out, decrypt(load(in), rk));
}

// The counter is the last four bytes of ivec, big-endian; ivec itself is
// left for the caller to advance.
extern "C" void vpaes_ctr32_encrypt_blocks(const unsigned char* in, unsigned char* out,
                                           size_t blocks, const AES_KEY* key,
                                           const unsigned char ivec[16]) {
  const round_keys rk(key);
  const encryptor encrypt;
  aligned16 counter_block;
  std::memcpy(counter_block.b, ivec, 16);
  std::uint32_t counter = load_be32(counter_block.b + 12);
  for (; blocks != 0; --blocks, in += 16, out += 16) {
    store_be32(counter_block.b + 12, counter++);
    store(out, vec_xor(load(in), encrypt(vload(counter_block), rk)));
  }
}

extern "C" void vpaes_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                  const AES_KEY* key, unsigned char* ivec, int enc) {
  if (length < 16) return;
  const round_keys rk(key);
  v16 iv = load(ivec);
  if (enc) {
    const encryptor encrypt;
    for (; length >= 16; length -= 16, in += 16, out += 16) {
      iv = encrypt(vec_xor(load(in), iv), rk);
      store(out, iv);
    }
  } else {
    const decryptor decrypt;
    for (; length >= 16; length -= 16, in += 16, out += 16) {
      const v16 c = load(in);
      store(out, vec_xor(decrypt(c, rk), iv));
      iv = c;
    }
  }
  store(ivec, iv);
}
