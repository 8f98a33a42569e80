// The generic control entry points of a public-key context and the helpers
// that the key methods' string controls use.
#include <climits>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"

namespace {

// Passes control commands to the ctrl and ctrl_str callbacks of the context's key method.
// EVP_PKEY_CTX_ctrl is the checked path, which tests key type and current operation first, and the
// uint64 and digest-name forms go through it. The string and hex helpers call ctrl directly,
// without those tests, and so rely on a context whose method has that callback.
constexpr const char source_path[] = "crypto/evp/pmeth_ctrl";

}  // namespace

// A keytype or optype of -1 matches all, though an operation must still have been set. optype is a
// mask, so one bit shared with the current operation is enough.
extern "C" int EVP_PKEY_CTX_ctrl(EVP_PKEY_CTX* ctx, int keytype, int optype, int cmd, int p1, void* p2) {
  if (ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->ctrl == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_COMMAND_NOT_SUPPORTED, source_path);
    return -2;
  }
  // A different key type gives -1 with no error recorded.
  if (keytype != -1 && ctx->pmeth->pkey_id != keytype) return -1;
  // A method with its own digest set-up takes controls before any operation.
  if (ctx->pmeth->digest_custom == nullptr) {
    if (ctx->operation == EVP_PKEY_OP_UNDEFINED) {
      err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_NO_OPERATION_SET, source_path);
      return -1;
    }
    if (optype != -1 && !(ctx->operation & optype)) {
      err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_INVALID_OPERATION, source_path);
      return -1;
    }
  }
  int ret = frame::invoke_callback(ctx->pmeth->ctrl, ctx, cmd, p1, p2);
  if (ret == -2) err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_COMMAND_NOT_SUPPORTED, source_path);
  return ret;
}

extern "C" int EVP_PKEY_CTX_ctrl_uint64(EVP_PKEY_CTX* ctx, int keytype, int optype, int cmd, uint64_t value) {
  // value lives only as long as this call, so the callback must read it through p2 and not keep
  // the pointer.
  return EVP_PKEY_CTX_ctrl(ctx, keytype, optype, cmd, 0, &value);
}

extern "C" int EVP_PKEY_CTX_ctrl_str(EVP_PKEY_CTX* ctx, const char* name, const char* value) {
  if (ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->ctrl_str == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_CTRL_STR, EVP_R_COMMAND_NOT_SUPPORTED, source_path);
    return -2;
  }
  // The digest name is handled here for the signature operations, so a method's ctrl_str does not
  // see it.
  if (std::strcmp(name, "digest") == 0)
    return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, value);
  return frame::invoke_callback(ctx->pmeth->ctrl_str, ctx, name, value);
}

extern "C" int EVP_PKEY_CTX_str2ctrl(EVP_PKEY_CTX* ctx, int cmd, const char* str) {
  size_t len = std::strlen(str);
  // The length travels as the int p1, without the terminator.
  if (len > INT_MAX) return -1;
  return frame::invoke_callback(ctx->pmeth->ctrl, ctx, cmd, static_cast<int>(len),
                                static_cast<void*>(const_cast<char*>(str)));
}

extern "C" int EVP_PKEY_CTX_hex2ctrl(EVP_PKEY_CTX* ctx, int cmd, const char* hex) {
  long binlen;
  unsigned char* bin = TOLVANE_hexstr2buf(hex, &binlen);
  if (bin == nullptr) return 0;
  int rv = -1;
  // An oversized result keeps rv at -1 but still reaches the release below.
  if (binlen <= INT_MAX)
    rv =
        frame::invoke_callback(ctx->pmeth->ctrl, ctx, cmd, static_cast<int>(binlen), static_cast<void*>(bin));
  // The bytes are often key material.
  CRYPTO_clear_free(bin, static_cast<size_t>(binlen), source_path, __LINE__);
  return rv;
}

extern "C" int EVP_PKEY_CTX_md(EVP_PKEY_CTX* ctx, int optype, int cmd, const char* md) {
  // A null name is treated like an unknown one: an error and 0.
  const EVP_MD* m = md != nullptr ? EVP_get_digestbyname(md) : nullptr;
  if (m == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_MD, EVP_R_INVALID_DIGEST, source_path);
    return 0;
  }
  return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, 0, const_cast<EVP_MD*>(m));
}
