// The trust store: its object cache, its lookups, its parameters and the
// callbacks every verification context on it takes.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_object_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"

namespace {

// Keeps a reference-counted store of certificates and CRLs together with its lookups, verification
// parameters and callbacks. Adding wraps the item in an X509_OBJECT and pushes it to the cache
// under the store's lock unless a match is there already. Lookups are created once for each method
// and belong to the store, which shuts them down and frees them when the last reference goes. The
// parameter setters pass straight to the store's X509_VERIFY_PARAM, and the callbacks are plain
// fields.
constexpr const char source_path[] = "crypto/x509/x509_lu";

void raise_malloc(int func) { err_raise(ERR_LIB_X509, func, ERR_R_MALLOC_FAILURE, source_path); }

// Adds a certificate or CRL unless the cache holds it already.
int add_object(X509_STORE* store, X509_OBJECT* obj) {
  // Takes over obj in every case: the cache keeps it, or it is freed here. A duplicate therefore
  // gives 1 while added stays false.
  bool added = false;
  int ret = 0;
  // Search and push share one hold of the lock; otherwise two threads could both miss the same
  // certificate and both add it.
  X509_STORE_lock(store);
  if (X509_OBJECT_retrieve_match(store->objs, obj) != nullptr) {
    ret = 1;
  } else {
    added = sk_X509_OBJECT_push(store->objs, obj) > 0;
    ret = added ? 1 : 0;
  }
  X509_STORE_unlock(store);
  // Freed after the unlock, so the lock is not held during the release.
  if (!added) X509_OBJECT_free(obj);
  return ret;
}

}  // namespace

extern "C" X509_STORE* X509_STORE_new(void) {
  // The error path relies on the zeroing: members not yet created are null, which their free
  // functions accept.
  auto* ret = static_cast<X509_STORE*>(CRYPTO_zalloc(sizeof(X509_STORE), source_path, __LINE__));
  if (ret == nullptr) {
    raise_malloc(X509_F_X509_STORE_NEW);
    return nullptr;
  }
  // Declared ahead of the first goto, as C++ forbids jumping forward past an initialised variable.
  // It records whether ex_data was set up and so needs freeing.
  bool ex_data = false;
  if ((ret->objs = sk_X509_OBJECT_new(x509_object_cmp)) == nullptr) goto err;
  ret->cache = 1;
  if ((ret->get_cert_methods = sk_X509_LOOKUP_new_null()) == nullptr) goto err;
  if ((ret->param = X509_VERIFY_PARAM_new()) == nullptr) goto err;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509_STORE, ret, &ret->ex_data)) goto err;
  ex_data = true;
  // Creating the lock is the last step that can fail, so the error path has no lock to free.
  if ((ret->lock = CRYPTO_THREAD_lock_new()) == nullptr) goto err;
  ret->references = 1;
  return ret;

err:
  raise_malloc(X509_F_X509_STORE_NEW);
  if (ex_data) CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509_STORE, ret, &ret->ex_data);
  X509_VERIFY_PARAM_free(ret->param);
  sk_X509_LOOKUP_free(ret->get_cert_methods);
  // The stack is still empty here, so freeing it without its elements is enough.
  sk_X509_OBJECT_free(ret->objs);
  CRYPTO_free(ret, source_path, __LINE__);
  return nullptr;
}

extern "C" void X509_STORE_free(X509_STORE* v) {
  if (v == nullptr) return;
  int i = 0;
  CRYPTO_atomic_add(&v->references, -1, &i, v->lock);
  // i receives the count after the decrement: from 2 it becomes 1 and the store lives on, from 1
  // it becomes 0 and the teardown follows.
  if (i > 0) return;
  // Lookups go first, while the objects, parameters and lock still exist, because a method's
  // shutdown or free hook can reach the store through store_ctx.
  for (int j = 0; j < sk_X509_LOOKUP_num(v->get_cert_methods); ++j) {
    X509_LOOKUP* lu = sk_X509_LOOKUP_value(v->get_cert_methods, j);
    X509_LOOKUP_shutdown(lu);
    X509_LOOKUP_free(lu);
  }
  sk_X509_LOOKUP_free(v->get_cert_methods);
  sk_X509_OBJECT_pop_free(v->objs, X509_OBJECT_free);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509_STORE, v, &v->ex_data);
  X509_VERIFY_PARAM_free(v->param);
  CRYPTO_THREAD_lock_free(v->lock);
  CRYPTO_free(v, source_path, __LINE__);
}

extern "C" int X509_STORE_up_ref(X509_STORE* v) {
  int i = 0;
  if (CRYPTO_atomic_add(&v->references, 1, &i, v->lock) <= 0) return 0;
  // A live store holds at least one reference, so the new count must be 2 or more; a result of 1
  // would mean the count had been 0.
  return i > 1 ? 1 : 0;
}

// Adding a certificate or CRL takes this same lock, so release it before calling those functions.
extern "C" int X509_STORE_lock(X509_STORE* ctx) { return CRYPTO_THREAD_write_lock(ctx->lock); }

extern "C" int X509_STORE_unlock(X509_STORE* ctx) { return CRYPTO_THREAD_unlock(ctx->lock); }

