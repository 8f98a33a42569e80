// CTR_DRBG of SP 800-90A over AES-128/192/256, with or without the block
// cipher derivation function. Every AES operation goes through the EVP
// cipher contexts in ECB mode: one keyed with K for the update and the
// output, one with the fixed key for the derivation function's chains.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "crypto/rand/rand_local.h"

namespace {

// The key of the derivation function's BCC chains.
constexpr unsigned char df_key[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                      0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
                                      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                      0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
// The start of the BCC chains: the start blocks [0, 0, 0, i, 0 ... 0]
// encrypted under the fixed key, for AES-128, -192 and -256. They depend on
// the key size only, so a derivation copies them instead of spending a
// cipher call of two or three blocks on them.
constexpr unsigned char bcc_starts[3][48] = {
    {
        0xc6, 0xa1, 0x3b, 0x37, 0x87, 0x8f, 0x5b, 0x82, 0x6f, 0x4f, 0x81,
        0x62, 0xa1, 0xc8, 0xd8, 0x79, 0x95, 0x03, 0xe3, 0xa2, 0x24, 0x5a,
        0x2b, 0xe4, 0x3c, 0x98, 0x74, 0xed, 0xfe, 0x1b, 0xed, 0x9e,
    },
    {
        0x91, 0x62, 0x51, 0x82, 0x1c, 0x73, 0xa5, 0x22, 0xc3, 0x96, 0xd6, 0x27,
        0x38, 0x01, 0x96, 0x07, 0xff, 0xc2, 0xe8, 0x88, 0xd6, 0xdd, 0x81, 0xd6,
        0xd3, 0xa9, 0x12, 0x49, 0xe7, 0x64, 0xd7, 0x34, 0x86, 0x5e, 0x93, 0xa1,
        0x81, 0xb4, 0x02, 0x37, 0x30, 0x48, 0x2b, 0xeb, 0x69, 0x5d, 0xd3, 0x2d,
    },
    {
        0xf2, 0x90, 0x00, 0xb6, 0x2a, 0x49, 0x9f, 0xd0, 0xa9, 0xf3, 0x9a, 0x6a,
        0xdd, 0x2e, 0x77, 0x80, 0x9d, 0xba, 0x41, 0xa7, 0x77, 0xf3, 0xb4, 0x6a,
        0x37, 0xb7, 0xaa, 0xae, 0x49, 0xd6, 0xdf, 0x8d, 0x2f, 0x7a, 0x3c, 0x60,
        0x07, 0x08, 0xd1, 0x24, 0xac, 0xd3, 0xc5, 0xde, 0x3b, 0x65, 0x84, 0x47,
    },
};
constexpr std::size_t max_chunk = std::size_t{1} << 30;

bool uses_df(const RAND_DRBG* drbg) { return (drbg->flags & DRBG_FLAG_NO_DF) == 0; }

std::size_t chains(const RAND_DRBG_CTR& ctr) { return ctr.keylen == 16 ? 2 : 3; }

// V += 1 over all 128 bits.
void inc_128(RAND_DRBG_CTR& ctr) {
  for (int i = 15; i >= 0; --i) {
    if (++ctr.V[i] != 0) break;
  }
}

// Encrypts exactly len bytes, or fails.
bool cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, std::size_t len) {
  int outl = static_cast<int>(len);
  return EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(len)) != 0 &&
         static_cast<std::size_t>(outl) == len;
}

// dst ^= src over n bytes, four at a time while they last.
void xor_into(unsigned char* dst, const unsigned char* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t d, s;
    std::memcpy(&d, dst + i, 4);
    std::memcpy(&s, src + i, 4);
    d ^= s;
    std::memcpy(dst + i, &d, 4);
  }
  for (; i < n; ++i) dst[i] ^= src[i];
}

void ctr_XOR(RAND_DRBG_CTR& ctr, const unsigned char* in, std::size_t inlen) {
  if (in == nullptr || inlen == 0) return;
  xor_into(ctr.K, in, std::min(inlen, ctr.keylen));
  if (inlen <= ctr.keylen) return;
  xor_into(ctr.V, in + ctr.keylen, std::min<std::size_t>(inlen - ctr.keylen, 16));
}

