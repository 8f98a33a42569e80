// The Poly1305 key method: MAC keys of 32 raw bytes, and Poly1305 computed
// through the digest-sign operations in the method's own state.
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/mac_octet_key.h"
#include "crypto/poly1305/poly1305.h"
#include "tolvane/err.h"

namespace {

constexpr const char source_path[] = "crypto/poly1305/poly1305_pmeth";
constexpr int key_size = 32;
constexpr std::size_t tag_size = 16;

struct POLY1305_PKEY_CTX {
  ASN1_OCTET_STRING ktmp;
  POLY1305 ctx;
};

POLY1305_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<POLY1305_PKEY_CTX*>(ctx->data); }

// The key bytes of the context's key object, or none.
const unsigned char* context_key(EVP_PKEY_CTX* ctx, size_t* len) {
  EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(ctx);
  return pkey == nullptr ? nullptr : EVP_PKEY_get0_poly1305(pkey, len);
}

int pkey_poly1305_init(EVP_PKEY_CTX* ctx) {
  auto* pctx =
      static_cast<POLY1305_PKEY_CTX*>(CRYPTO_zalloc(sizeof(POLY1305_PKEY_CTX), source_path, __LINE__));
  if (pctx == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_PKEY_POLY1305_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  mac_key::init_octets(&pctx->ktmp);
  ctx->data = pctx;
  EVP_PKEY_CTX_set0_keygen_info(ctx, nullptr, 0);
  return 1;
}

void pkey_poly1305_cleanup(EVP_PKEY_CTX* ctx) {
  POLY1305_PKEY_CTX* pctx = state(ctx);
  if (pctx == nullptr) return;
  mac_key::release_octets(&pctx->ktmp, source_path);
  CRYPTO_clear_free(pctx, sizeof *pctx, source_path, __LINE__);
  ctx->data = nullptr;
}

int pkey_poly1305_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  if (!pkey_poly1305_init(dst)) return 0;
  POLY1305_PKEY_CTX* s = state(src);
  POLY1305_PKEY_CTX* d = state(dst);
  if (s->ktmp.data != nullptr && !ASN1_STRING_copy(&d->ktmp, &s->ktmp)) {
    pkey_poly1305_cleanup(dst);
    return 0;
  }
  d->ctx = s->ctx;
  return 1;
}

int pkey_poly1305_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  return mac_key::keygen(&state(ctx)->ktmp, pkey, EVP_PKEY_POLY1305);
}

int pkey_poly1305_update(EVP_MD_CTX* mctx, const void* data, size_t count) {
  Poly1305_Update(&state(EVP_MD_CTX_pkey_ctx(mctx))->ctx, static_cast<const unsigned char*>(data), count);
  return 1;
}

int pkey_poly1305_signctx_init(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx) {
  size_t len = 0;
  const unsigned char* key = context_key(ctx, &len);
  if (key == nullptr || len != key_size) return 0;
  EVP_MD_CTX_set_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);
  EVP_MD_CTX_set_update_fn(mctx, pkey_poly1305_update);
  Poly1305_Init(&state(ctx)->ctx, key);
  return 1;
}

int pkey_poly1305_signctx(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, EVP_MD_CTX*) {
  // The tag is written whole, so the caller's buffer must hold it.
  if (sig != nullptr && *siglen < tag_size) return 0;
  *siglen = tag_size;
  if (sig != nullptr) Poly1305_Final(&state(ctx)->ctx, sig);
  return 1;
}

int pkey_poly1305_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  POLY1305_PKEY_CTX* pctx = state(ctx);
  const unsigned char* key;
  size_t len;
  switch (type) {
    case EVP_PKEY_CTRL_MD:
      return 1;
    case EVP_PKEY_CTRL_SET_MAC_KEY:
    case EVP_PKEY_CTRL_DIGESTINIT:
      if (type == EVP_PKEY_CTRL_SET_MAC_KEY) {
        key = static_cast<const unsigned char*>(p2);
        len = static_cast<size_t>(p1);
      } else {
        key = context_key(ctx, &len);
      }
      if (key == nullptr || len != key_size || !ASN1_OCTET_STRING_set(&pctx->ktmp, key, key_size)) return 0;
      Poly1305_Init(&pctx->ctx, pctx->ktmp.data);
      return 1;
    default:
      return -2;
  }
}

int pkey_poly1305_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) return 0;
  if (std::string_view(type) == "key") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, value);
  if (std::string_view(type) == "hexkey") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, value);
  return -2;
}

}  // namespace

constexpr EVP_PKEY_METHOD poly1305_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_POLY1305;
  r.flags = EVP_PKEY_FLAG_SIGCTX_CUSTOM;
  r.init = pkey_poly1305_init;
  r.copy = pkey_poly1305_copy;
  r.cleanup = pkey_poly1305_cleanup;
  r.keygen = pkey_poly1305_keygen;
  r.signctx_init = pkey_poly1305_signctx_init;
  r.signctx = pkey_poly1305_signctx;
  r.ctrl = pkey_poly1305_ctrl;
  r.ctrl_str = pkey_poly1305_ctrl_str;
  return r;
}();
