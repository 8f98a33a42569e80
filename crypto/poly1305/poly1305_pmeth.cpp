// The Poly1305 key method: MAC keys of 32 raw bytes, and Poly1305 computed
// through the digest-sign operations in the method's own state.

#include "crypto/mac_octet_key.h"
#include "crypto/poly1305/poly1305.h"

namespace {

// Keys, feeds and finishes a Poly1305 state kept in the key context, so that digest-sign works
// without a digest. The sign-init step takes the key from the context's key object, marks the
// digest context as needing no initialisation and redirects its updates to this state; the final
// step then writes the 16-byte tag. The control function can key the same state, either from bytes
// the caller passes or from the key object.
constexpr const char source_path[] = "crypto/poly1305/poly1305_pmeth";
constexpr int key_size = 32;
constexpr std::size_t tag_size = 16;

struct POLY1305_PKEY_CTX {
  ASN1_OCTET_STRING ktmp;
  POLY1305 ctx;
};

using slots = mac_key::own_state_method<POLY1305_PKEY_CTX, EVP_PKEY_POLY1305, CRYPTO_F_PKEY_POLY1305_INIT, source_path>;

POLY1305_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return slots::state(ctx); }

// The key bytes of the context's key object, or none.
const unsigned char* context_key(EVP_PKEY_CTX* ctx, size_t* len) {
  EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(ctx);
  return pkey == nullptr ? nullptr : EVP_PKEY_get0_poly1305(pkey, len);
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
  // A null sig only asks for the size and leaves the state untouched, so the tag can still be
  // taken afterwards.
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
      // The null test must come first: len stays unset when the context has no key object. A
      // negative p1 has become a huge len and fails the length test. Poly1305 is keyed from the
      // copy in ktmp, not from the caller's buffer.
      if (key == nullptr || len != key_size || !ASN1_OCTET_STRING_set(&pctx->ktmp, key, key_size)) return 0;
      Poly1305_Init(&pctx->ctx, pctx->ktmp.data);
      return 1;
    default:
      return -2;
  }
}

}  // namespace

constexpr EVP_PKEY_METHOD poly1305_pkey_meth = slots::record(pkey_poly1305_signctx_init, pkey_poly1305_signctx,
                                                         pkey_poly1305_ctrl, mac_key::key_ctrl_str);