// One block into every BCC chain at once.
bool ctr_BCC_block(RAND_DRBG_CTR& ctr, const unsigned char* in) {
  for (std::size_t c = 0; c < chains(ctr); ++c) xor_into(ctr.KX + 16 * c, in, 16);
  return cipher(ctr.ctx_df, ctr.KX, ctr.KX, 16 * chains(ctr));
}

bool ctr_BCC_update(RAND_DRBG_CTR& ctr, const unsigned char* in, std::size_t inlen) {
  if (in == nullptr || inlen == 0) return true;
  if (ctr.bltmp_pos > 0) {
    std::size_t left = 16 - ctr.bltmp_pos;
    if (inlen >= left) {
      std::memcpy(ctr.bltmp + ctr.bltmp_pos, in, left);
      if (!ctr_BCC_block(ctr, ctr.bltmp)) return false;
      ctr.bltmp_pos = 0;
      in += left;
      inlen -= left;
    }
  }
  for (; inlen >= 16; in += 16, inlen -= 16) {
    if (!ctr_BCC_block(ctr, in)) return false;
  }
  if (inlen > 0) {
    std::memcpy(ctr.bltmp + ctr.bltmp_pos, in, inlen);
    ctr.bltmp_pos += inlen;
  }
  return true;
}

void ctr_BCC_init(RAND_DRBG_CTR& ctr) {
  std::memset(ctr.KX, 0, sizeof ctr.KX);
  std::memcpy(ctr.KX, bcc_starts[(ctr.keylen - 16) / 8], 16 * chains(ctr));
}

bool ctr_BCC_final(RAND_DRBG_CTR& ctr) {
  if (ctr.bltmp_pos == 0) return true;
  std::memset(ctr.bltmp + ctr.bltmp_pos, 0, 16 - ctr.bltmp_pos);
  return ctr_BCC_block(ctr, ctr.bltmp);
}

std::size_t length_of(const unsigned char* in, std::size_t len) { return in == nullptr ? 0 : len; }

// Block_Cipher_df over in1 || in2 || in3; the result is KX[0, seedlen).
bool ctr_df(RAND_DRBG* drbg, const unsigned char* in1, std::size_t in1len,
            const unsigned char* in2, std::size_t in2len, const unsigned char* in3,
            std::size_t in3len) {
  RAND_DRBG_CTR& ctr = drbg->ctr;
  ctr_BCC_init(ctr);
  in1len = length_of(in1, in1len);
  in2len = length_of(in2, in2len);
  in3len = length_of(in3, in3len);
  std::size_t inlen = in1len + in2len + in3len;
  ctr.bltmp[0] = static_cast<unsigned char>(inlen >> 24);
  ctr.bltmp[1] = static_cast<unsigned char>(inlen >> 16);
  ctr.bltmp[2] = static_cast<unsigned char>(inlen >> 8);
  ctr.bltmp[3] = static_cast<unsigned char>(inlen);
  ctr.bltmp[4] = ctr.bltmp[5] = ctr.bltmp[6] = 0;
  ctr.bltmp[7] = static_cast<unsigned char>(ctr.keylen + 16);
  ctr.bltmp_pos = 8;
  static constexpr unsigned char end_marker = 0x80;
  if (!ctr_BCC_update(ctr, in1, in1len) || !ctr_BCC_update(ctr, in2, in2len) ||
      !ctr_BCC_update(ctr, in3, in3len) || !ctr_BCC_update(ctr, &end_marker, 1) ||
      !ctr_BCC_final(ctr)) {
    return false;
  }
  if (!EVP_CipherInit_ex(ctr.ctx_ecb, nullptr, nullptr, ctr.KX, nullptr, -1)) return false;
  unsigned char* X = ctr.KX + ctr.keylen;
  if (!cipher(ctr.ctx_ecb, ctr.KX, X, 16) || !cipher(ctr.ctx_ecb, ctr.KX + 16, ctr.KX, 16)) {
    return false;
  }
  return ctr.keylen == 16 || cipher(ctr.ctx_ecb, ctr.KX + 32, ctr.KX + 16, 16);
}

