// Digest contexts: binding a record (or an engine's record for its
// identifier), feeding and finishing it, copying running contexts, and the
// controls. The record's slots do the digest; this layer never looks inside
// the state.
#include <cstring>
#include <source_location>

#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_engine.h"
#include "crypto/evp/evp_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/fatal.h"

namespace {

// Runs a digest through the function slots of an EVP_MD record. EVP_DigestInit_ex binds a record,
// allocates its state in md_data and calls the init slot; updates go through the update pointer
// cached in the context; a final writes the result and wipes the state but keeps record and
// allocation for another init. The flags carry decisions between calls, such as whether cleanup
// has already run or whether a reset must spare the state. Engine references and the key context
// belong to the context and are released by EVP_MD_CTX_reset, unless a flag keeps the key context.
constexpr const char source_path[] = "crypto/evp/digest";

// A key method's answer that it has no use for the digest-init notice.
constexpr int pkey_ctrl_not_handled = -2;

// The line is the caller's.
void raise(int func, int reason, int line = std::source_location::current().line()) {
  err_raise_at(ERR_LIB_EVP, func, reason, source_path, line);
}

bool has_flag(const EVP_MD_CTX* ctx, unsigned long flag) { return (ctx->flags & flag) != 0; }

// Needs the record that sized the state still bound, so callers run it before they change or clear
// ctx->digest.
void free_state(EVP_MD_CTX* ctx) {
  CRYPTO_clear_free(ctx->md_data, static_cast<size_t>(ctx->digest->ctx_size), source_path,
                    __LINE__);
  ctx->md_data = nullptr;
}

// Runs the record's cleanup and wipes the state, which stays allocated for
// the next init.
void finish_state(EVP_MD_CTX* ctx) {
  if (ctx->digest->cleanup != nullptr) {
    frame::invoke_callback(ctx->digest->cleanup, ctx);
    // Tells a later EVP_MD_CTX_reset not to run the cleanup slot a second time; EVP_DigestInit_ex
    // clears the flag again.
    ctx->flags |= EVP_MD_CTX_FLAG_CLEANED;
  }
  if (ctx->md_data != nullptr)
    TOLVANE_cleanse(ctx->md_data, static_cast<size_t>(ctx->digest->ctx_size));
}

// Steps 4 to 6 of the init: the engine for the given record, then the
// record chosen bound with its state.
int bind_digest(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  if (ctx->engine != nullptr) {
    ENGINE_finish(ctx->engine);
    ctx->engine = nullptr;
  }
  // type goes in by address because an engine may put its own record in its place; the code below
  // uses the record chosen.
  const auto choice =
      evp_choose_engine(impl, type->type, &type, ENGINE_get_digest_engine, ENGINE_get_digest);
  if (!choice.ok) {
    raise(EVP_F_EVP_DIGESTINIT_EX, EVP_R_INITIALIZATION_ERROR);
    return 0;
  }
  ctx->engine = choice.engine;
  // The same record keeps its allocated state, which the init slot then starts afresh.
  if (ctx->digest == type) return 1;
  if (ctx->digest != nullptr && ctx->digest->ctx_size != 0 && ctx->md_data != nullptr)
    free_state(ctx);
  ctx->md_data = nullptr;
  // Unbound until the state exists, so that a failed allocation leaves no
  // record whose init would run on missing state.
  ctx->digest = nullptr;
  // With NO_INIT the record is bound without state, and ctx->update stays as it was.
  if (!has_flag(ctx, EVP_MD_CTX_FLAG_NO_INIT)) {
    if (type->ctx_size != 0) {
      ctx->md_data = CRYPTO_zalloc(static_cast<size_t>(type->ctx_size), source_path, __LINE__);
      if (ctx->md_data == nullptr) {
        raise(EVP_F_EVP_DIGESTINIT_EX, ERR_R_MALLOC_FAILURE);
        return 0;
      }
    }
    ctx->update = type->update;
  }
  ctx->digest = type;
  return 1;
}

}  // namespace

