// CMAC over a CBC cipher context: the last block of the message, full or
// partial, is held back until the final, which masks it with a subkey.
#include <algorithm>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/cmac.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

// Computes a CMAC tag by running the message through CBC encryption with a zero IV and keeping the
// latest output block. CMAC_Init keys the cipher and derives two subkeys, CMAC_Update chains full
// blocks into tbl and buffers the tail, and CMAC_Final masks the tail and encrypts it into the
// tag. nlast_block carries the state between them: unkeyed makes update, final, copy and resume
// return 0, while 0 up to the block size counts the buffered bytes.
constexpr const char source_path[] = "crypto/cmac/cmac";
constexpr int max_block = 32;
constexpr int unkeyed = -1;
constexpr unsigned char zero_iv[max_block] = {};

}  // namespace

// k1 masks a full last block and k2 a padded one. tbl is the latest chaining value, and the struct
// owns cctx.
struct CMAC_CTX_st {
  EVP_CIPHER_CTX* cctx;
  unsigned char k1[max_block];
  unsigned char k2[max_block];
  unsigned char tbl[max_block];
  unsigned char last_block[max_block];
  int nlast_block;
};

namespace {

// Shifts the bl-byte string left by one bit; when the top bit falls out,
// the block size's constant goes into the last byte. Constant-time: L is
// secret.
void make_kn(unsigned char* out, const unsigned char* in, int bl) {
  const unsigned char rb = bl == 16 ? 0x87 : 0x1b;
  // With a first byte of 0x80 the top bit is 1, so carry is 0xff and the whole constant is XORed
  // in; with 0x7f carry is 0 and the XOR changes nothing. No branch depends on the bit.
  const auto carry = static_cast<unsigned char>(0 - (in[0] >> 7));
  for (int i = 0; i < bl - 1; ++i) out[i] = static_cast<unsigned char>(in[i] << 1 | in[i + 1] >> 7);
  out[bl - 1] = static_cast<unsigned char>(in[bl - 1] << 1) ^ (rb & carry);
}

int block_size(const CMAC_CTX* ctx) { return EVP_CIPHER_CTX_block_size(ctx->cctx); }

// Moves the chain inside cctx on by one block, so blocks must be passed in message order.
bool encrypt_block(CMAC_CTX* ctx, unsigned char* out, const unsigned char* in, int bl) {
  return EVP_Cipher(ctx->cctx, out, in, static_cast<unsigned int>(bl)) > 0;
}

}  // namespace

