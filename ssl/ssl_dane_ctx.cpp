// The matching-type digests and the DANE flags of a context.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"
#include "tolvane/evp.h"

namespace {

// Maintains two parallel arrays in a context, indexed by TLSA matching type: the digest to use and
// the ordinal that ranks it. One function installs the built-in types, another adds, replaces or
// disables a single type and grows the arrays when needed. mdmax is the highest usable index, and
// a null digest marks a type above 0 as unavailable. Connections read the arrays through a pointer
// to the context, so a later change affects them too.
constexpr const char* source_path = "ssl/ssl_dane_ctx";

// Records with a higher ordinal sort ahead of others with the same usage and selector.
struct builtin_mtype {
  std::uint8_t mtype;
  std::uint8_t ordinal;
  int nid;  // NID_undef: the full value, no digest
};

// Full value, SHA2-256 and SHA2-512 (RFC 6698, 7.2).
constexpr builtin_mtype builtin_mtypes[] = {
    {0, 0, NID_undef},
    {1, 1, NID_sha256},
    {2, 2, NID_sha512},
};
// Must equal the highest mtype in the table above, since it sizes the arrays that the table's
// entries index.
constexpr std::uint8_t builtin_mdmax = 2;

}  // namespace

extern "C" int SSL_CTX_dane_enable(SSL_CTX* ctx) {
  dane_ctx_st* dctx = &ctx->dane;
  // A repeated call changes nothing, so entries set through SSL_CTX_dane_mtype_set are kept.
  if (dctx->mdevp != nullptr) return 1;
  auto* mdevp = static_cast<const EVP_MD**>(
      CRYPTO_zalloc((builtin_mdmax + 1) * sizeof(const EVP_MD*), source_path, __LINE__));
  auto* mdord = static_cast<std::uint8_t*>(
      CRYPTO_zalloc((builtin_mdmax + 1) * sizeof(std::uint8_t), source_path, __LINE__));
  if (mdevp == nullptr || mdord == nullptr) {
    CRYPTO_free(mdord, source_path, __LINE__);
    CRYPTO_free(mdevp, source_path, __LINE__);
    err_raise(ERR_LIB_SSL, SSL_F_DANE_CTX_ENABLE, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  for (const builtin_mtype& b : builtin_mtypes) {
    // Type 0 compares the full value, so its digest stays null from the zeroed allocation.
    if (b.nid == NID_undef) continue;
    const EVP_MD* md = EVP_get_digestbynid(b.nid);
    // A digest the library cannot provide does not fail the call; its entry stays null and records
    // of that type are refused when added.
    if (md == nullptr) continue;
    mdevp[b.mtype] = md;
    mdord[b.mtype] = b.ordinal;
  }
  dctx->mdevp = mdevp;
  dctx->mdord = mdord;
  dctx->mdmax = builtin_mdmax;
  return 1;
}

// Returns 1 when set, 0 when refused and -1 without memory. A null digest disables the type.
extern "C" int SSL_CTX_dane_mtype_set(SSL_CTX* ctx, const EVP_MD* md, std::uint8_t mtype,
                                      std::uint8_t ord) {
  dane_ctx_st* dctx = &ctx->dane;
  if (mtype == 0 && md != nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_DANE_MTYPE_SET, SSL_R_DANE_CANNOT_OVERRIDE_MTYPE_FULL,
              source_path);
    return 0;
  }
  // A context that never enabled DANE has no arrays yet.
  if (dctx->mdevp == nullptr || mtype > dctx->mdmax) {
    const std::size_t count = static_cast<std::size_t>(mtype) + 1;
    auto* mdevp = static_cast<const EVP_MD**>(
        CRYPTO_realloc(dctx->mdevp, count * sizeof(const EVP_MD*), source_path, __LINE__));
    if (mdevp == nullptr) {
      err_raise(ERR_LIB_SSL, SSL_F_DANE_MTYPE_SET, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
    // Stored at once, because the reallocation may already have released the old block.
    dctx->mdevp = mdevp;
    auto* mdord = static_cast<std::uint8_t*>(
        CRYPTO_realloc(dctx->mdord, count * sizeof(std::uint8_t), source_path, __LINE__));
    if (mdord == nullptr) {
      err_raise(ERR_LIB_SSL, SSL_F_DANE_MTYPE_SET, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
    dctx->mdord = mdord;
    // Reallocation leaves new entries unset. Going from mdmax 2 to type 5 makes room for 6
    // entries, clears 3 and 4 here and writes 5 below. Fresh arrays are cleared from index 0.
    const std::size_t first = dctx->mdmax == 0 ? 0 : static_cast<std::size_t>(dctx->mdmax) + 1;
    for (std::size_t i = first; i < mtype; ++i) {
      mdevp[i] = nullptr;
      mdord[i] = 0;
    }
    dctx->mdmax = mtype;
  }
  dctx->mdevp[mtype] = md;
  // A disabled type loses its rank as well.
  dctx->mdord[mtype] = md == nullptr ? 0 : ord;
  return 1;
}

extern "C" unsigned long SSL_CTX_dane_set_flags(SSL_CTX* ctx, unsigned long flags) {
  const unsigned long old = ctx->dane.flags;
  ctx->dane.flags |= flags;
  return old;
}

// Returns the earlier flags, so a caller can restore them: clearing 0x1 from 0x3 stores 0x2 and
// returns 0x3.
extern "C" unsigned long SSL_CTX_dane_clear_flags(SSL_CTX* ctx, unsigned long flags) {
  const unsigned long old = ctx->dane.flags;
  ctx->dane.flags &= ~flags;
  return old;
}
