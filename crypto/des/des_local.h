// Byte and word conversions of the DES modes, and the single and triple
// block ciphers that the modes are written over once.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tolvane/des.h"

namespace tolv::des {

// The first n bytes (at most 8) of p as the two little-endian block words;
// the missing bytes are zero.
inline void load_block(const unsigned char* p, long n, DES_LONG d[2]) {
  d[0] = d[1] = 0;
  for (long i = 0; i < n && i < 8; ++i) d[i / 4] |= DES_LONG{p[i]} << (8 * (i % 4));
}

// The first n bytes (at most 8) of the block words into p.
inline void store_block(const DES_LONG d[2], unsigned char* p, long n) {
  for (long i = 0; i < n && i < 8; ++i) p[i] = static_cast<unsigned char>(d[i / 4] >> (8 * (i % 4)));
}

struct single_des {
  DES_key_schedule* ks;
  void encrypt(DES_LONG d[2]) const { DES_encrypt1(d, ks, DES_ENCRYPT); }
  void decrypt(DES_LONG d[2]) const { DES_encrypt1(d, ks, DES_DECRYPT); }
};

struct triple_des {
  DES_key_schedule *ks1, *ks2, *ks3;
  void encrypt(DES_LONG d[2]) const { DES_encrypt3(d, ks1, ks2, ks3); }
  void decrypt(DES_LONG d[2]) const { DES_decrypt3(d, ks1, ks2, ks3); }
};

// CBC over whole blocks; a final partial block is zero-padded when
// encrypting, read whole and written in part when decrypting. The last
// ciphertext block goes to ivec when write_iv is set.
template <class Cipher>
void cbc(const Cipher& cipher, const unsigned char* in, unsigned char* out, long length,
         unsigned char* ivec, int enc, bool write_iv) {
  DES_LONG m[2];
  load_block(ivec, 8, m);
  for (long left = length; left > 0; left -= 8, in += 8, out += 8) {
    DES_LONG d[2];
    if (enc) {
      load_block(in, left, d);
      d[0] ^= m[0];
      d[1] ^= m[1];
      cipher.encrypt(d);
      store_block(d, out, 8);
      m[0] = d[0];
      m[1] = d[1];
    } else {
      DES_LONG c[2];
      load_block(in, 8, c);
      d[0] = c[0];
      d[1] = c[1];
      cipher.decrypt(d);
      d[0] ^= m[0];
      d[1] ^= m[1];
      store_block(d, out, left);
      m[0] = c[0];
      m[1] = c[1];
    }
  }
  if (write_iv) store_block(m, ivec, 8);
}

// 64-bit CFB with the byte position in num; ivec is the feedback register.
template <class Cipher>
void cfb64(const Cipher& cipher, const unsigned char* in, unsigned char* out, long length,
           unsigned char* ivec, int* num, int enc) {
  int n = *num;
  for (long i = 0; i < length; ++i) {
    if (n == 0) {
      DES_LONG d[2];
      load_block(ivec, 8, d);
      cipher.encrypt(d);
      store_block(d, ivec, 8);
    }
    const unsigned char c = enc ? static_cast<unsigned char>(in[i] ^ ivec[n]) : in[i];
    out[i] = static_cast<unsigned char>(enc ? c : c ^ ivec[n]);
    ivec[n] = c;
    n = (n + 1) & 7;
  }
  *num = n;
}

// 64-bit OFB with the byte position in num; ivec is written back only when
// a keystream block was made.
template <class Cipher>
void ofb64(const Cipher& cipher, const unsigned char* in, unsigned char* out, long length,
           unsigned char* ivec, int* num) {
  int n = *num;
  DES_LONG d[2];
  load_block(ivec, 8, d);
  unsigned char stream[8];
  std::copy(ivec, ivec + 8, stream);
  bool generated = false;
  for (long i = 0; i < length; ++i) {
    if (n == 0) {
      cipher.encrypt(d);
      store_block(d, stream, 8);
      generated = true;
    }
    out[i] = static_cast<unsigned char>(in[i] ^ stream[n]);
    n = (n + 1) & 7;
  }
  if (generated) std::copy(stream, stream + 8, ivec);
  *num = n;
}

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
