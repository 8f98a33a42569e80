// Cipher feedback with 128-, 8- and 1-bit segments. The cipher runs only in
// the encrypting direction, for both directions of the mode.
#include "crypto/modes/modes_local.h"

using modes::encrypt_block;

namespace {

// One step of the feedback register: encryption XORs in and hands the
// ciphertext back into ivec, decryption keeps the ciphertext it reads.
void cfb_byte(unsigned char* ivec, unsigned n, unsigned char in, unsigned char* out, int enc) {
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
void cfb_block_words(unsigned char* ivec, const unsigned char* in, unsigned char* out, int enc) {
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
void cfbr_encrypt_block(const unsigned char* in, unsigned char* out, unsigned nbits,
                        const void* key, unsigned char ivec[16], int enc, block128_f block) {
  if (nbits == 0 || nbits > 128) return;
  unsigned char ovec[32];
  std::memcpy(ovec, ivec, 16);
  encrypt_block(block, ivec, ivec, key);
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

}  // namespace

extern "C" void CRYPTO_cfb128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                      const void* key, unsigned char ivec[16], int* num, int enc,
                                      block128_f block) {
  unsigned n = static_cast<unsigned>(*num);
  for (; n != 0 && len != 0; --len, n = (n + 1) % 16) cfb_byte(ivec, n, *in++, out++, enc);
  if (modes::aligned4(in, out, ivec)) {
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      encrypt_block(block, ivec, ivec, key);
      cfb_block_words(ivec, in, out, enc);
    }
    if (len != 0) {
      encrypt_block(block, ivec, ivec, key);
      for (; len != 0; --len, ++n) cfb_byte(ivec, n, in[n], &out[n], enc);
    }
  } else {
    for (; len != 0; --len, n = (n + 1) % 16) {
      if (n == 0) encrypt_block(block, ivec, ivec, key);
      cfb_byte(ivec, n, *in++, out++, enc);
    }
  }
  *num = static_cast<int>(n);
}

extern "C" void CRYPTO_cfb128_8_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                        const void* key, unsigned char ivec[16], int*, int enc,
                                        block128_f block) {
  for (size_t n = 0; n < len; ++n) cfbr_encrypt_block(&in[n], &out[n], 8, key, ivec, enc, block);
}

extern "C" void CRYPTO_cfb128_1_encrypt(const unsigned char* in, unsigned char* out, size_t bits,
                                        const void* key, unsigned char ivec[16], int*, int enc,
                                        block128_f block) {
  for (size_t n = 0; n < bits; ++n) {
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (n % 8));
    const unsigned char c[1] = {static_cast<unsigned char>((in[n / 8] & mask) ? 0x80 : 0)};
    unsigned char d[1];
    cfbr_encrypt_block(c, d, 1, key, ivec, enc, block);
    out[n / 8] = static_cast<unsigned char>((out[n / 8] & ~mask) | ((d[0] & 0x80) >> (n % 8)));
  }
}