extern "C" EVP_MD_CTX* EVP_MD_CTX_new(void) {
  return static_cast<EVP_MD_CTX*>(CRYPTO_zalloc(sizeof(EVP_MD_CTX), source_path, __LINE__));
}

extern "C" int EVP_MD_CTX_reset(EVP_MD_CTX* ctx) {
  if (ctx == nullptr) return 1;
  if (ctx->digest != nullptr) {
    // Cleanup comes before the state is freed, since the slot may still need it.
    if (ctx->digest->cleanup != nullptr && !has_flag(ctx, EVP_MD_CTX_FLAG_CLEANED))
      frame::invoke_callback(ctx->digest->cleanup, ctx);
    if (ctx->digest->ctx_size != 0 && ctx->md_data != nullptr &&
        !has_flag(ctx, EVP_MD_CTX_FLAG_REUSE))
      free_state(ctx);
  }
  if (!has_flag(ctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX)) EVP_PKEY_CTX_free(ctx->pctx);
  if (ctx->engine != nullptr) ENGINE_finish(ctx->engine);
  // Clears the flags and pointers as well, so the context can be bound again like a new one. A
  // state spared by REUSE is lost here unless the caller saved its pointer.
  TOLVANE_cleanse(ctx, sizeof *ctx);
  return 1;
}

extern "C" void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  if (ctx == nullptr) return;
  EVP_MD_CTX_reset(ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  ctx->flags &= ~static_cast<unsigned long>(EVP_MD_CTX_FLAG_CLEANED);
  // An engine's record stays bound for any record of the same identifier.
  const bool keep_bound = ctx->engine != nullptr && ctx->digest != nullptr &&
                          (type == nullptr || type->type == ctx->digest->type);
  // When the engine's record is kept, impl is ignored too. Otherwise a null type reuses the record
  // already bound and fails if there is none.
  if (!keep_bound) {
    if (type == nullptr) {
      if (ctx->digest == nullptr) {
        raise(EVP_F_EVP_DIGESTINIT_EX, EVP_R_NO_DIGEST_SET);
        return 0;
      }
    } else if (!bind_digest(ctx, type, impl)) {
      return 0;
    }
  }
  if (ctx->pctx != nullptr) {
    const int r = EVP_PKEY_CTX_ctrl(ctx->pctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_DIGESTINIT, 0, ctx);
    // A result of -2 lets the init go on; 0 or another negative value stops it before the init
    // slot runs.
    if (r <= 0 && r != pkey_ctrl_not_handled) return 0;
  }
  if (has_flag(ctx, EVP_MD_CTX_FLAG_NO_INIT)) return 1;
  return frame::invoke_callback(ctx->digest->init, ctx);
}

extern "C" int EVP_DigestInit(EVP_MD_CTX* ctx, const EVP_MD* type) {
  // The reset reads the context, so it must be zeroed or in use already, and flags set beforehand
  // are lost.
  EVP_MD_CTX_reset(ctx);
  return EVP_DigestInit_ex(ctx, type, nullptr);
}

extern "C" int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  // Empty input succeeds without touching the slot, even if no digest is bound.
  if (count == 0) return 1;
  return frame::invoke_callback(ctx->update, ctx, data, count);
}

extern "C" int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  if (ctx->digest->md_size > EVP_MAX_MD_SIZE)
    TOLVANE_die("assertion failed: ctx->digest->md_size <= EVP_MAX_MD_SIZE", source_path, __LINE__);
  const int ret = frame::invoke_callback(ctx->digest->final, ctx, md);
  // The size is reported even when the final slot failed, so only the return value shows whether
  // md is valid.
  if (size != nullptr) *size = static_cast<unsigned int>(ctx->digest->md_size);
  finish_state(ctx);
  return ret;
}

extern "C" int EVP_DigestFinal(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  const int ret = EVP_DigestFinal_ex(ctx, md, size);
  EVP_MD_CTX_reset(ctx);
  return ret;
}

