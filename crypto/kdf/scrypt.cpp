// scrypt as a key-derivation method: password, salt and cost parameters
// set through controls, the derivation itself done by EVP_PBE_scrypt.
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/err.h"
#include "tolvane/kdf.h"

namespace {

constexpr const char source_path[] = "crypto/kdf/scrypt";

// Owns the copies of password and salt. For both, a null pointer means "not set", while a length
// of 0 with a non-null pointer means "set to empty"; the derivation relies on that difference.
struct SCRYPT_PKEY_CTX {
  unsigned char* pass;
  std::size_t pass_len;
  unsigned char* salt;
  std::size_t salt_len;
  uint64_t N;
  uint64_t r;
  uint64_t p;
  uint64_t maxmem_bytes;
};

// The defaults need just over 1 GiB, which their limit of 1025 MiB admits.
constexpr uint64_t default_N = uint64_t{1} << 20;
// Scrypt's main table takes 128 * N * r bytes: 128 * 2^20 * 8 = 2^30, the 1 GiB mentioned above.
// Raising N or r therefore calls for a higher memory limit as well.
constexpr uint64_t default_r = 8;
constexpr uint64_t default_p = 1;
constexpr uint64_t default_maxmem = uint64_t{1025} * 1024 * 1024;

void raise(int func, int reason) { err_raise(ERR_LIB_KDF, func, reason, source_path); }

SCRYPT_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<SCRYPT_PKEY_CTX*>(ctx->data); }

// Wipes before freeing, then resets pointer and length together so that no stale pair remains if
// the next allocation fails.
void release_buffer(unsigned char*& buf, std::size_t& len) {
  CRYPTO_clear_free(buf, len, source_path, __LINE__);
  buf = nullptr;
  len = 0;
}

