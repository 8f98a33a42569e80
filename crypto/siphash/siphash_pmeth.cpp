// The SipHash key method: MAC keys of 16 raw bytes, and SipHash computed
// through the digest-sign operations in the method's own state.
#include <cstdlib>
#include <string_view>

#include "crypto/mac_octet_key.h"
#include "crypto/siphash/siphash.h"

namespace {

constexpr const char source_path[] = "crypto/siphash/siphash_pmeth";

// Per-context state: a copy of the key and the running hash.
struct SIPHASH_PKEY_CTX {
  ASN1_OCTET_STRING ktmp;
  SIPHASH ctx;
};

using slots = mac_key::own_state_method<SIPHASH_PKEY_CTX, EVP_PKEY_SIPHASH, CRYPTO_F_PKEY_SIPHASH_INIT, source_path>;

SIPHASH_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return slots::state(ctx); }

// The key bytes of the context's key object, or none.
const unsigned char* context_key(EVP_PKEY_CTX* ctx, size_t* len) {
  // Without a key object len is not written, so callers must test the returned pointer before
  // using it.
  EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(ctx);
  return pkey == nullptr ? nullptr : EVP_PKEY_get0_siphash(pkey, len);
}

int pkey_siphash_update(EVP_MD_CTX* mctx, const void* data, size_t count) {
  // The digest context serves only to find the key context, where the hash state lives.
  SipHash_Update(&state(EVP_MD_CTX_pkey_ctx(mctx))->ctx, static_cast<const unsigned char*>(data), count);
  return 1;
}

int pkey_siphash_signctx_init(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx) {
  size_t len = 0;
  const unsigned char* key = context_key(ctx, &len);
  // Checked before mctx is changed, so a missing or wrongly sized key leaves it alone.
  if (key == nullptr || len != SIPHASH_KEY_SIZE) return 0;
  EVP_MD_CTX_set_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);
  EVP_MD_CTX_set_update_fn(mctx, pkey_siphash_update);
  // Zero round counts select the defaults, 2 and 4. A digest size set earlier survives, since
  // SipHash_Init keeps it.
  return SipHash_Init(&state(ctx)->ctx, key, 0, 0);
}

int pkey_siphash_signctx(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, EVP_MD_CTX*) {
  SIPHASH* sctx = &state(ctx)->ctx;
  const auto size = static_cast<size_t>(SipHash_hash_size(sctx));
  // The tag is written whole, so the caller's buffer must hold it.
  if (sig != nullptr && *siglen < size) return 0;
  *siglen = size;
  // A null sig only asks for the size and leaves the hash state intact; a real call finishes it.
  return sig == nullptr ? 1 : SipHash_Final(sctx, sig, size);
}

int pkey_siphash_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  SIPHASH_PKEY_CTX* pctx = state(ctx);
  const unsigned char* key;
  size_t len;
  switch (type) {
    case EVP_PKEY_CTRL_MD:
      // Accepted without effect, as SipHash uses no separate digest.
      return 1;
    case EVP_PKEY_CTRL_SET_DIGEST_SIZE:
      // Works before or after keying, because SipHash_set_hash_size adjusts v1 when the size
      // changes.
      return SipHash_set_hash_size(&pctx->ctx, static_cast<size_t>(p1));
    case EVP_PKEY_CTRL_SET_MAC_KEY:
    // Both commands key the hash and differ only in where the key comes from: the caller's p2 and
    // p1, or the context's key object.
    case EVP_PKEY_CTRL_DIGESTINIT:
      if (type == EVP_PKEY_CTRL_SET_MAC_KEY) {
        key = static_cast<const unsigned char*>(p2);
        len = static_cast<size_t>(p1);
      } else {
        key = context_key(ctx, &len);
      }
      if (key == nullptr || len != SIPHASH_KEY_SIZE ||
          !ASN1_OCTET_STRING_set(&pctx->ktmp, key, SIPHASH_KEY_SIZE))
        return 0;
      // Keys from the stored copy, and restarts the hash from an empty message.
      return SipHash_Init(&pctx->ctx, pctx->ktmp.data, 0, 0);
    default:
      // Tells an unknown command apart from a failed one, which returns 0.
      return -2;
  }
}

int pkey_siphash_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) return 0;
  const std::string_view name(type);
  // The leading number of the text; a text without one reads as 0 (16).
  if (name == "digestsize")
    return pkey_siphash_ctrl(ctx, EVP_PKEY_CTRL_SET_DIGEST_SIZE, std::atoi(value), nullptr);
  // Every other name is left to the shared handler of MAC key strings.
  return mac_key::key_ctrl_str(ctx, type, value);
}

}  // namespace

constexpr EVP_PKEY_METHOD siphash_pkey_meth = slots::record(pkey_siphash_signctx_init, pkey_siphash_signctx,
                                                         pkey_siphash_ctrl, pkey_siphash_ctrl_str);
