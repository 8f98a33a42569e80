// What the DES, triple-DES and key-wrap records share: the triple-DES
// state, its key set-up, and the 1-bit CFB loop.
#pragma once

#include <cstddef>

#include "crypto/evp/evp_local.h"
#include "tolvane/des.h"
#include "tolvane/evp.h"

// The DES routines take their key and input blocks as const_DES_cblock,
// which the C interface declares without const.
inline const_DES_cblock* as_const_cblock(const unsigned char* bytes) {
  return reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(bytes));
}

inline DES_cblock* as_cblock(unsigned char* bytes) { return reinterpret_cast<DES_cblock*>(bytes); }

struct DES_EDE_KEY {
  DES_key_schedule ks1;
  DES_key_schedule ks2;
  DES_key_schedule ks3;
};

inline DES_EDE_KEY* des_ede_state(EVP_CIPHER_CTX* ctx) {
  return static_cast<DES_EDE_KEY*>(ctx->cipher_data);
}

int des_ede3_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv,
                      int enc);

// 1-bit CFB over len bytes, or len bits with EVP_CIPH_FLAG_LENGTH_BITS:
// each bit, most significant first, goes through step(in_byte, out_byte)
// in the top bit of a one-byte buffer; the other bits of its output byte
// are kept. Bytes go in pieces whose bit count fits the length.
template <class Step>
void des_cfb1_bits(const EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                   size_t len, Step&& step) {
  auto run = [&](size_t first_bit, size_t bits) {
    for (size_t n = first_bit; n < first_bit + bits; ++n) {
      const unsigned mask = 0x80u >> (n % 8);
      unsigned char c = (in[n / 8] & mask) ? 0x80 : 0;
      unsigned char d = 0;
      step(&c, &d);
      out[n / 8] = static_cast<unsigned char>((out[n / 8] & ~mask) | ((d & 0x80u) >> (n % 8)));
    }
  };
  if (ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) {
    run(0, len);
    return;
  }
  constexpr size_t piece = size_t{1} << 27;
  for (size_t at = 0; at < len; at += piece) {
    const size_t n = len - at < piece ? len - at : piece;
    run(0, n * 8);
    in += n;
    out += n;
  }
}