// The output E(V), E(V + 1), ... with a 128-bit counter, V left after the
// last block. The update context holds K already, so the counter blocks are
// encrypted in place through it: no second key schedule per request.
bool ctr_output(RAND_DRBG_CTR& ctr, unsigned char* out, std::size_t outlen) {
  while (outlen >= 16) {
    const std::size_t chunk = std::min(outlen & ~std::size_t{15}, max_chunk);
    for (std::size_t i = 0; i < chunk; i += 16) {
      std::memcpy(out + i, ctr.V, 16);
      inc_128(ctr);
    }
    if (!cipher(ctr.ctx_ecb, out, out, chunk)) return false;
    out += chunk;
    outlen -= chunk;
  }
  if (outlen == 0) return true;
  unsigned char last[16];
  std::memcpy(last, ctr.V, 16);
  inc_128(ctr);
  const bool ok = cipher(ctr.ctx_ecb, last, last, 16);
  if (ok) std::memcpy(out, last, outlen);
  TOLVANE_cleanse(last, sizeof last);
  return ok;
}

// CTR_DRBG_Update; the caller has already advanced V for the first block.
bool ctr_update(RAND_DRBG* drbg, const unsigned char* in1, std::size_t in1len,
                const unsigned char* in2, std::size_t in2len, const unsigned char* nonce,
                std::size_t noncelen) {
  RAND_DRBG_CTR& ctr = drbg->ctr;
  unsigned char blocks[48];
  std::size_t width = ctr.keylen == 16 ? 32 : 48;
  std::memcpy(blocks, ctr.V, 16);
  inc_128(ctr);
  std::memcpy(blocks + 16, ctr.V, 16);
  if (ctr.keylen != 16) {
    inc_128(ctr);
    std::memcpy(blocks + 32, ctr.V, 16);
  }
  bool ok = cipher(ctr.ctx_ecb, blocks, blocks, width);
  if (ok) {
    std::memcpy(ctr.K, blocks, ctr.keylen);
    std::memcpy(ctr.V, blocks + ctr.keylen, 16);
  }
  TOLVANE_cleanse(blocks, sizeof blocks);
  if (!ok) return false;
  if (uses_df(drbg)) {
    // An absent in1 with a length re-applies the previous derived value.
    if ((in1 != nullptr || nonce != nullptr || in2 != nullptr) &&
        !ctr_df(drbg, in1, in1len, nonce, noncelen, in2, in2len)) {
      return false;
    }
    if (in1len != 0) ctr_XOR(ctr, ctr.KX, drbg->seedlen);
  } else {
    ctr_XOR(ctr, in1, in1len);
    ctr_XOR(ctr, in2, in2len);
  }
  return EVP_CipherInit_ex(ctr.ctx_ecb, nullptr, nullptr, ctr.K, nullptr, -1) != 0;
}

int drbg_ctr_instantiate(RAND_DRBG* drbg, const unsigned char* entropy, std::size_t entropylen,
                         const unsigned char* nonce, std::size_t noncelen,
                         const unsigned char* pers, std::size_t perslen) {
  if (entropy == nullptr) return 0;
  RAND_DRBG_CTR& ctr = drbg->ctr;
  std::memset(ctr.K, 0, sizeof ctr.K);
  std::memset(ctr.V, 0, sizeof ctr.V);
  if (!EVP_CipherInit_ex(ctr.ctx_ecb, nullptr, nullptr, ctr.K, nullptr, -1)) return 0;
  inc_128(ctr);
  return ctr_update(drbg, entropy, entropylen, pers, perslen, nonce, noncelen) ? 1 : 0;
}

int drbg_ctr_reseed(RAND_DRBG* drbg, const unsigned char* entropy, std::size_t entropylen,
                    const unsigned char* adin, std::size_t adinlen) {
  if (entropy == nullptr) return 0;
  inc_128(drbg->ctr);
  return ctr_update(drbg, entropy, entropylen, adin, adinlen, nullptr, 0) ? 1 : 0;
}

