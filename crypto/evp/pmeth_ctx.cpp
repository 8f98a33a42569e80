// The public-key operation context: creation for a key or a key type,
// duplication, release and the plain field accessors.
#include "crypto/evp/evp_engine.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"

namespace {

// Creates, copies and releases the context that the public-key operations work on. A context holds
// its own references to its engine, key and peer key, and EVP_PKEY_CTX_free gives them back, also
// when the method's init or copy callback fails. The method's private state is left to its init,
// copy and cleanup callbacks. The accessors at the end read or store plain fields and expect a
// context that is not null.
constexpr const char source_path[] = "crypto/evp/pmeth_ctx";

// An id of -1 takes the type from pkey, which is then required. The engine is the caller's if
// given, else the key's pmeth_engine, else the key's engine, else the default one for the id.
EVP_PKEY_CTX* int_ctx_new(EVP_PKEY* pkey, ENGINE* e, int id) {
  if (id == -1) {
    if (pkey == nullptr) return nullptr;
    id = pkey->type;
  }
  if (e == nullptr && pkey != nullptr) e = pkey->pmeth_engine != nullptr ? pkey->pmeth_engine : pkey->engine;
  if (e == nullptr) {
    // The default engine comes with its functional reference taken.
    e = ENGINE_get_pkey_meth_engine(id);
  } else if (!ENGINE_init(e)) {
    err_raise(ERR_LIB_EVP, EVP_F_INT_CTX_NEW, ERR_R_ENGINE_LIB, source_path);
    return nullptr;
  }
  // Once an engine is chosen, the method must come from it; there is no fallback to
  // EVP_PKEY_meth_find.
  const EVP_PKEY_METHOD* pmeth = e != nullptr ? ENGINE_get_pkey_meth(e, id) : EVP_PKEY_meth_find(id);
  if (pmeth == nullptr) {
    ENGINE_finish(e);
    err_raise(ERR_LIB_EVP, EVP_F_INT_CTX_NEW, EVP_R_UNSUPPORTED_ALGORITHM, source_path);
    return nullptr;
  }
  // Zeroed memory leaves the peer key, data and callback null, so the context can be freed at any
  // point from here on.
  auto* ret = static_cast<EVP_PKEY_CTX*>(CRYPTO_zalloc(sizeof(EVP_PKEY_CTX), source_path, __LINE__));
  if (ret == nullptr) {
    ENGINE_finish(e);
    err_raise(ERR_LIB_EVP, EVP_F_INT_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // The engine reference now belongs to the context; later failures return it through
  // EVP_PKEY_CTX_free.
  ret->engine = e;
  ret->pmeth = pmeth;
  ret->operation = EVP_PKEY_OP_UNDEFINED;
  ret->pkey = pkey;
  if (pkey != nullptr) EVP_PKEY_up_ref(pkey);
  if (pmeth->init != nullptr && frame::invoke_callback(pmeth->init, ret) <= 0) {
    ret->pmeth = nullptr;  // the method made no state, so its cleanup must not run
    EVP_PKEY_CTX_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

extern "C" EVP_PKEY_CTX* EVP_PKEY_CTX_new(EVP_PKEY* pkey, ENGINE* e) { return int_ctx_new(pkey, e, -1); }

extern "C" EVP_PKEY_CTX* EVP_PKEY_CTX_new_id(int id, ENGINE* e) { return int_ctx_new(nullptr, e, id); }

extern "C" EVP_PKEY_CTX* EVP_PKEY_CTX_dup(EVP_PKEY_CTX* pctx) {
  // Without a copy callback the method's state cannot be duplicated, and the answer is null with
  // no error recorded.
  if (pctx->pmeth == nullptr || pctx->pmeth->copy == nullptr) return nullptr;
  // Both contexts will finish the engine when freed, so the copy needs a reference of its own.
  if (pctx->engine != nullptr && !ENGINE_init(pctx->engine)) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_DUP, ERR_R_ENGINE_LIB, source_path);
    return nullptr;
  }
  auto* rctx = static_cast<EVP_PKEY_CTX*>(CRYPTO_zalloc(sizeof(EVP_PKEY_CTX), source_path, __LINE__));
  if (rctx == nullptr) {
    ENGINE_finish(pctx->engine);
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_CTX_DUP, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  rctx->pmeth = pctx->pmeth;
  rctx->engine = pctx->engine;
  rctx->pkey = pctx->pkey;
  if (rctx->pkey != nullptr) EVP_PKEY_up_ref(rctx->pkey);
  rctx->peerkey = pctx->peerkey;
  if (rctx->peerkey != nullptr) EVP_PKEY_up_ref(rctx->peerkey);
  rctx->operation = pctx->operation;
  // data, app_data, the generation callback and keygen_info are still zero in the copy; the copy
  // callback has to set those it needs.
  if (frame::invoke_callback(pctx->pmeth->copy, rctx, pctx) > 0) return rctx;
  // Keeps cleanup off a context whose state was not copied.
  rctx->pmeth = nullptr;
  EVP_PKEY_CTX_free(rctx);
  return nullptr;
}

extern "C" void EVP_PKEY_CTX_free(EVP_PKEY_CTX* ctx) {
  if (ctx == nullptr) return;
  // Cleanup comes first, while the keys and the engine that may supply the method are still held.
  if (ctx->pmeth != nullptr && ctx->pmeth->cleanup != nullptr)
    frame::invoke_callback(ctx->pmeth->cleanup, ctx);
  EVP_PKEY_free(ctx->pkey);
  EVP_PKEY_free(ctx->peerkey);
  ENGINE_finish(ctx->engine);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int EVP_PKEY_CTX_get_operation(EVP_PKEY_CTX* ctx) { return ctx->operation; }

// The array is borrowed: it must hold datlen values, outlive its use through the context, and be
// released by its owner.
extern "C" void EVP_PKEY_CTX_set0_keygen_info(EVP_PKEY_CTX* ctx, int* dat, int datlen) {
  ctx->keygen_info = dat;
  ctx->keygen_info_count = datlen;
}

extern "C" void EVP_PKEY_CTX_set_data(EVP_PKEY_CTX* ctx, void* data) { ctx->data = data; }

extern "C" void* EVP_PKEY_CTX_get_data(EVP_PKEY_CTX* ctx) { return ctx->data; }

// The caller gets no reference of its own, so the pointer is good only while the context or
// another owner holds the key.
extern "C" EVP_PKEY* EVP_PKEY_CTX_get0_pkey(EVP_PKEY_CTX* ctx) { return ctx->pkey; }

extern "C" EVP_PKEY* EVP_PKEY_CTX_get0_peerkey(EVP_PKEY_CTX* ctx) { return ctx->peerkey; }

extern "C" void EVP_PKEY_CTX_set_app_data(EVP_PKEY_CTX* ctx, void* data) { ctx->app_data = data; }

extern "C" void* EVP_PKEY_CTX_get_app_data(EVP_PKEY_CTX* ctx) { return ctx->app_data; }

extern "C" void EVP_PKEY_CTX_set_cb(EVP_PKEY_CTX* ctx, EVP_PKEY_gen_cb* cb) { ctx->pkey_gencb = cb; }

extern "C" EVP_PKEY_gen_cb* EVP_PKEY_CTX_get_cb(EVP_PKEY_CTX* ctx) { return ctx->pkey_gencb; }

extern "C" int EVP_PKEY_CTX_get_keygen_info(EVP_PKEY_CTX* ctx, int idx) {
  if (idx == -1) return ctx->keygen_info_count;
  // With a count of 2, index 1 reads the second value and index 2 gives 0, which looks the same as
  // a stored 0.
  if (idx < 0 || idx >= ctx->keygen_info_count) return 0;
  return ctx->keygen_info[idx];
}
