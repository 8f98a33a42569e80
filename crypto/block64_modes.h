// The modes of the 64-bit block ciphers, written once over a cipher record
// that says its byte order and has encrypt and decrypt on two block words.
// in and out may be the same buffer: every block is read before its output
// is written.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tolv::block64 {

// The first n bytes (at most 8) of p as two 32-bit words, little- or
// big-endian; the missing bytes are zero.
template <bool BigEndian>
inline void load_block(const unsigned char* p, long n, std::uint32_t d[2]) {
  d[0] = d[1] = 0;
  for (long i = 0; i < n && i < 8; ++i) {
    const int shift = BigEndian ? 8 * (3 - i % 4) : 8 * (i % 4);
    d[i / 4] |= std::uint32_t{p[i]} << shift;
  }
}

// The first n bytes (at most 8) of the two words into p.
template <bool BigEndian>
inline void store_block(const std::uint32_t d[2], unsigned char* p, long n) {
  for (long i = 0; i < n && i < 8; ++i) {
    const int shift = BigEndian ? 8 * (3 - i % 4) : 8 * (i % 4);
    p[i] = static_cast<unsigned char>(d[i / 4] >> shift);
  }
}

// One block in the cipher's direction: enc non-zero encrypts.
template <class Cipher>
void ecb(const Cipher& cipher, const unsigned char* in, unsigned char* out, int enc) {
  std::uint32_t d[2];
  load_block<Cipher::big_endian>(in, 8, d);
  if (enc) {
    cipher.encrypt(d);
  } else {
    cipher.decrypt(d);
  }
  store_block<Cipher::big_endian>(d, out, 8);
}

// CBC over whole blocks; a final partial block is zero-padded when
// encrypting, read whole and written in part when decrypting. The last
// ciphertext block goes to ivec when write_iv is set.
template <class Cipher>
void cbc(const Cipher& cipher, const unsigned char* in, unsigned char* out, long length,
         unsigned char* ivec, int enc, bool write_iv) {
  std::uint32_t m[2];
  load_block<Cipher::big_endian>(ivec, 8, m);
  for (long left = length; left > 0; left -= 8, in += 8, out += 8) {
    std::uint32_t d[2];
    if (enc) {
      // Whole blocks take the fixed-length path.
      load_block<Cipher::big_endian>(in, left >= 8 ? 8 : left, d);
      d[0] ^= m[0];
      d[1] ^= m[1];
      cipher.encrypt(d);
      store_block<Cipher::big_endian>(d, out, 8);
      m[0] = d[0];
      m[1] = d[1];
    } else {
      std::uint32_t c[2];
      load_block<Cipher::big_endian>(in, 8, c);
      d[0] = c[0];
      d[1] = c[1];
      cipher.decrypt(d);
      d[0] ^= m[0];
      d[1] ^= m[1];
      store_block<Cipher::big_endian>(d, out, left >= 8 ? 8 : left);
      m[0] = c[0];
      m[1] = c[1];
    }
  }
  if (write_iv) store_block<Cipher::big_endian>(m, ivec, 8);
}

// 64-bit CFB with the byte position in num; ivec is the feedback register.
template <class Cipher>
void cfb64(const Cipher& cipher, const unsigned char* in, unsigned char* out, long length,
           unsigned char* ivec, int* num, int enc) {
  int n = *num;
  for (long i = 0; i < length; ++i) {
    if (n == 0) {
      std::uint32_t d[2];
      load_block<Cipher::big_endian>(ivec, 8, d);
      cipher.encrypt(d);
      store_block<Cipher::big_endian>(d, ivec, 8);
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
  std::uint32_t d[2];
  load_block<Cipher::big_endian>(ivec, 8, d);
  unsigned char stream[8];
  std::copy(ivec, ivec + 8, stream);
  bool generated = false;
  for (long i = 0; i < length; ++i) {
    if (n == 0) {
      cipher.encrypt(d);
      store_block<Cipher::big_endian>(d, stream, 8);
      generated = true;
    }
    out[i] = static_cast<unsigned char>(in[i] ^ stream[n]);
    n = (n + 1) & 7;
  }
  if (generated) std::copy(stream, stream + 8, ivec);
  *num = n;
}

}  // namespace tolv::block64