int drbg_ctr_generate(RAND_DRBG* drbg, unsigned char* out, std::size_t outlen,
                      const unsigned char* adin, std::size_t adinlen) {
  RAND_DRBG_CTR& ctr = drbg->ctr;
  if (adin != nullptr && adinlen != 0) {
    inc_128(ctr);
    if (!ctr_update(drbg, adin, adinlen, nullptr, 0, nullptr, 0)) return 0;
    // With the derivation function the final update re-applies the value
    // derived here instead of deriving it again.
    if (uses_df(drbg)) {
      adin = nullptr;
      adinlen = 1;
    }
  } else {
    adinlen = 0;
  }
  inc_128(ctr);
  if (outlen == 0) {
    inc_128(ctr);
    return ctr_update(drbg, adin, adinlen, nullptr, 0, nullptr, 0) ? 1 : 0;
  }
  if (!ctr_output(ctr, out, outlen)) {
    TOLVANE_cleanse(out, outlen);
    return 0;
  }
  return ctr_update(drbg, adin, adinlen, nullptr, 0, nullptr, 0) ? 1 : 0;
}

int drbg_ctr_uninstantiate(RAND_DRBG* drbg) {
  RAND_DRBG_CTR& ctr = drbg->ctr;
  EVP_CIPHER_CTX_free(ctr.ctx_ecb);
  EVP_CIPHER_CTX_free(ctr.ctx_df);
  TOLVANE_cleanse(&ctr, sizeof ctr);
  return 1;
}

constexpr RAND_DRBG_METHOD drbg_ctr_meth = {drbg_ctr_instantiate, drbg_ctr_reseed,
                                            drbg_ctr_generate, drbg_ctr_uninstantiate};

}  // namespace

int drbg_ctr_init(RAND_DRBG* drbg) {
  RAND_DRBG_CTR& ctr = drbg->ctr;
  switch (drbg->type) {
    case 904:
      ctr.cipher_ecb = EVP_aes_128_ecb();
      ctr.keylen = 16;
      break;
    case 905:
      ctr.cipher_ecb = EVP_aes_192_ecb();
      ctr.keylen = 24;
      break;
    case 906:
      ctr.cipher_ecb = EVP_aes_256_ecb();
      ctr.keylen = 32;
      break;
    default:
      return 0;
  }
  drbg->meth = &drbg_ctr_meth;
  if (ctr.ctx_ecb == nullptr) ctr.ctx_ecb = EVP_CIPHER_CTX_new();
  if (ctr.ctx_ecb == nullptr ||
      !EVP_CipherInit_ex(ctr.ctx_ecb, ctr.cipher_ecb, nullptr, nullptr, nullptr, 1)) {
    return 0;
  }
  drbg->strength = static_cast<int>(8 * ctr.keylen);
  drbg->seedlen = ctr.keylen + 16;
  if (uses_df(drbg)) {
    if (ctr.ctx_df == nullptr) ctr.ctx_df = EVP_CIPHER_CTX_new();
    if (ctr.ctx_df == nullptr ||
        !EVP_CipherInit_ex(ctr.ctx_df, ctr.cipher_ecb, nullptr, df_key, nullptr, 1)) {
      return 0;
    }
    drbg->min_entropylen = ctr.keylen;
    drbg->max_entropylen = DRBG_MAX_LENGTH;
    drbg->min_noncelen = drbg->min_entropylen / 2;
    drbg->max_noncelen = DRBG_MAX_LENGTH;
    drbg->max_perslen = DRBG_MAX_LENGTH;
    drbg->max_adinlen = DRBG_MAX_LENGTH;
  } else {
    drbg->min_entropylen = drbg->seedlen;
    drbg->max_entropylen = drbg->seedlen;
    drbg->min_noncelen = 0;
    drbg->max_noncelen = 0;
    drbg->max_perslen = drbg->seedlen;
    drbg->max_adinlen = drbg->seedlen;
  }
  drbg->max_request = DRBG_MAX_REQUEST;
  return 1;
}