extern "C" int EVP_DigestFinalXOF(EVP_MD_CTX* ctx, unsigned char* md, size_t len) {
  const EVP_MD* digest = ctx->digest;
  // The length travels to the control slot as an int, hence the limit of 0x7fffffff. It must be
  // set before the final slot runs, and md needs room for len bytes.
  if ((digest->flags & EVP_MD_FLAG_XOF) == 0 || len > 0x7fffffff || digest->md_ctrl == nullptr ||
      !frame::invoke_callback(digest->md_ctrl, ctx, EVP_MD_CTRL_XOF_LEN, static_cast<int>(len),
                              static_cast<void*>(nullptr))) {
    raise(EVP_F_EVP_DIGESTFINALXOF, EVP_R_NOT_XOF_OR_INVALID_LENGTH);
    return 0;
  }
  const int ret = frame::invoke_callback(digest->final, ctx, md);
  finish_state(ctx);
  return ret;
}

extern "C" int EVP_MD_CTX_copy_ex(EVP_MD_CTX* out, const EVP_MD_CTX* in) {
  if (in == nullptr || in->digest == nullptr) {
    raise(EVP_F_EVP_MD_CTX_COPY_EX, EVP_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  // Takes a second engine reference for out, because both contexts will finish the engine on their
  // own.
  if (in->engine != nullptr && !ENGINE_init(in->engine)) {
    raise(EVP_F_EVP_MD_CTX_COPY_EX, ERR_R_ENGINE_LIB);
    return 0;
  }
  void* reused = nullptr;
  // The same record means the same state size, so out's buffer can serve again. REUSE makes the
  // reset spare it, and the local pointer carries it past the wipe.
  if (out->digest == in->digest) {
    reused = out->md_data;
    out->flags |= EVP_MD_CTX_FLAG_REUSE;
  }
  EVP_MD_CTX_reset(out);
  *out = *in;
  out->flags &= ~static_cast<unsigned long>(EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  // The assignment made out share the state and key context of in. Both pointers are cleared
  // before anything can fail, so a reset of out can't free what in still uses.
  out->md_data = nullptr;
  out->pctx = nullptr;
  const size_t state_size = static_cast<size_t>(in->digest->ctx_size);
  if (in->md_data != nullptr && state_size != 0) {
    out->md_data = reused != nullptr ? reused : CRYPTO_malloc(state_size, source_path, __LINE__);
    if (out->md_data == nullptr) {
      // Without its state the record must not stay bound: an init would
      // run on nothing.
      out->digest = nullptr;
      raise(EVP_F_EVP_MD_CTX_COPY_EX, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    std::memcpy(out->md_data, in->md_data, state_size);
  }
  out->update = in->update;
  if (in->pctx != nullptr) {
    out->pctx = EVP_PKEY_CTX_dup(in->pctx);
    if (out->pctx == nullptr) {
      EVP_MD_CTX_reset(out);
      return 0;
    }
  }
  // Runs last, when out has its own state and key context, so the slot can adjust a finished byte
  // copy.
  if (out->digest->copy != nullptr) return frame::invoke_callback(out->digest->copy, out, in);
  return 1;
}

extern "C" int EVP_MD_CTX_copy(EVP_MD_CTX* out, const EVP_MD_CTX* in) {
  // Drops out's old state first, so copy_ex finds nothing to reuse and allocates anew.
  EVP_MD_CTX_reset(out);
  return EVP_MD_CTX_copy_ex(out, in);
}

extern "C" int EVP_MD_CTX_ctrl(EVP_MD_CTX* ctx, int cmd, int p1, void* p2) {
  if (ctx->digest == nullptr || ctx->digest->md_ctrl == nullptr) return 0;
  return frame::invoke_callback(ctx->digest->md_ctrl, ctx, cmd, p1, p2) > 0 ? 1 : 0;
}

extern "C" int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size,
                          const EVP_MD* type, ENGINE* impl) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  ctx->flags |= EVP_MD_CTX_FLAG_ONESHOT;
  // The chain stops at the first step that fails and gives 1 or 0; the context is freed either
  // way.
  const int ret = EVP_DigestInit_ex(ctx, type, impl) && EVP_DigestUpdate(ctx, data, count) &&
                  EVP_DigestFinal_ex(ctx, md, size);
  EVP_MD_CTX_free(ctx);
  return ret;
}
