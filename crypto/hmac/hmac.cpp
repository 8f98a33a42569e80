// The HMAC object: the key is absorbed once into an inner and an outer
// digest state, and each message restarts from a copy of the inner one.
#include <cstring>

#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/hmac.h"

// Computes HMAC with three digest states: i_ctx and o_ctx hold the state after the inner and outer
// key pads, and md_ctx does the running work. HMAC_Init_ex fills the first two and copies i_ctx to
// md_ctx, updates feed md_ctx, and HMAC_Final finishes it, then reloads it from o_ctx to hash the
// inner digest. A message leaves i_ctx and o_ctx unchanged, so an init with a null key starts the
// next one without rekeying. A null md marks an object without a digest, which update and final
// refuse.
struct hmac_ctx_st {
  const EVP_MD* md;
  EVP_MD_CTX* md_ctx;
  EVP_MD_CTX* i_ctx;
  EVP_MD_CTX* o_ctx;
};

namespace {

constexpr const char source_path[] = "crypto/hmac/hmac";

// One buffer per opener for the HMAC calls that pass a null md; the next such call overwrites the
// tag.
OPENER_GLOBAL(unsigned char[EVP_MAX_MD_SIZE], hmac_result);

void reset_contexts(HMAC_CTX* ctx) {
  EVP_MD_CTX_reset(ctx->i_ctx);
  EVP_MD_CTX_reset(ctx->o_ctx);
  EVP_MD_CTX_reset(ctx->md_ctx);
  ctx->md = nullptr;
}

// Contexts already present are kept. On failure those just made stay in ctx, where the caller's
// reset or free finds them.
bool create_missing_contexts(HMAC_CTX* ctx) {
  for (EVP_MD_CTX** c : {&ctx->i_ctx, &ctx->o_ctx, &ctx->md_ctx}) {
    if (*c == nullptr && (*c = EVP_MD_CTX_new()) == nullptr) return false;
  }
  return true;
}

// Absorbs one block of the padded key XOR pad into c.
bool absorb_pad(EVP_MD_CTX* c, const EVP_MD* md, ENGINE* impl, const unsigned char* key_block,
                unsigned char* pad, unsigned char pad_byte, int block_size) {
  // The XOR covers the whole buffer, but only block_size bytes of it are hashed.
  for (int i = 0; i < HMAC_MAX_MD_CBLOCK; ++i) pad[i] = key_block[i] ^ pad_byte;
  return EVP_DigestInit_ex(c, md, impl) && EVP_DigestUpdate(c, pad, static_cast<size_t>(block_size));
}

// Steps 4 to 6 of the keying: the key block, then both pads.
bool absorb_key(HMAC_CTX* ctx, const void* key, int len, const EVP_MD* md, ENGINE* impl,
                unsigned char* key_block, unsigned char* pad) {
  const int bs = EVP_MD_block_size(md);
  if (bs > HMAC_MAX_MD_CBLOCK) return false;
  unsigned int key_block_len = 0;
  // A key longer than one block is replaced by its digest. For SHA-256, with 64-byte blocks, an
  // 80-byte key becomes 32 bytes and a 20-byte key is copied as it is; zeros fill the rest.
  if (len > bs) {
    if (!EVP_DigestInit_ex(ctx->md_ctx, md, impl) ||
        !EVP_DigestUpdate(ctx->md_ctx, key, static_cast<size_t>(len)) ||
        !EVP_DigestFinal_ex(ctx->md_ctx, key_block, &key_block_len)) {
      return false;
    }
  } else {
    // Since bs is within the limit, this stops a negative len: -1 turns into 4294967295.
    if (static_cast<unsigned int>(len) > HMAC_MAX_MD_CBLOCK) return false;
    std::memcpy(key_block, key, static_cast<size_t>(len));
    key_block_len = static_cast<unsigned int>(len);
  }
  std::memset(key_block + key_block_len, 0, HMAC_MAX_MD_CBLOCK - key_block_len);
  return absorb_pad(ctx->i_ctx, md, impl, key_block, pad, 0x36, bs) &&
         absorb_pad(ctx->o_ctx, md, impl, key_block, pad, 0x5c, bs);
}

}  // namespace

extern "C" int HMAC_CTX_reset(HMAC_CTX* ctx) {
  reset_contexts(ctx);
  if (!create_missing_contexts(ctx)) {
    reset_contexts(ctx);
    return 0;
  }
  return 1;
}

