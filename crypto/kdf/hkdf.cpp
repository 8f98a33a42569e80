// HKDF (RFC 5869) as a key-derivation method: extract and expand, extract
// only (the TLS 1.3 secrets) or expand only (HKDF-Expand-Label).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/err.h"
#include "tolvane/hmac.h"
#include "tolvane/kdf.h"

namespace {

// Passed with __LINE__ to the allocation calls, and without it to err_raise, so that errors and
// memory records name this place.
constexpr const char source_path[] = "crypto/kdf/hkdf";
// A limit on all info pieces together, not on one call, because pkey_hkdf_ctrl appends each piece
// to those before it.
constexpr std::size_t max_info = 1024;
// RFC 5869 numbers the output blocks in a single byte starting at 1, which caps the output at 255
// digests: 255 * 32 = 8160 bytes with a 32-byte digest.
constexpr std::size_t max_blocks = 255;

// Lives behind ctx->data from pkey_hkdf_init to pkey_hkdf_cleanup. It owns the heap copies in salt
// and key, while info is stored in place.
struct HKDF_PKEY_CTX {
  int mode;
  const EVP_MD* md;
  unsigned char* salt;
  std::size_t salt_len;
  // Input keying material for the modes that extract; in expand-only mode it is used directly as
  // the pseudo-random key.
  unsigned char* key;
  std::size_t key_len;
  unsigned char info[max_info];
  // Never exceeds max_info, so max_info - info_len in pkey_hkdf_ctrl cannot wrap.
  std::size_t info_len;
};

HKDF_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<HKDF_PKEY_CTX*>(ctx->data); }

// Takes both by reference so that pointer and length are reset together: a null key is what
// pkey_hkdf_derive later reports as missing.
void release_buffer(unsigned char*& buf, std::size_t& len) {
  CRYPTO_clear_free(buf, len, source_path, __LINE__);
  buf = nullptr;
  len = 0;
}

// Leaves info_len, md and mode untouched. A caller that keeps the struct must zero it afterwards,
// as pkey_hkdf_derive_init does; pkey_hkdf_cleanup frees it instead.
void clear_inputs(HKDF_PKEY_CTX* kctx) {
  release_buffer(kctx->salt, kctx->salt_len);
  release_buffer(kctx->key, kctx->key_len);
  TOLVANE_cleanse(kctx->info, kctx->info_len);
}

// Replaces buf with a copy of p; a failed copy leaves none.
int replace_buffer(unsigned char*& buf, std::size_t& len, const void* p, int n) {
  // The old buffer is gone before the copy is made, so p must not point into it.
  release_buffer(buf, len);
  buf = static_cast<unsigned char*>(CRYPTO_memdup(p, static_cast<std::size_t>(n), source_path, __LINE__));
  if (buf == nullptr) return 0;
  // Set only once the copy exists, so that a null buffer goes with length 0.
  len = static_cast<std::size_t>(n);
  return 1;
}

// The salt serves as the HMAC key and the keying material as the message, not the other way round.
// prk needs room for a whole digest, and *prk_len is written only on success.
unsigned char* HKDF_Extract(const EVP_MD* md, const unsigned char* salt, std::size_t salt_len,
                            const unsigned char* key, std::size_t key_len, unsigned char* prk,
                            std::size_t* prk_len) {
  // HMAC reports its length as an unsigned int, so a local takes it before it is widened into
  // *prk_len.
  unsigned int len = 0;
  if (HMAC(md, salt, static_cast<int>(salt_len), key, key_len, prk, &len) == nullptr) return nullptr;
  *prk_len = len;
  return prk;
}

