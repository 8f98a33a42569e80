// Scalars modulo L = 2^252 + 27742317777372353535851937790883648493 in
// signed 21-bit limbs: straight-line code, since signing runs it on the
// secret scalar and nonce.
#include "crypto/ec/curve25519.h"

#include <initializer_list>

namespace {

// 2^252 = sum of fold[j] * 2^(21j) modulo L.
constexpr std::int64_t fold_digits[6] = {666643, 470296, 654183, -997805, 136657, -683901};

// count bits from bit position start of a little-endian string of len bytes.
std::int64_t bits_at(const std::uint8_t* s, int len, int start, int count) {
  std::uint64_t acc = 0;
  const int first = start / 8;
  for (int i = first; i < len && i < first + 8; ++i) acc |= std::uint64_t{s[i]} << (8 * (i - first));
  return static_cast<std::int64_t>((acc >> (start % 8)) & ((std::uint64_t{1} << count) - 1));
}

// The limbs of a 32- or 64-byte value; the last limb takes the top bits.
void split(std::int64_t* s, const std::uint8_t* bytes, int len) {
  const int limbs = len == 64 ? 24 : 12;
  for (int k = 0; k < limbs - 1; ++k) s[k] = bits_at(bytes, len, 21 * k, 21);
  s[limbs - 1] = bits_at(bytes, len, 21 * (limbs - 1), 8 * len - 21 * (limbs - 1));
}

void fold(std::int64_t* s, int k) {
  for (int j = 0; j < 6; ++j) s[k - 12 + j] += fold_digits[j] * s[k];
  s[k] = 0;
}

void carry_centred(std::int64_t* s, int k) {
  const std::int64_t c = (s[k] + (std::int64_t{1} << 20)) >> 21;
  s[k + 1] += c;
  s[k] -= c * (std::int64_t{1} << 21);
}

void carry_plain(std::int64_t* s, int k) {
  const std::int64_t c = s[k] >> 21;
  s[k + 1] += c;
  s[k] -= c * (std::int64_t{1} << 21);
}

// From 24 limbs to the 32 bytes of the value modulo L.
void reduce_limbs(std::int64_t s[24], std::uint8_t out[32]) {
  for (int k = 23; k >= 18; --k) fold(s, k);
  for (int k : {6, 8, 10, 12, 14, 16, 7, 9, 11, 13, 15}) carry_centred(s, k);
  for (int k = 17; k >= 12; --k) fold(s, k);
  for (int k : {0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11}) carry_centred(s, k);
  fold(s, 12);
  for (int k = 0; k <= 11; ++k) carry_plain(s, k);
  fold(s, 12);
  for (int k = 0; k <= 10; ++k) carry_plain(s, k);

  std::uint64_t acc = 0;
  int bits = 0, n = 0;
  for (int k = 0; k < 12; ++k) {
    acc |= static_cast<std::uint64_t>(s[k]) << bits;
    bits += 21;
    while (bits >= 8 && n < 32) {
      out[n++] = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  while (n < 32) {
    out[n++] = static_cast<std::uint8_t>(acc);
    acc >>= 8;
  }
}

}  // namespace

void scalar25519_reduce(std::uint8_t s[64]) {
  std::int64_t limbs[24];
  split(limbs, s, 64);
  reduce_limbs(limbs, s);
}

void scalar25519_muladd(std::uint8_t s[32], const std::uint8_t a[32], const std::uint8_t b[32],
                        const std::uint8_t c[32]) {
  std::int64_t al[12], bl[12], cl[12], t[24] = {};
  split(al, a, 32);
  split(bl, b, 32);
  split(cl, c, 32);
  for (int k = 0; k < 12; ++k) t[k] = cl[k];
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) t[i + j] += al[i] * bl[j];
  }
  for (int k = 0; k <= 22; k += 2) carry_centred(t, k);
  for (int k = 1; k <= 21; k += 2) carry_centred(t, k);
  reduce_limbs(t, s);
}