extern "C" HMAC_CTX* HMAC_CTX_new(void) {
  // The memory must be zeroed, as the reset creates only the contexts whose pointers are null.
  auto* ctx = static_cast<HMAC_CTX*>(CRYPTO_zalloc(sizeof(HMAC_CTX), source_path, __LINE__));
  if (ctx != nullptr && !HMAC_CTX_reset(ctx)) {
    HMAC_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

extern "C" void HMAC_CTX_free(HMAC_CTX* ctx) {
  if (ctx == nullptr) return;
  reset_contexts(ctx);
  EVP_MD_CTX_free(ctx->i_ctx);
  EVP_MD_CTX_free(ctx->o_ctx);
  EVP_MD_CTX_free(ctx->md_ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int HMAC_Init_ex(HMAC_CTX* ctx, const void* key, int len, const EVP_MD* md, ENGINE* impl) {
  if (md != nullptr) {
    // A change of digest needs a key to go with it.
    if (md != ctx->md && (key == nullptr || len < 0)) return 0;
    ctx->md = md;
  } else if (ctx->md != nullptr) {
    md = ctx->md;
  } else {
    return 0;
  }
  if ((EVP_MD_flags(md) & EVP_MD_FLAG_XOF) != 0) return 0;
  // A null key means the same key again: the message state goes back to just after the inner pad,
  // and len and impl are not used.
  if (key == nullptr) return EVP_MD_CTX_copy_ex(ctx->md_ctx, ctx->i_ctx);

  unsigned char key_block[HMAC_MAX_MD_CBLOCK];
  unsigned char pad[HMAC_MAX_MD_CBLOCK];
  const bool ok = absorb_key(ctx, key, len, md, impl, key_block, pad) &&
                  EVP_MD_CTX_copy_ex(ctx->md_ctx, ctx->i_ctx);
  // Either buffer gives away the key, pad through a plain XOR, so both are wiped on failure as
  // well.
  TOLVANE_cleanse(key_block, sizeof key_block);
  TOLVANE_cleanse(pad, sizeof pad);
  return ok ? 1 : 0;
}

extern "C" int HMAC_Init(HMAC_CTX* ctx, const void* key, int len, const EVP_MD* md) {
  // A key and a digest together start from an emptied object; if either is missing, its state must
  // survive for HMAC_Init_ex to reuse.
  if (key != nullptr && md != nullptr) HMAC_CTX_reset(ctx);
  return HMAC_Init_ex(ctx, key, len, md, nullptr);
}

extern "C" int HMAC_Update(HMAC_CTX* ctx, const unsigned char* data, size_t len) {
  if (ctx->md == nullptr) return 0;
  return EVP_DigestUpdate(ctx->md_ctx, data, len);
}

extern "C" int HMAC_Final(HMAC_CTX* ctx, unsigned char* md, unsigned int* len) {
  if (ctx->md == nullptr) return 0;
  unsigned char inner[EVP_MAX_MD_SIZE];
  unsigned int inner_len = 0;
  // The inner digest is saved before o_ctx overwrites md_ctx. The buffer at md must hold a full
  // digest.
  const bool ok = EVP_DigestFinal_ex(ctx->md_ctx, inner, &inner_len) &&
                  EVP_MD_CTX_copy_ex(ctx->md_ctx, ctx->o_ctx) &&
                  EVP_DigestUpdate(ctx->md_ctx, inner, inner_len) &&
                  EVP_DigestFinal_ex(ctx->md_ctx, md, len);
  TOLVANE_cleanse(inner, sizeof inner);
  return ok ? 1 : 0;
}

extern "C" size_t HMAC_size(const HMAC_CTX* ctx) {
  const int size = EVP_MD_size(ctx->md);
  // A negative size would become a huge size_t, so it is reported as 0.
  return size < 0 ? 0 : static_cast<size_t>(size);
}

extern "C" int HMAC_CTX_copy(HMAC_CTX* dctx, HMAC_CTX* sctx) {
  // md is taken over only after all three states are copied; a failure empties dctx, so no mix of
  // old and new states remains.
  if (create_missing_contexts(dctx) && EVP_MD_CTX_copy_ex(dctx->i_ctx, sctx->i_ctx) &&
      EVP_MD_CTX_copy_ex(dctx->o_ctx, sctx->o_ctx) &&
      EVP_MD_CTX_copy_ex(dctx->md_ctx, sctx->md_ctx)) {
    dctx->md = sctx->md;
    return 1;
  }
  reset_contexts(dctx);
  return 0;
}

extern "C" void HMAC_CTX_set_flags(HMAC_CTX* ctx, unsigned long flags) {
  const int f = static_cast<int>(flags);
  // Set on all three, because md_ctx is replaced by copies of the other two.
  EVP_MD_CTX_set_flags(ctx->i_ctx, f);
  EVP_MD_CTX_set_flags(ctx->o_ctx, f);
  EVP_MD_CTX_set_flags(ctx->md_ctx, f);
}

extern "C" const EVP_MD* HMAC_CTX_get_md(const HMAC_CTX* ctx) { return ctx->md; }

extern "C" unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len,
                               const unsigned char* d, size_t n, unsigned char* md,
                               unsigned int* md_len) {
  static constexpr unsigned char empty_key = 0;
  if (md == nullptr) md = *hmac_result;
  HMAC_CTX* c = HMAC_CTX_new();
  if (c == nullptr) return nullptr;
  // HMAC_Init_ex takes a null key as reuse, which a new object refuses, so an empty key needs a
  // real address. With length 0 the byte is not read.
  if (key == nullptr && key_len == 0) key = &empty_key;
  const bool ok = HMAC_Init_ex(c, key, key_len, evp_md, nullptr) && HMAC_Update(c, d, n) &&
                  HMAC_Final(c, md, md_len);
  HMAC_CTX_free(c);
  return ok ? md : nullptr;
}