// Builds T(i) = HMAC(prk, T(i-1) | info | i) and joins the blocks until okm_len bytes are filled.
// Returns okm on success and null otherwise; after a failure in the loop okm may already hold
// earlier blocks.
unsigned char* HKDF_Expand(const EVP_MD* md, const unsigned char* prk, std::size_t prk_len,
                           const unsigned char* info, std::size_t info_len, unsigned char* okm,
                           std::size_t okm_len) {
  const int md_size = EVP_MD_size(md);
  // A digest without output (md_null) would divide by zero.
  if (md_size <= 0) return nullptr;
  const auto hash_len = static_cast<std::size_t>(md_size);
  // Rounds up without adding to okm_len first, which could overflow. For 42 bytes and a 32-byte
  // digest this is 1 + 1 = 2 blocks.
  const std::size_t n = okm_len / hash_len + (okm_len % hash_len != 0 ? 1 : 0);
  if (n > max_blocks || okm == nullptr) return nullptr;
  HMAC_CTX* hmac = HMAC_CTX_new();
  if (hmac == nullptr) return nullptr;
  unsigned char* ret = nullptr;
  unsigned char prev[EVP_MAX_MD_SIZE];
  std::size_t done = 0;
  // The only call that passes the key; the later blocks start again from it.
  if (!HMAC_Init_ex(hmac, prk, static_cast<int>(prk_len), md, nullptr)) goto end;
  for (std::size_t i = 1; i <= n; ++i) {
    const auto counter = static_cast<unsigned char>(i);
    // Null key and digest restart HMAC under the key already set. The first block skips this,
    // since T(0) is empty and prev holds nothing yet.
    if (i > 1 && (!HMAC_Init_ex(hmac, nullptr, 0, nullptr, nullptr) || !HMAC_Update(hmac, prev, hash_len)))
      goto end;
    // The counter byte comes after info, as the RFC orders it. prev is overwritten only here,
    // after it has been fed in as the previous block.
    if (!HMAC_Update(hmac, info, info_len) || !HMAC_Update(hmac, &counter, 1) ||
        !HMAC_Final(hmac, prev, nullptr))
      goto end;
    // The last block may be cut short: with 42 bytes wanted, the first pass copies 32 and the
    // second min(32, 10) = 10.
    const std::size_t copy_len = std::min(hash_len, okm_len - done);
    std::memcpy(okm + done, prev, copy_len);
    done += copy_len;
  }
  // Reached only when every block is done; each failure jumps past it with ret still null.
  ret = okm;
end:
  // prev holds output key material, so it is wiped on success and failure alike.
  TOLVANE_cleanse(prev, sizeof prev);
  HMAC_CTX_free(hmac);
  return ret;
}

int pkey_hkdf_init(EVP_PKEY_CTX* ctx) {
  // Zeroed memory matters: null pointers and zero lengths are how the other functions recognise
  // inputs that are not set.
  auto* kctx = static_cast<HKDF_PKEY_CTX*>(CRYPTO_zalloc(sizeof(HKDF_PKEY_CTX), source_path, __LINE__));
  if (kctx == nullptr) {
    err_raise(ERR_LIB_KDF, KDF_F_PKEY_HKDF_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx->data = kctx;
  return 1;
}

void pkey_hkdf_cleanup(EVP_PKEY_CTX* ctx) {
  HKDF_PKEY_CTX* kctx = state(ctx);
  clear_inputs(kctx);
  CRYPTO_free(kctx, source_path, __LINE__);
}

// Starts a fresh derivation on the same context. Digest and mode are reset too, so the controls
// have to come after this call.
int pkey_hkdf_derive_init(EVP_PKEY_CTX* ctx) {
  HKDF_PKEY_CTX* kctx = state(ctx);
  // Has to run before the memset, which would otherwise overwrite the only pointers to salt and
  // key and leave their bytes unwiped on the heap.
  clear_inputs(kctx);
  std::memset(kctx, 0, sizeof *kctx);
  return 1;
}

// Stores one input. Salt and key replace the earlier value, info adds to it. Returns 1 when
// accepted, 0 for a bad value or failed copy, and -2 for a control this method does not know.
int pkey_hkdf_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  HKDF_PKEY_CTX* kctx = state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_HKDF_MD:
      if (p2 == nullptr) return 0;
      kctx->md = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_HKDF_MODE:
      kctx->mode = p1;
      return 1;
    case EVP_PKEY_CTRL_HKDF_SALT:
      // An empty salt counts as accepted but changes nothing, so a salt set earlier stays in
      // force.
      if (p1 == 0 || p2 == nullptr) return 1;
      if (p1 < 0) return 0;
      return replace_buffer(kctx->salt, kctx->salt_len, p2, p1);
    case EVP_PKEY_CTRL_HKDF_KEY:
      if (p1 < 0) return 0;
      return replace_buffer(kctx->key, kctx->key_len, p2, p1);
    case EVP_PKEY_CTRL_HKDF_INFO:
      if (p1 == 0 || p2 == nullptr) return 1;
      // Compares with the room left rather than adding lengths. After 1000 bytes of info a piece
      // of 24 still fits, while one of 25 is refused and leaves the stored info unchanged.
      if (p1 < 0 || static_cast<std::size_t>(p1) > max_info - kctx->info_len) return 0;
      std::memcpy(kctx->info + kctx->info_len, p2, static_cast<std::size_t>(p1));
      kctx->info_len += static_cast<std::size_t>(p1);
      return 1;
    default:
      return -2;
  }
}

