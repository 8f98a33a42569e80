// Byte and word conversions of the DES modes, and the single and triple
// block ciphers for the shared 64-bit modes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "crypto/block64_modes.h"
#include "tolvane/des.h"

namespace tolv::des {

using block64::cbc;
using block64::cfb64;
using block64::ofb64;

// DES blocks are two little-endian words.
inline void load_block(const unsigned char* p, long n, DES_LONG d[2]) {
  block64::load_block<false>(p, n, d);
}
inline void store_block(const DES_LONG d[2], unsigned char* p, long n) {
  block64::store_block<false>(d, p, n);
}

struct single_des {
  static constexpr bool big_endian = false;
  DES_key_schedule* ks;
  void encrypt(DES_LONG d[2]) const { DES_encrypt1(d, ks, DES_ENCRYPT); }
  void decrypt(DES_LONG d[2]) const { DES_encrypt1(d, ks, DES_DECRYPT); }
};

struct triple_des {
  static constexpr bool big_endian = false;
  DES_key_schedule *ks1, *ks2, *ks3;
  void encrypt(DES_LONG d[2]) const { DES_encrypt3(d, ks1, ks2, ks3); }
  void decrypt(DES_LONG d[2]) const { DES_decrypt3(d, ks1, ks2, ks3); }
};

// CFB with numbits (1 to 64) of feedback: units of (numbits + 7) / 8 bytes,
// the segment left-aligned; a remainder shorter than a unit is left alone.
template <class Cipher>
void cfb_bits(const Cipher& cipher, const unsigned char* in, unsigned char* out, int numbits,
              long length, unsigned char* ivec, int enc) {
  if (numbits < 1 || numbits > 64) return;
  const int n = (numbits + 7) / 8, q = numbits / 8, r = numbits % 8;
  unsigned char reg[16];
  std::copy(ivec, ivec + 8, reg);
  for (; length >= n; length -= n, in += n, out += n) {
    DES_LONG d[2];
    load_block(reg, 8, d);
    cipher.encrypt(d);
    unsigned char k[8];
    store_block(d, k, 8);
    std::fill(reg + 8, reg + 16, 0);
    for (int i = 0; i < n; ++i) {
      const unsigned char c = in[i];
      out[i] = static_cast<unsigned char>(c ^ k[i]);
      reg[8 + i] = enc ? out[i] : c;
    }
    for (int i = 0; i < 8; ++i)
      reg[i] = r == 0 ? reg[q + i]
                      : static_cast<unsigned char>(reg[q + i] << r | reg[q + i + 1] >> (8 - r));
  }
  std::copy(reg, reg + 8, ivec);
}

}  // namespace tolv::des
