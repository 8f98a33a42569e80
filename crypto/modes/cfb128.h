// Cipher feedback with 128-, 8- and 1-bit segments over any way of calling
// the block cipher: encrypt(in, out) encrypts one block, in may equal out.
// The generic routines call a block128_f through the callback helper; a
// cipher of the library's own calls its block function directly. The
// cipher runs only in the encrypting direction, for both directions of the
// mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/modes/modes_local.h"

namespace modes::cfb {

// One step of the feedback register: encryption XORs in and hands the
// ciphertext back into ivec, decryption keeps the ciphertext it reads.
inline void step_byte(unsigned char* ivec, unsigned n, unsigned char in, unsigned char* out,
                      int enc) {
  if (enc) {
    *out = ivec[n] ^= in;
  } else {
    const unsigned char c = in;
    *out = ivec[n] ^ c;
    ivec[n] = c;
  }
}

// The same for a whole block as four words; the ciphertext going back into
// ivec is the output when encrypting and the input when decrypting.
inline void step_block_words(unsigned char* ivec, const unsigned char* in, unsigned char* out,
                             int enc) {
  for (int i = 0; i < 16; i += 4) {
    std::uint32_t x, k;
    std::memcpy(&x, in + i, 4);
    std::memcpy(&k, ivec + i, 4);
    const std::uint32_t y = k ^ x;
    std::memcpy(out + i, &y, 4);
    std::memcpy(ivec + i, enc ? &y : &x, 4);
  }
}

// One segment of nbits (1 to 128): the register shifts left by nbits and
// takes the segment's ciphertext in from the right.
template <class Encrypt>
void segment(const unsigned char* in, unsigned char* out, unsigned nbits, unsigned char ivec[16],
             int enc, Encrypt encrypt) {
  if (nbits == 0 || nbits > 128) return;
  unsigned char ovec[32];
  std::memcpy(ovec, ivec, 16);
  encrypt(ivec, ivec);
  const unsigned bytes = (nbits + 7) / 8;
  for (unsigned n = 0; n < bytes; ++n) {
    const unsigned char c = in[n];
    out[n] = c ^ ivec[n];
    ovec[16 + n] = enc ? out[n] : c;
  }
  const unsigned q = nbits / 8;
  const unsigned r = nbits % 8;
  if (r == 0) {
    std::memcpy(ivec, ovec + q, 16);
  } else {
    for (unsigned n = 0; n < 16; ++n) {
      ivec[n] = static_cast<unsigned char>(ovec[n + q] << r | ovec[n + q + 1] >> (8 - r));
    }
  }
}

template <class Encrypt>
void crypt128(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
              int* num, int enc, Encrypt encrypt) {
  unsigned n = static_cast<unsigned>(*num);
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) step_byte(ivec, n, *in++, out++, enc);
  if (aligned4(in, out, ivec)) {
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      encrypt(ivec, ivec);
      step_block_words(ivec, in, out, enc);
    }
    if (len != 0) {
      encrypt(ivec, ivec);
      for (; len != 0; --len, ++n) step_byte(ivec, n, in[n], &out[n], enc);
    }
  } else {
    for (; len != 0; --len, n = (n + 1) % 16) {
      if (n == 0) encrypt(ivec, ivec);
      step_byte(ivec, n, *in++, out++, enc);
    }
  }
  *num = static_cast<int>(n);
}

template <class Encrypt>
void crypt8(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
            int enc, Encrypt encrypt) {
  for (size_t n = 0; n < len; ++n) segment(&in[n], &out[n], 8, ivec, enc, encrypt);
}

template <class Encrypt>
void crypt1(const unsigned char* in, unsigned char* out, size_t bits, unsigned char ivec[16],
            int enc, Encrypt encrypt) {
  for (size_t n = 0; n < bits; ++n) {
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (n % 8));
    const unsigned char c[1] = {static_cast<unsigned char>((in[n / 8] & mask) ? 0x80 : 0)};
    unsigned char d[1];
    segment(c, d, 1, ivec, enc, encrypt);
    out[n / 8] = static_cast<unsigned char>((out[n / 8] & ~mask) | ((d[0] & 0x80) >> (n % 8)));
  }
}

}  // namespace modes::cfb