// Text form of the controls: each name is translated and the value passed on. The hex variants
// reach the same control as the plain ones, so hexinfo appends just as info does.
int pkey_hkdf_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  const std::string_view name(type);
  if (name == "mode") {
    int mode;
    if (std::string_view(value) == "EXTRACT_AND_EXPAND")
      mode = EVP_PKEY_HKDEF_MODE_EXTRACT_AND_EXPAND;
    else if (std::string_view(value) == "EXTRACT_ONLY")
      mode = EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY;
    else if (std::string_view(value) == "EXPAND_ONLY")
      mode = EVP_PKEY_HKDEF_MODE_EXPAND_ONLY;
    else
      return 0;
    return EVP_PKEY_CTX_hkdf_mode(ctx, mode);
  }
  if (name == "md") return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_MD, value);
  if (name == "salt") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_HKDF_SALT, value);
  if (name == "hexsalt") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_HKDF_SALT, value);
  if (name == "key") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_HKDF_KEY, value);
  if (name == "hexkey") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_HKDF_KEY, value);
  if (name == "info") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_HKDF_INFO, value);
  if (name == "hexinfo") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_HKDF_INFO, value);
  err_raise(ERR_LIB_KDF, KDF_F_PKEY_HKDF_CTRL_STR, KDF_R_UNKNOWN_PARAMETER_TYPE, source_path);
  return -2;
}

// Runs the chosen mode on the stored inputs. Digest and key are required in every mode; a missing
// salt or info is no error here.
int pkey_hkdf_derive(EVP_PKEY_CTX* ctx, unsigned char* key, std::size_t* keylen) {
  HKDF_PKEY_CTX* kctx = state(ctx);
  if (kctx->md == nullptr) {
    err_raise(ERR_LIB_KDF, KDF_F_PKEY_HKDF_DERIVE, KDF_R_MISSING_MESSAGE_DIGEST, source_path);
    return 0;
  }
  if (kctx->key == nullptr) {
    err_raise(ERR_LIB_KDF, KDF_F_PKEY_HKDF_DERIVE, KDF_R_MISSING_KEY, source_path);
    return 0;
  }
  switch (kctx->mode) {
    case EVP_PKEY_HKDEF_MODE_EXTRACT_AND_EXPAND: {
      unsigned char prk[EVP_MAX_MD_SIZE];
      std::size_t prk_len = 0;
      // The && keeps the expansion from running on a prk that was never produced. *keylen is the
      // length wanted and is not changed.
      const bool ok =
          HKDF_Extract(kctx->md, kctx->salt, kctx->salt_len, kctx->key, kctx->key_len, prk, &prk_len) &&
          HKDF_Expand(kctx->md, prk, prk_len, kctx->info, kctx->info_len, key, *keylen);
      // The intermediate key can reproduce the whole output, so it is wiped whichever step failed.
      TOLVANE_cleanse(prk, sizeof prk);
      return ok ? 1 : 0;
    }
    case EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY: {
      const auto md_size = static_cast<std::size_t>(EVP_MD_size(kctx->md));
      // A null buffer asks for the size, which is fixed by the digest; info plays no part in this
      // mode.
      if (key == nullptr) {
        *keylen = md_size;
        return 1;
      }
      // The pseudo-random key is written whole.
      if (*keylen < md_size) {
        err_raise(ERR_LIB_KDF, KDF_F_PKEY_HKDF_DERIVE, KDF_R_BUFFER_TOO_SMALL, source_path);
        return 0;
      }
      // On success keylen is updated to the bytes written, which may be fewer than the caller
      // offered.
      return HKDF_Extract(kctx->md, kctx->salt, kctx->salt_len, kctx->key, kctx->key_len, key, keylen)
                 ? 1
                 : 0;
    }
    // The stored key must already be a pseudo-random key, such as the result of the extract-only
    // mode. Any salt is ignored.
    case EVP_PKEY_HKDEF_MODE_EXPAND_ONLY:
      return HKDF_Expand(kctx->md, kctx->key, kctx->key_len, kctx->info, kctx->info_len, key, *keylen)
                 ? 1
                 : 0;
    default:
      return 0;
  }
}

}  // namespace

constexpr EVP_PKEY_METHOD hkdf_pkey_meth = [] {
  // Value-initialised, so handlers not assigned below stay null.
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_HKDF;
  r.init = pkey_hkdf_init;
  r.cleanup = pkey_hkdf_cleanup;
  r.derive_init = pkey_hkdf_derive_init;
  r.derive = pkey_hkdf_derive;
  r.ctrl = pkey_hkdf_ctrl;
  r.ctrl_str = pkey_hkdf_ctrl_str;
  return r;
}();
