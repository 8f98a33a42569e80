// ARIA: the substitution layers over the four S-boxes, the diffusion layer
// A, the key expansion from W0 to W3 and the decryption schedule.
#include <array>

#include "crypto/aria/aria_sbox.h"
#include "crypto/byte_order.h"
#include "crypto/aria/aria.h"
#include "tolvane/crypto.h"

namespace {

using namespace tolv::aria;
using block = std::array<std::uint8_t, 16>;

// Type 1 (odd rounds): SB1, SB2, SB3, SB4 by byte position; type 2 (even
// rounds): SB3, SB4, SB1, SB2.
block substitute(const block& x, bool odd) {
  block y;
  for (int i = 0; i < 16; i += 4) {
    y[i] = odd ? sb1[x[i]] : sb3[x[i]];
    y[i + 1] = odd ? sb2[x[i + 1]] : sb4[x[i + 1]];
    y[i + 2] = odd ? sb3[x[i + 2]] : sb1[x[i + 2]];
    y[i + 3] = odd ? sb4[x[i + 3]] : sb2[x[i + 3]];
  }
  return y;
}

// The involutive diffusion layer: each output byte is the XOR of seven
// input bytes.
block diffuse(const block& x) {
  // Row i names the input bytes that make output byte i, so y[0] is x[3] ^ x[4] ^ x[6] ^ x[8] ^
  // x[9] ^ x[13] ^ x[14]. Applying the layer twice gives back the input, and the decryption
  // schedule rests on that, so no entry can change alone.
  static constexpr std::uint8_t taps[16][7] = {
      {3, 4, 6, 8, 9, 13, 14},   {2, 5, 7, 8, 9, 12, 15},   {1, 4, 6, 10, 11, 12, 15},
      {0, 5, 7, 10, 11, 13, 14}, {0, 2, 5, 8, 11, 14, 15},  {1, 3, 4, 9, 10, 14, 15},
      {0, 2, 7, 9, 10, 12, 13},  {1, 3, 6, 8, 11, 12, 13},  {0, 1, 4, 7, 10, 13, 15},
      {0, 1, 5, 6, 11, 12, 14},  {2, 3, 5, 6, 8, 13, 15},   {2, 3, 4, 7, 9, 12, 14},
      {1, 2, 6, 7, 9, 11, 12},   {0, 3, 6, 7, 8, 10, 13},   {0, 3, 4, 5, 9, 11, 14},
      {1, 2, 4, 5, 8, 10, 15}};
  block y;
  for (int i = 0; i < 16; ++i) {
    std::uint8_t v = 0;
    for (std::uint8_t t : taps[i]) v ^= x[t];
    y[i] = v;
  }
  return y;
}

block xor_of(const block& a, const block& b) {
  block y;
  for (int i = 0; i < 16; ++i) y[i] = a[i] ^ b[i];
  return y;
}

// x rotated right by n bits (0 to 127).
block rotr(const block& x, int n) {
  const int bytes = n / 8, bits = n % 8;
  block y;
  for (int i = 0; i < 16; ++i) {
    // Byte 0 is the most significant. For n = 19, bytes is 2 and bits is 3, so y[0] takes the top
    // five bits of x[14] and the low three of x[13]. The + 16 and + 15 keep the index from going
    // negative before the modulo.
    const std::uint8_t hi = x[(i - bytes + 16) % 16], lo = x[(i - bytes + 15) % 16];
    y[i] = bits == 0 ? hi : static_cast<std::uint8_t>(hi >> bits | lo << (8 - bits));
  }
  return y;
}

// The schedule stores words as numbers, so going through big-endian bytes gives the same block on
// a host of either byte order.
block round_key(const ARIA_KEY* key, unsigned i) {
  block b;
  for (int w = 0; w < 4; ++w) tolv::store_be32(&b[4 * w], key->rd_key[i].u[w]);
  return b;
}

void set_round_key(ARIA_KEY* key, unsigned i, const block& b) {
  for (int w = 0; w < 4; ++w) key->rd_key[i].u[w] = tolv::load_be32(&b[4 * w]);
}

block load(const unsigned char* p) {
  block b;
  for (int i = 0; i < 16; ++i) b[i] = p[i];
  return b;
}

// C1, C2, C3, C1, C2: the constants of a key size start at (bits - 128) / 64.
constexpr std::uint8_t constants[5][16] = {
    {0x51, 0x7c, 0xc1, 0xb7, 0x27, 0x22, 0x0a, 0x94, 0xfe, 0x13, 0xab, 0xe8, 0xfa, 0x9a, 0x6e, 0xe0},
    {0x6d, 0xb1, 0x4a, 0xcc, 0x9e, 0x21, 0xc8, 0x20, 0xff, 0x28, 0xb1, 0xd5, 0xef, 0x5d, 0xe2, 0xb0},
    {0xdb, 0x92, 0x37, 0x1d, 0x21, 0x26, 0xe9, 0x70, 0x03, 0x24, 0x97, 0x75, 0x04, 0xe8, 0xc9, 0x0e},
    {0x51, 0x7c, 0xc1, 0xb7, 0x27, 0x22, 0x0a, 0x94, 0xfe, 0x13, 0xab, 0xe8, 0xfa, 0x9a, 0x6e, 0xe0},
    {0x6d, 0xb1, 0x4a, 0xcc, 0x9e, 0x21, 0xc8, 0x20, 0xff, 0x28, 0xb1, 0xd5, 0xef, 0x5d, 0xe2, 0xb0}};

block constant(int i) { return load(constants[i]); }

}  // namespace

