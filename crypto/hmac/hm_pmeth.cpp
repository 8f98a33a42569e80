// The HMAC key method: MAC keys from raw bytes, and HMAC computed through
// the digest-sign operations, where the data reaches the HMAC object in
// place of the digest.
#include "crypto/err/err_raise.h"
#include "crypto/mac_octet_key.h"
#include "tolvane/err.h"
#include "tolvane/hmac.h"

namespace {

// Keeps a pending key, a digest choice and an HMAC object behind each key context. Key generation
// hands the pending key to an EVP_PKEY. For signing, one control call stores the digest and
// another keys the HMAC object from the EVP_PKEY; signctx_init diverts the digest context's
// updates into that object, and signctx draws the tag from it. The digest has to be stored before
// the DIGESTINIT control, which fails if the HMAC object has none either.
constexpr const char source_path[] = "crypto/hmac/hm_pmeth";

struct HMAC_PKEY_CTX {
  const EVP_MD* md;
  ASN1_OCTET_STRING ktmp;
  HMAC_CTX* ctx;
};

HMAC_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<HMAC_PKEY_CTX*>(ctx->data); }

void pkey_hmac_cleanup(EVP_PKEY_CTX* ctx) {
  HMAC_PKEY_CTX* hctx = state(ctx);
  // A second clean-up ends here, because the first one clears ctx->data.
  if (hctx == nullptr) return;
  HMAC_CTX_free(hctx->ctx);
  // ktmp is embedded in the state, so its bytes go before the state that holds it.
  mac_key::release_octets(&hctx->ktmp, source_path);
  CRYPTO_free(hctx, source_path, __LINE__);
  ctx->data = nullptr;
}

int pkey_hmac_init(EVP_PKEY_CTX* ctx) {
  auto* hctx = static_cast<HMAC_PKEY_CTX*>(CRYPTO_zalloc(sizeof(HMAC_PKEY_CTX), source_path, __LINE__));
  if (hctx == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_PKEY_HMAC_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  mac_key::init_octets(&hctx->ktmp);
  hctx->ctx = HMAC_CTX_new();
  if (hctx->ctx == nullptr) {
    CRYPTO_free(hctx, source_path, __LINE__);
    return 0;
  }
  // Attached only when complete: a failed init frees its own partial state and leaves ctx->data as
  // it was.
  ctx->data = hctx;
  ctx->keygen_info_count = 0;
  return 1;
}

int pkey_hmac_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  if (!pkey_hmac_init(dst)) return 0;
  HMAC_PKEY_CTX* s = state(src);
  HMAC_PKEY_CTX* d = state(dst);
  d->md = s->md;
  // The pending key is copied only if one was set. A failure part way tears down the whole new
  // state in dst.
  if (!HMAC_CTX_copy(d->ctx, s->ctx) ||
      (s->ktmp.data != nullptr && !ASN1_OCTET_STRING_set(&d->ktmp, s->ktmp.data, s->ktmp.length))) {
    pkey_hmac_cleanup(dst);
    return 0;
  }
  return 1;
}

int pkey_hmac_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  return mac_key::keygen(&state(ctx)->ktmp, pkey, EVP_PKEY_HMAC);
}

int pkey_hmac_update(EVP_MD_CTX* mctx, const void* data, size_t count) {
  HMAC_PKEY_CTX* hctx = state(EVP_MD_CTX_pkey_ctx(mctx));
  return HMAC_Update(hctx->ctx, static_cast<const unsigned char*>(data), count) ? 1 : 0;
}

int pkey_hmac_signctx_init(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx) {
  HMAC_PKEY_CTX* hctx = state(ctx);
  // NO_INIT is masked out because the HMAC object's own digests must be set up; mctx then gets
  // that flag, since it computes no digest itself.
  HMAC_CTX_set_flags(hctx->ctx, static_cast<unsigned long>(
                                    EVP_MD_CTX_test_flags(mctx, ~EVP_MD_CTX_FLAG_NO_INIT)));
  EVP_MD_CTX_set_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);
  EVP_MD_CTX_set_update_fn(mctx, pkey_hmac_update);
  return 1;
}

int pkey_hmac_signctx(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, EVP_MD_CTX* mctx) {
  const int size = EVP_MD_CTX_size(mctx);
  if (size < 0) return 0;
  // A null sig only asks for the tag length, 32 for SHA-256 for example.
  if (sig == nullptr) {
    *siglen = static_cast<size_t>(size);
    return 1;
  }
  // The tag is written whole, so the caller's buffer must hold it.
  if (*siglen < static_cast<size_t>(size)) return 0;
  unsigned int hlen = 0;
  if (!HMAC_Final(state(ctx)->ctx, sig, &hlen)) return 0;
  *siglen = hlen;
  return 1;
}

int pkey_hmac_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  HMAC_PKEY_CTX* hctx = state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_MD:
      hctx->md = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_SET_MAC_KEY:
      // A length of -1 passes, as ASN1_OCTET_STRING_set then measures the text itself. A null p2
      // with p1 of 5 is refused, and so is -2.
      if ((p2 == nullptr && p1 > 0) || p1 < -1) return 0;
      return ASN1_OCTET_STRING_set(&hctx->ktmp, static_cast<const unsigned char*>(p2), p1) ? 1 : 0;
    case EVP_PKEY_CTRL_DIGESTINIT: {
      // The key comes from the EVP_PKEY, not from ktmp, which only feeds key generation.
      const EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(ctx);
      const ASN1_OCTET_STRING* key = pkey == nullptr ? nullptr : mac_key::octets(pkey);
      if (key == nullptr) return 0;
      return HMAC_Init_ex(hctx->ctx, key->data, key->length, hctx->md, ctx->engine) ? 1 : 0;
    }
    default:
      return -2;
  }
}

}  // namespace

// Filled slot by slot: every slot not named stays empty.
constexpr EVP_PKEY_METHOD hmac_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_HMAC;
  r.flags = 0;
  r.init = pkey_hmac_init;
  r.copy = pkey_hmac_copy;
  r.cleanup = pkey_hmac_cleanup;
  r.keygen = pkey_hmac_keygen;
  r.signctx_init = pkey_hmac_signctx_init;
  r.signctx = pkey_hmac_signctx;
  r.ctrl = pkey_hmac_ctrl;
  r.ctrl_str = mac_key::key_ctrl_str;
  return r;
}();