extern "C" X509_LOOKUP* X509_STORE_add_lookup(X509_STORE* v, X509_LOOKUP_METHOD* m) {
  for (int i = 0; i < sk_X509_LOOKUP_num(v->get_cert_methods); ++i) {
    X509_LOOKUP* lu = sk_X509_LOOKUP_value(v->get_cert_methods, i);
    // Adding the same method again gives the existing lookup; methods are compared by pointer, not
    // by name.
    if (lu->method == m) return lu;
  }
  X509_LOOKUP* lu = X509_LOOKUP_new(m);
  if (lu == nullptr) {
    raise_malloc(X509_F_X509_STORE_ADD_LOOKUP);
    return nullptr;
  }
  // The store is linked without taking a reference; one would keep the store from ever reaching
  // zero while it owns the lookup.
  lu->store_ctx = v;
  if (sk_X509_LOOKUP_push(v->get_cert_methods, lu) <= 0) {
    raise_malloc(X509_F_X509_STORE_ADD_LOOKUP);
    X509_LOOKUP_free(lu);
    return nullptr;
  }
  return lu;
}

extern "C" int X509_STORE_add_cert(X509_STORE* ctx, X509* x) {
  // A null certificate gives 0 with no error raised, unlike the failures below.
  if (x == nullptr) return 0;
  X509_OBJECT* obj = X509_OBJECT_new();
  int ret = 0;
  // On failure here obj is still this function's to free; once passed to add_object it must not be
  // touched again.
  if (obj != nullptr && !X509_OBJECT_set1_X509(obj, x)) {
    X509_OBJECT_free(obj);
  } else if (obj != nullptr) {
    ret = add_object(ctx, obj);
  }
  if (ret == 0) raise_malloc(X509_F_X509_STORE_ADD_CERT);
  return ret;
}

// Same steps and ownership as for a certificate; a CRL already in the cache also counts as
// success.
extern "C" int X509_STORE_add_crl(X509_STORE* ctx, X509_CRL* x) {
  if (x == nullptr) return 0;
  X509_OBJECT* obj = X509_OBJECT_new();
  int ret = 0;
  if (obj != nullptr && !X509_OBJECT_set1_X509_CRL(obj, x)) {
    X509_OBJECT_free(obj);
  } else if (obj != nullptr) {
    ret = add_object(ctx, obj);
  }
  if (ret == 0) raise_malloc(X509_F_X509_STORE_ADD_CRL);
  return ret;
}

// Gives the live stack without locking or copying, so hold X509_STORE_lock while walking it if
// other threads may add objects.
extern "C" STACK_OF(X509_OBJECT)* X509_STORE_get0_objects(X509_STORE* v) { return v->objs; }

extern "C" X509_VERIFY_PARAM* X509_STORE_get0_param(X509_STORE* ctx) { return ctx->param; }

extern "C" int X509_STORE_set_flags(X509_STORE* ctx, unsigned long flags) {
  return X509_VERIFY_PARAM_set_flags(ctx->param, flags);
}

extern "C" int X509_STORE_set_depth(X509_STORE* store, int depth) {
  // The parameter call's outcome is not looked at, so the result is 1 for any depth.
  X509_VERIFY_PARAM_set_depth(store->param, depth);
  return 1;
}

extern "C" int X509_STORE_set_purpose(X509_STORE* ctx, int purpose) {
  return X509_VERIFY_PARAM_set_purpose(ctx->param, purpose);
}

extern "C" int X509_STORE_set_trust(X509_STORE* ctx, int trust) { return X509_VERIFY_PARAM_set_trust(ctx->param, trust); }

extern "C" int X509_STORE_set1_param(X509_STORE* ctx, X509_VERIFY_PARAM* pm) {
  return X509_VERIFY_PARAM_set1(ctx->param, pm);
}

// The name argument serves as both field name and function suffix, so it must match a field of
// X509_STORE. The setter takes no lock, so install callbacks before other threads use the store.
#define QZ_STORE_CALLBACK(name, type)                                                           \
  extern "C" void X509_STORE_set_##name(X509_STORE* ctx, type fn) { ctx->name = fn; }           \
  extern "C" type X509_STORE_get_##name(X509_STORE* ctx) { return ctx->name; }

QZ_STORE_CALLBACK(verify, X509_STORE_CTX_verify_fn)
QZ_STORE_CALLBACK(verify_cb, X509_STORE_CTX_verify_cb)
QZ_STORE_CALLBACK(get_issuer, X509_STORE_CTX_get_issuer_fn)
QZ_STORE_CALLBACK(check_issued, X509_STORE_CTX_check_issued_fn)
QZ_STORE_CALLBACK(check_revocation, X509_STORE_CTX_check_revocation_fn)
QZ_STORE_CALLBACK(get_crl, X509_STORE_CTX_get_crl_fn)
QZ_STORE_CALLBACK(check_crl, X509_STORE_CTX_check_crl_fn)
QZ_STORE_CALLBACK(cert_crl, X509_STORE_CTX_cert_crl_fn)
QZ_STORE_CALLBACK(check_policy, X509_STORE_CTX_check_policy_fn)
QZ_STORE_CALLBACK(lookup_certs, X509_STORE_CTX_lookup_certs_fn)
QZ_STORE_CALLBACK(lookup_crls, X509_STORE_CTX_lookup_crls_fn)
QZ_STORE_CALLBACK(cleanup, X509_STORE_CTX_cleanup_fn)

#undef QZ_STORE_CALLBACK

extern "C" int X509_STORE_set_ex_data(X509_STORE* ctx, int idx, void* data) {
  return CRYPTO_set_ex_data(&ctx->ex_data, idx, data);
}

extern "C" void* X509_STORE_get_ex_data(X509_STORE* ctx, int idx) { return CRYPTO_get_ex_data(&ctx->ex_data, idx); }
