// Lookups and the lookup methods applications build: the dispatch from a
// lookup to its method's slots.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"

namespace {

// Lets applications fill a table of function pointers and runs lookups through it. A lookup is
// tied to one method when created, and the calls on it go to the matching slot, with a fixed
// answer when the slot is empty. Hooks run through frame::invoke_callback rather than by a direct
// call. A lookup stores the method's pointer, not a copy, so the method must outlive its lookups.
// State of the method's own travels in method_data, and the owning store in store_ctx.
constexpr const char source_path[] = "crypto/x509/x509_lookup";

}  // namespace

extern "C" X509_LOOKUP_METHOD* X509_LOOKUP_meth_new(const char* name) {
  // Zeroed memory leaves the slots null, which the dispatchers below read as not provided.
  auto* method = static_cast<X509_LOOKUP_METHOD*>(CRYPTO_zalloc(sizeof(X509_LOOKUP_METHOD), source_path, __LINE__));
  // The name is duplicated, so the caller's string need not live on. If that fails, the half-built
  // method is freed and both failures share the one error report below.
  if (method != nullptr && (method->name = CRYPTO_strdup(name, source_path, __LINE__)) == nullptr) {
    CRYPTO_free(method, source_path, __LINE__);
    method = nullptr;
  }
  if (method == nullptr) err_raise(ERR_LIB_X509, X509_F_X509_LOOKUP_METH_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return method;
}

extern "C" void X509_LOOKUP_meth_free(X509_LOOKUP_METHOD* method) {
  if (method == nullptr) return;
  CRYPTO_free(method->name, source_path, __LINE__);
  CRYPTO_free(method, source_path, __LINE__);
}

// Makes a setter and a getter for one slot. The slot argument is both the field name and the end
// of the function names, so it must match a field of X509_LOOKUP_METHOD exactly. Setters overwrite
// without a check, and storing null takes the hook away again.
#define QZ_LOOKUP_METH_SLOT(slot, type)                                                                  \
  extern "C" int X509_LOOKUP_meth_set_##slot(X509_LOOKUP_METHOD* method, type fn) {                      \
    method->slot = fn;                                                                                   \
    return 1;                                                                                            \
  }                                                                                                      \
  extern "C" type X509_LOOKUP_meth_get_##slot(const X509_LOOKUP_METHOD* method) { return method->slot; }

QZ_LOOKUP_METH_SLOT(new_item, X509_LOOKUP_new_item_fn)
QZ_LOOKUP_METH_SLOT(free, X509_LOOKUP_free_fn)
QZ_LOOKUP_METH_SLOT(init, X509_LOOKUP_init_fn)
QZ_LOOKUP_METH_SLOT(shutdown, X509_LOOKUP_shutdown_fn)
QZ_LOOKUP_METH_SLOT(ctrl, X509_LOOKUP_ctrl_fn)
QZ_LOOKUP_METH_SLOT(get_by_subject, X509_LOOKUP_get_by_subject_fn)
QZ_LOOKUP_METH_SLOT(get_by_issuer_serial, X509_LOOKUP_get_by_issuer_serial_fn)
QZ_LOOKUP_METH_SLOT(get_by_fingerprint, X509_LOOKUP_get_by_fingerprint_fn)
QZ_LOOKUP_METH_SLOT(get_by_alias, X509_LOOKUP_get_by_alias_fn)

#undef QZ_LOOKUP_METH_SLOT

extern "C" X509_LOOKUP* X509_LOOKUP_new(X509_LOOKUP_METHOD* method) {
  auto* ret = static_cast<X509_LOOKUP*>(CRYPTO_zalloc(sizeof(X509_LOOKUP), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_LOOKUP_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Set before new_item runs, so the hook can already reach its method through the lookup. The
  // store is not known yet at this point: X509_STORE_add_lookup fills in store_ctx after this
  // function returns.
  ret->method = method;
  // When new_item gives 0, only the lookup itself is freed and the method's free hook is not
  // called, so the hook must release whatever it had set up.
  if (method != nullptr && method->new_item != nullptr && frame::invoke_callback(method->new_item, ret) == 0) {
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  return ret;
}

extern "C" void X509_LOOKUP_free(X509_LOOKUP* ctx) {
  if (ctx == nullptr) return;
  // The hook runs while the lookup is still intact and is the place to release method_data, which
  // is not freed here. Shutdown is not called from here either; X509_STORE_free does that first.
  if (ctx->method != nullptr && ctx->method->free != nullptr) frame::invoke_callback(ctx->method->free, ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int X509_LOOKUP_init(X509_LOOKUP* ctx) {
  if (ctx->method == nullptr) return 0;
  // A method without an init hook has nothing to prepare, which counts as success; only a lookup
  // with no method at all fails.
  if (ctx->method->init == nullptr) return 1;
  return frame::invoke_callback(ctx->method->init, ctx);
}

extern "C" int X509_LOOKUP_shutdown(X509_LOOKUP* ctx) {
  if (ctx->method == nullptr) return 0;
  if (ctx->method->shutdown == nullptr) return 1;
  return frame::invoke_callback(ctx->method->shutdown, ctx);
}

extern "C" int X509_LOOKUP_ctrl(X509_LOOKUP* ctx, int cmd, const char* argc, long argl, char** ret) {
  // The two defaults differ: -1 without a method, but 1 when the method merely has no ctrl hook,
  // so a 1 does not prove that the command was acted on.
  if (ctx->method == nullptr) return -1;
  if (ctx->method->ctrl == nullptr) return 1;
  return frame::invoke_callback(ctx->method->ctrl, ctx, cmd, argc, argl, ret);
}

extern "C" int X509_LOOKUP_by_subject(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, X509_NAME* name, X509_OBJECT* ret) {
  // A missing hook and a set skip flag both read as not found. The three searches below do not
  // test skip.
  if (ctx->method == nullptr || ctx->method->get_by_subject == nullptr || ctx->skip) return 0;
  return frame::invoke_callback(ctx->method->get_by_subject, ctx, type, name, ret);
}

extern "C" int X509_LOOKUP_by_issuer_serial(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, X509_NAME* name,
                                            ASN1_INTEGER* serial, X509_OBJECT* ret) {
  if (ctx->method == nullptr || ctx->method->get_by_issuer_serial == nullptr) return 0;
  return frame::invoke_callback(ctx->method->get_by_issuer_serial, ctx, type, name, serial, ret);
}

extern "C" int X509_LOOKUP_by_fingerprint(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, const unsigned char* bytes,
                                          int len, X509_OBJECT* ret) {
  if (ctx->method == nullptr || ctx->method->get_by_fingerprint == nullptr) return 0;
  return frame::invoke_callback(ctx->method->get_by_fingerprint, ctx, type, bytes, len, ret);
}

extern "C" int X509_LOOKUP_by_alias(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, const char* str, int len,
                                    X509_OBJECT* ret) {
  if (ctx->method == nullptr || ctx->method->get_by_alias == nullptr) return 0;
  return frame::invoke_callback(ctx->method->get_by_alias, ctx, type, str, len, ret);
}

extern "C" int X509_LOOKUP_set_method_data(X509_LOOKUP* ctx, void* data) {
  // The previous pointer is overwritten, not freed.
  ctx->method_data = data;
  return 1;
}

extern "C" void* X509_LOOKUP_get_method_data(const X509_LOOKUP* ctx) { return ctx->method_data; }

extern "C" X509_STORE* X509_LOOKUP_get_store(const X509_LOOKUP* ctx) { return ctx->store_ctx; }