int pkey_scrypt_init(EVP_PKEY_CTX* ctx) {
  auto* kctx = static_cast<SCRYPT_PKEY_CTX*>(CRYPTO_zalloc(sizeof(SCRYPT_PKEY_CTX), source_path, __LINE__));
  if (kctx == nullptr) {
    raise(KDF_F_PKEY_SCRYPT_INIT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The cost parameters start out usable, so a caller must supply only password and salt. Both are
  // null here because the memory comes zeroed.
  kctx->N = default_N;
  kctx->r = default_r;
  kctx->p = default_p;
  kctx->maxmem_bytes = default_maxmem;
  ctx->data = kctx;
  return 1;
}

// The buffers go first, as their pointers are lost once the struct is freed.
void pkey_scrypt_cleanup(EVP_PKEY_CTX* ctx) {
  SCRYPT_PKEY_CTX* kctx = state(ctx);
  release_buffer(kctx->salt, kctx->salt_len);
  release_buffer(kctx->pass, kctx->pass_len);
  CRYPTO_free(kctx, source_path, __LINE__);
}

// An empty password or salt still counts as set: it gets a 1-byte buffer.
int pkey_scrypt_set_membuf(unsigned char*& buf, std::size_t& len, const unsigned char* new_buffer, int new_buflen) {
  // A null source is accepted and leaves the earlier value as it was; this is not a way to clear
  // it.
  if (new_buffer == nullptr) return 1;
  if (new_buflen < 0) return 0;
  // Both argument checks come before this, so a rejected call keeps the old value, whereas a
  // failed allocation below loses it.
  release_buffer(buf, len);
  buf = static_cast<unsigned char*>(
      new_buflen > 0 ? CRYPTO_memdup(new_buffer, static_cast<std::size_t>(new_buflen), source_path, __LINE__)
                     : CRYPTO_malloc(1, source_path, __LINE__));
  if (buf == nullptr) {
    raise(KDF_F_PKEY_SCRYPT_SET_MEMBUF, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // For empty input the length is 0 although one byte was allocated, so that byte's undefined
  // content is never taken as data.
  len = static_cast<std::size_t>(new_buflen);
  return 1;
}

// Writes the field only when the caller's test passed, so a refused value leaves the former
// setting in force.
int store_if(uint64_t& field, uint64_t value, bool acceptable) {
  if (!acceptable) return 0;
  field = value;
  return 1;
}

// Works in two steps because p2 has two meanings: bytes of length p1 for password and salt, a
// pointer to a uint64_t for the cost parameters. The first switch must return before p2 is read as
// a number.
int pkey_scrypt_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  SCRYPT_PKEY_CTX* kctx = state(ctx);
  const auto* bytes = static_cast<const unsigned char*>(p2);
  switch (type) {
    case EVP_PKEY_CTRL_PASS:
      return pkey_scrypt_set_membuf(kctx->pass, kctx->pass_len, bytes, p1);
    case EVP_PKEY_CTRL_SCRYPT_SALT:
      return pkey_scrypt_set_membuf(kctx->salt, kctx->salt_len, bytes, p1);
    default:
      break;
  }
  // A null pointer becomes 0, which each of the tests below refuses.
  const uint64_t u64 = p2 != nullptr ? *static_cast<const uint64_t*>(p2) : 0;
  switch (type) {
    case EVP_PKEY_CTRL_SCRYPT_N:
      // N must be a power of two above 1. Clearing the lowest set bit leaves 0 only for a power of
      // two: 16 & 15 = 0 passes, 12 & 11 = 8 does not.
      return store_if(kctx->N, u64, u64 > 1 && (u64 & (u64 - 1)) == 0);
    case EVP_PKEY_CTRL_SCRYPT_R:
      return store_if(kctx->r, u64, u64 != 0);
    case EVP_PKEY_CTRL_SCRYPT_P:
      return store_if(kctx->p, u64, u64 != 0);
    case EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES:
      return store_if(kctx->maxmem_bytes, u64, u64 != 0);
    default:
      return -2;
  }
}

// A decimal number of up to 2^64 - 1 for a number control.
int pkey_scrypt_ctrl_uint64(EVP_PKEY_CTX* ctx, int type, const char* value) {
  uint64_t v = 0;
  // Takes digits only: a sign, a space or a 0x prefix is an error. An empty string yields 0, which
  // the control then refuses.
  for (const char* s = value; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') {
      raise(KDF_F_PKEY_SCRYPT_CTRL_UINT64, KDF_R_VALUE_ERROR);
      return 0;
    }
    // Tested before the step: 2^64 itself would wrap to a value that a
    // test after it takes for good.
    const uint64_t digit = static_cast<uint64_t>(*s - '0');
    // With v = 1844674407370955161, the digit 5 passes and gives 2^64 - 1, while for 6 the limit
    // drops to 1844674407370955160 and the number is refused.
    if (v > (UINT64_MAX - digit) / 10) {
      raise(KDF_F_PKEY_SCRYPT_CTRL_UINT64, KDF_R_VALUE_ERROR);
      return 0;
    }
    v = v * 10 + digit;
  }
  // The number controls read through the pointer during the call, so the address of a local is
  // enough; p1 is not used for them.
  return pkey_scrypt_ctrl(ctx, type, 0, &v);
}

// Names are matched exactly, case included: "N" is the cost parameter and "n" is unknown. An
// unknown name gives -2, a missing value 0.
int pkey_scrypt_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) {
    raise(KDF_F_PKEY_SCRYPT_CTRL_STR, KDF_R_VALUE_MISSING);
    return 0;
  }
  const std::string_view name(type);
  if (name == "pass") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_PASS, value);
  if (name == "hexpass") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_PASS, value);
  if (name == "salt") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_SCRYPT_SALT, value);
  if (name == "hexsalt") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_SCRYPT_SALT, value);
  if (name == "N") return pkey_scrypt_ctrl_uint64(ctx, EVP_PKEY_CTRL_SCRYPT_N, value);
  if (name == "r") return pkey_scrypt_ctrl_uint64(ctx, EVP_PKEY_CTRL_SCRYPT_R, value);
  if (name == "p") return pkey_scrypt_ctrl_uint64(ctx, EVP_PKEY_CTRL_SCRYPT_P, value);
  if (name == "maxmem_bytes") return pkey_scrypt_ctrl_uint64(ctx, EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES, value);
  raise(KDF_F_PKEY_SCRYPT_CTRL_STR, KDF_R_UNKNOWN_PARAMETER_TYPE);
  return -2;
}

int pkey_scrypt_derive(EVP_PKEY_CTX* ctx, unsigned char* key, std::size_t* keylen) {
  SCRYPT_PKEY_CTX* kctx = state(ctx);
  // Tests the pointer, not the length, so that an empty password set on purpose is let through.
  if (kctx->pass == nullptr) {
    raise(KDF_F_PKEY_SCRYPT_DERIVE, KDF_R_MISSING_PASS);
    return 0;
  }
  if (kctx->salt == nullptr) {
    raise(KDF_F_PKEY_SCRYPT_DERIVE, KDF_R_MISSING_SALT);
    return 0;
  }
  // The cost parameters were checked one by one when stored; how they combine with the memory
  // limit is left to this call.
  return EVP_PBE_scrypt(reinterpret_cast<const char*>(kctx->pass), kctx->pass_len, kctx->salt, kctx->salt_len,
                        kctx->N, kctx->r, kctx->p, kctx->maxmem_bytes, key, *keylen);
}

}  // namespace

// No derive_init is set, so inputs stored in a context stay there from one derivation to the next.
constexpr EVP_PKEY_METHOD scrypt_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_SCRYPT;
  r.init = pkey_scrypt_init;
  r.cleanup = pkey_scrypt_cleanup;
  r.derive = pkey_scrypt_derive;
  r.ctrl = pkey_scrypt_ctrl;
  r.ctrl_str = pkey_scrypt_ctrl_str;
  return r;
}();
