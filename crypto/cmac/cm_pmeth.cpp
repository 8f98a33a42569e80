// The CMAC key method: CMAC keys generated from a cipher and raw key
// bytes, and CMAC computed through the digest-sign operations.
#include <string_view>

#include "crypto/evp/pkey_local.h"
#include "tolvane/cmac.h"

namespace {

CMAC_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<CMAC_CTX*>(ctx->data); }

// Each context owns a CMAC state of its own, kept in ctx->data until the clean-up.
int pkey_cmac_init(EVP_PKEY_CTX* ctx) {
  ctx->data = CMAC_CTX_new();
  if (ctx->data == nullptr) return 0;
  ctx->keygen_info_count = 0;
  return 1;
}

void pkey_cmac_cleanup(EVP_PKEY_CTX* ctx) {
  CMAC_CTX_free(state(ctx));
  // Cleared so that a second clean-up does not see the freed state.
  ctx->data = nullptr;
}

// A failed copy releases the state it made: the duplicate is then freed
// without the method's clean-up.
int pkey_cmac_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  if (!pkey_cmac_init(dst)) return 0;
  if (CMAC_CTX_copy(state(dst), state(src))) return 1;
  pkey_cmac_cleanup(dst);
  return 0;
}

// The key gets a copy of the context's state, so the context can go on to generate further keys.
int pkey_cmac_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  CMAC_CTX* k = CMAC_CTX_new();
  if (k == nullptr) return 0;
  if (!CMAC_CTX_copy(k, state(ctx)) || !EVP_PKEY_assign(pkey, EVP_PKEY_CMAC, k)) {
    // Ownership passes to pkey only when the assignment succeeds, so on failure the copy is
    // released here.
    CMAC_CTX_free(k);
    return 0;
  }
  return 1;
}

int pkey_cmac_update(EVP_MD_CTX* mctx, const void* data, size_t count) {
  return CMAC_Update(state(EVP_MD_CTX_pkey_ctx(mctx)), data, count) ? 1 : 0;
}

int pkey_cmac_signctx_init(EVP_PKEY_CTX*, EVP_MD_CTX* mctx) {
  EVP_MD_CTX_set_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);
  // From here on, data given to the digest context goes to the CMAC state through
  // pkey_cmac_update.
  EVP_MD_CTX_set_update_fn(mctx, pkey_cmac_update);
  return 1;
}

int pkey_cmac_signctx(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, EVP_MD_CTX*) {
  CMAC_CTX* cmctx = state(ctx);
  // The tag is written whole, so the caller's buffer must hold a block.
  if (sig != nullptr &&
      *siglen < static_cast<size_t>(EVP_CIPHER_CTX_block_size(CMAC_CTX_get0_cipher_ctx(cmctx))))
    return 0;
  return CMAC_Final(cmctx, sig, siglen);
}

int pkey_cmac_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  CMAC_CTX* cmctx = state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_CIPHER:
      return CMAC_Init(cmctx, nullptr, 0, static_cast<const EVP_CIPHER*>(p2), ctx->engine) ? 1 : 0;
    case EVP_PKEY_CTRL_SET_MAC_KEY:
      // A negative length would become a huge size_t in the cast below.
      if (p2 == nullptr || p1 < 0) return 0;
      return CMAC_Init(cmctx, p2, static_cast<size_t>(p1), nullptr, nullptr) ? 1 : 0;
    case EVP_PKEY_CTRL_MD:
      // The start of a signing: the key's state, restarted.
      if (ctx->pkey != nullptr &&
          (ctx->pkey->pkey == nullptr || !CMAC_CTX_copy(cmctx, static_cast<CMAC_CTX*>(ctx->pkey->pkey))))
        return 0;
      // Restarts with the cipher and key already held. Without a pkey that is the context's own
      // state; with one it is the copy just made, so the key's own state is left as it was and can
      // sign again.
      return CMAC_Init(cmctx, nullptr, 0, nullptr, nullptr) ? 1 : 0;
    default:
      return -2;
  }
}

// An unknown name gives -2 and a missing value or unknown cipher 0, so a caller can tell
// unsupported from failed.
int pkey_cmac_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) return 0;
  const std::string_view name(type);
  if (name == "cipher") {
    const EVP_CIPHER* c = EVP_get_cipherbyname(value);
    if (c == nullptr) return 0;
    // The control takes a plain void pointer; its cipher case casts back to const and ignores p1,
    // so the constness is lost only in passing.
    return pkey_cmac_ctrl(ctx, EVP_PKEY_CTRL_CIPHER, -1, const_cast<EVP_CIPHER*>(c));
  }
  if (name == "key") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, value);
  if (name == "hexkey") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, value);
  return -2;
}

}  // namespace

// Members not set here stay zero or null from the braces.
constexpr EVP_PKEY_METHOD cmac_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_CMAC;
  r.flags = EVP_PKEY_FLAG_SIGCTX_CUSTOM;
  r.init = pkey_cmac_init;
  r.copy = pkey_cmac_copy;
  r.cleanup = pkey_cmac_cleanup;
  r.keygen = pkey_cmac_keygen;
  r.signctx_init = pkey_cmac_signctx_init;
  r.signctx = pkey_cmac_signctx;
  r.ctrl = pkey_cmac_ctrl;
  r.ctrl_str = pkey_cmac_ctrl_str;
  return r;
}();