// Both arguments and the key size are checked before the first write to key, which is what leaves
// the record untouched on failure.
extern "C" int aria_set_encrypt_key(const unsigned char* userKey, const int bits, ARIA_KEY* key) {
  if (userKey == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  // 128, 192 and 256 bits give 12, 14 and 16 rounds.
  const unsigned rounds = static_cast<unsigned>(bits + 256) / 32;
  // 0, 1 or 2, so first + 2 is at most 4, the last row of the constants.
  const int first = (bits - 128) / 64;
  // kr holds the key bytes past the first sixteen: none, 8 or 16. The rest must stay zero, as kr
  // is XORed whole into w[1].
  block kr{}, w[4];
  for (int i = 0; i < (bits - 128) / 8; ++i) kr[i] = userKey[16 + i];
  w[0] = load(userKey);
  w[1] = xor_of(diffuse(substitute(xor_of(w[0], constant(first)), true)), kr);
  w[2] = xor_of(diffuse(substitute(xor_of(w[1], constant(first + 1)), false)), w[0]);
  w[3] = xor_of(diffuse(substitute(xor_of(w[2], constant(first + 2)), true)), w[1]);
  // ek1 to ek16: W(i) XOR W(i + 1) rotated right by 19, 31, 67 and 97 bits;
  // ek17 rotates left by 19.
  constexpr int rotations[4] = {19, 31, 67, 97};
  for (unsigned i = 0; i <= rounds; ++i) {
    // i / 4 would be 4 for the seventeenth key, past the table; left by 19 is written as right by
    // 109.
    const int shift = i == 16 ? 128 - 19 : rotations[i / 4];
    set_round_key(key, i, xor_of(w[i % 4], rotr(w[(i + 1) % 4], shift)));
  }
  key->rounds = rounds;
  // Both hold key material, so they are wiped before the stack is released.
  TOLVANE_cleanse(kr.data(), kr.size());
  TOLVANE_cleanse(w, sizeof w);
  return 0;
}

// Turns the encryption schedule round in place, so that aria_encrypt also decrypts: the order is
// reversed and the inner keys go through the diffusion layer, while the two outer keys are only
// swapped.
extern "C" int aria_set_decrypt_key(const unsigned char* userKey, const int bits, ARIA_KEY* key) {
  const int result = aria_set_encrypt_key(userKey, bits, key);
  if (result != 0) return result;
  const unsigned n = key->rounds;
  const block first = round_key(key, 0);
  set_round_key(key, 0, round_key(key, n));
  set_round_key(key, n, first);
  unsigned i = 1, j = n - 1;
  for (; i < j; ++i, --j) {
    // Both keys are read before either is written, since each goes into the other's slot.
    const block a = round_key(key, i), b = round_key(key, j);
    set_round_key(key, i, diffuse(b));
    set_round_key(key, j, diffuse(a));
  }
  // The round count is even, so the loop ends with i == j on the middle key (6 of 0 to 12), which
  // has no partner but still needs the diffusion.
  set_round_key(key, i, diffuse(round_key(key, i)));
  return 0;
}

extern "C" void aria_encrypt(const unsigned char* in, unsigned char* out, const ARIA_KEY* key) {
  if (in == nullptr || out == nullptr || key == nullptr) return;
  const unsigned n = key->rounds;
  // Keeps the key index within the 17 slots and rejects a record with an unexpected count.
  if (n != 12 && n != 14 && n != 16) return;
  // The input is copied first, so in and out may be the same buffer.
  block s = load(in);
  for (unsigned r = 0; r + 1 < n; ++r)
    s = diffuse(substitute(xor_of(s, round_key(key, r)), r % 2 == 0));
  // The last round has a second key addition in place of the diffusion, which is why n rounds use
  // n + 1 keys.
  s = xor_of(substitute(xor_of(s, round_key(key, n - 1)), false), round_key(key, n));
  for (int i = 0; i < 16; ++i) out[i] = s[i];
}