extern "C" CMAC_CTX* CMAC_CTX_new(void) {
  auto* ctx = static_cast<CMAC_CTX*>(CRYPTO_malloc(sizeof(CMAC_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CMAC_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ctx->cctx = EVP_CIPHER_CTX_new();
  if (ctx->cctx == nullptr) {
    CRYPTO_free(ctx, source_path, __LINE__);
    return nullptr;
  }
  // The arrays are still uninitialized; this marker keeps the other calls away from them until
  // CMAC_Init or a copy fills them.
  ctx->nlast_block = unkeyed;
  return ctx;
}

extern "C" void CMAC_CTX_cleanup(CMAC_CTX* ctx) {
  EVP_CIPHER_CTX_reset(ctx->cctx);
  TOLVANE_cleanse(ctx->tbl, max_block);
  TOLVANE_cleanse(ctx->k1, max_block);
  TOLVANE_cleanse(ctx->k2, max_block);
  TOLVANE_cleanse(ctx->last_block, max_block);
  ctx->nlast_block = unkeyed;
}

extern "C" EVP_CIPHER_CTX* CMAC_CTX_get0_cipher_ctx(CMAC_CTX* ctx) { return ctx->cctx; }

extern "C" void CMAC_CTX_free(CMAC_CTX* ctx) {
  if (ctx == nullptr) return;
  CMAC_CTX_cleanup(ctx);
  EVP_CIPHER_CTX_free(ctx->cctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int CMAC_CTX_copy(CMAC_CTX* out, const CMAC_CTX* in) {
  if (in->nlast_block == unkeyed) return 0;
  if (!EVP_CIPHER_CTX_copy(out->cctx, in->cctx)) return 0;
  // bl fits the arrays, as a context becomes keyed after CMAC_Init has checked the size against
  // max_block.
  const auto bl = static_cast<size_t>(EVP_CIPHER_CTX_block_size(in->cctx));
  std::memcpy(out->k1, in->k1, bl);
  std::memcpy(out->k2, in->k2, bl);
  std::memcpy(out->tbl, in->tbl, bl);
  std::memcpy(out->last_block, in->last_block, bl);
  out->nlast_block = in->nlast_block;
  return 1;
}

// Cipher and key may come together or in two calls: a cipher alone returns 1 with the context
// still unkeyed, and a later call with the key completes it. A failure while keying leaves it
// unkeyed, since nlast_block becomes 0 last.
extern "C" int CMAC_Init(CMAC_CTX* ctx, const void* key, size_t keylen, const EVP_CIPHER* cipher,
                         ENGINE* impl) {
  // Restart: a new message under the same key.
  if (key == nullptr && cipher == nullptr && impl == nullptr && keylen == 0) {
    if (ctx->nlast_block == unkeyed) return 0;
    if (!EVP_EncryptInit_ex(ctx->cctx, nullptr, nullptr, nullptr, zero_iv)) return 0;
    // tbl must agree with the zero IV, because CMAC_resume reloads the chain from it even when no
    // block has been encrypted yet.
    std::memset(ctx->tbl, 0, static_cast<size_t>(block_size(ctx)));
    ctx->nlast_block = 0;
    return 1;
  }
  if (cipher != nullptr) {
    ctx->nlast_block = unkeyed;
    if (!EVP_EncryptInit_ex(ctx->cctx, cipher, impl, nullptr, nullptr)) return 0;
  }
  if (key == nullptr) return 1;
  ctx->nlast_block = unkeyed;
  if (EVP_CIPHER_CTX_cipher(ctx->cctx) == nullptr) return 0;
  if (keylen > 0x7fffffff || !EVP_CIPHER_CTX_set_key_length(ctx->cctx, static_cast<int>(keylen)))
    return 0;
  if (!EVP_EncryptInit_ex(ctx->cctx, nullptr, nullptr, static_cast<const unsigned char*>(key), zero_iv))
    return 0;
  const int bl = block_size(ctx);
  // Encrypting a zero block under the zero IV yields L, from which both subkeys come. The size
  // test goes first because the call writes bl bytes into tbl.
  if (bl > max_block || !encrypt_block(ctx, ctx->tbl, zero_iv, bl)) return 0;
  make_kn(ctx->k1, ctx->tbl, bl);
  make_kn(ctx->k2, ctx->k1, bl);
  TOLVANE_cleanse(ctx->tbl, static_cast<size_t>(bl));
  // Deriving L advanced the chain, so the IV is set back to zero before message data arrives.
  if (!EVP_EncryptInit_ex(ctx->cctx, nullptr, nullptr, nullptr, zero_iv)) return 0;
  std::memset(ctx->tbl, 0, static_cast<size_t>(bl));
  ctx->nlast_block = 0;
  return 1;
}

extern "C" int CMAC_Update(CMAC_CTX* ctx, const void* in, size_t dlen) {
  if (ctx->nlast_block == unkeyed) return 0;
  if (dlen == 0) return 1;
  const auto* data = static_cast<const unsigned char*>(in);
  const int bl = block_size(ctx);
  const auto ubl = static_cast<size_t>(bl);
  if (ctx->nlast_block > 0) {
    const size_t n = std::min(ubl - static_cast<size_t>(ctx->nlast_block), dlen);
    std::memcpy(ctx->last_block + ctx->nlast_block, data, n);
    ctx->nlast_block += static_cast<int>(n);
    dlen -= n;
    data += n;
    // A completed block stays held back while it may be the last.
    if (dlen == 0) return 1;
    if (!encrypt_block(ctx, ctx->tbl, ctx->last_block, bl)) return 0;
  }
  // Strictly greater, so 1 to bl bytes remain. From an empty buffer with 16-byte blocks, 40 bytes
  // give two encryptions and 8 held bytes; 32 give one encryption and 16 held.
  while (dlen > ubl) {
    if (!encrypt_block(ctx, ctx->tbl, data, bl)) return 0;
    dlen -= ubl;
    data += ubl;
  }
  std::memcpy(ctx->last_block, data, dlen);
  ctx->nlast_block = static_cast<int>(dlen);
  return 1;
}

extern "C" int CMAC_Final(CMAC_CTX* ctx, unsigned char* out, size_t* poutlen) {
  if (ctx->nlast_block == unkeyed) return 0;
  const int bl = block_size(ctx);
  *poutlen = static_cast<size_t>(bl);
  if (out == nullptr) return 1;
  const int lb = ctx->nlast_block;
  if (lb == bl) {
    for (int i = 0; i < bl; ++i) out[i] = ctx->last_block[i] ^ ctx->k1[i];
  } else {
    // With bl 16 and 5 bytes held, byte 5 becomes 0x80 and bytes 6 to 15 become zero. An empty
    // message is padded the same way from byte 0.
    ctx->last_block[lb] = 0x80;
    if (bl - lb > 1) std::memset(ctx->last_block + lb + 1, 0, static_cast<size_t>(bl - lb - 1));
    for (int i = 0; i < bl; ++i) out[i] = ctx->last_block[i] ^ ctx->k2[i];
  }
  if (!encrypt_block(ctx, out, out, bl)) {
    TOLVANE_cleanse(out, static_cast<size_t>(bl));
    return 0;
  }
  return 1;
}

// Lets a message continue after CMAC_Final, which moved the cipher's chain but left tbl and the
// held bytes as they were.
extern "C" int CMAC_resume(CMAC_CTX* ctx) {
  if (ctx->nlast_block == unkeyed) return 0;
  // The chain goes on from the last cipher output.
  return EVP_EncryptInit_ex(ctx->cctx, nullptr, nullptr, nullptr, ctx->tbl);
}
