// The key object: its life, the binding of a key type to its key-encoding
// method and engine, and the key material it owns.
#include "crypto/evp/evp_engine.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

// Manages a reference-counted key object that ties together a type number, the method table for
// that type, engine references and an opaque pointer to the key material. pkey_set_type does the
// binding: it drops the old material, looks up the method and records both the requested and the
// resolved type. EVP_PKEY_assign binds first and then stores the material, since binding would
// release whatever is there. The last EVP_PKEY_free releases the material through the method, then
// the lock, the attributes and the object.
constexpr const char source_path[] = "crypto/evp/p_lib";

// Releases the material through the method and both engine references.
void evp_pkey_free_it(EVP_PKEY* x) {
  if (x->ameth != nullptr && x->ameth->pkey_free != nullptr) {
    frame::invoke_callback(x->ameth->pkey_free, x);
    // Cleared because the object may live on under a new type, and a second release must not see
    // the old pointer.
    x->pkey = nullptr;
  }
  ENGINE_finish(x->engine);
  x->engine = nullptr;
  ENGINE_finish(x->pmeth_engine);
  x->pmeth_engine = nullptr;
}

}  // namespace

extern "C" EVP_PKEY* EVP_PKEY_new(void) {
  // Zeroed memory leaves method, engines, material and attributes null, so a key can be freed
  // before any type is bound.
  auto* ret = static_cast<EVP_PKEY*>(CRYPTO_zalloc(sizeof(EVP_PKEY), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->type = EVP_PKEY_NONE;
  ret->save_type = EVP_PKEY_NONE;
  // This one reference belongs to the caller.
  ret->references = 1;
  ret->save_parameters = 1;
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_NEW, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  return ret;
}

extern "C" int EVP_PKEY_up_ref(EVP_PKEY* pkey) {
  int i;
  if (CRYPTO_atomic_add(&pkey->references, 1, &i, pkey->lock) <= 0) return 0;
  // A live key had at least one reference before the call, so the new count must be 2 or more; a
  // count of 1 is reported as failure.
  return i > 1 ? 1 : 0;
}

extern "C" void EVP_PKEY_free(EVP_PKEY* x) {
  if (x == nullptr) return;
  int i;
  CRYPTO_atomic_add(&x->references, -1, &i, x->lock);
  // The decision uses the count returned by the atomic step, so only the thread that brings it to
  // zero goes on to release the key.
  if (i > 0) return;
  evp_pkey_free_it(x);
  CRYPTO_THREAD_lock_free(x->lock);
  sk_X509_ATTRIBUTE_pop_free(x->attributes, X509_ATTRIBUTE_free);
  CRYPTO_free(x, source_path, __LINE__);
}

// A null pkey makes this a pure query: the lookup runs, nothing is stored, and the result tells
// whether the type is supported.
int pkey_set_type(EVP_PKEY* pkey, ENGINE* e, int type, const char* str, int len) {
  // Without an engine of the caller's, the lookup may hand one back.
  ENGINE** eptr = e == nullptr ? &e : nullptr;
  if (pkey != nullptr) {
    // Old material goes even when the same type is bound again, so a caller cannot rebind and keep
    // the key data.
    if (pkey->pkey != nullptr) evp_pkey_free_it(pkey);
    // Binding the type asked for last time again keeps the method.
    if (type == pkey->save_type && pkey->ameth != nullptr) return 1;
    ENGINE_finish(pkey->engine);
    pkey->engine = nullptr;
    ENGINE_finish(pkey->pmeth_engine);
    pkey->pmeth_engine = nullptr;
  }
  const EVP_PKEY_ASN1_METHOD* ameth =
      str != nullptr ? EVP_PKEY_asn1_find_str(eptr, str, len) : EVP_PKEY_asn1_find(eptr, type);
  // With no key to hold it, an engine reference handed out by the lookup is given back at once.
  if (pkey == nullptr && eptr != nullptr) ENGINE_finish(e);
  if (ameth == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_PKEY_SET_TYPE, EVP_R_UNSUPPORTED_ALGORITHM, source_path);
    return 0;
  }
  if (pkey != nullptr) {
    pkey->ameth = ameth;
    pkey->engine = e;
    // The type becomes the method's own id while save_type keeps the number asked for. The two
    // differ for an alias, and the shortcut above compares against the number asked for.
    pkey->type = ameth->pkey_id;
    pkey->save_type = type;
  }
  return 1;
}

extern "C" int EVP_PKEY_set_type(EVP_PKEY* pkey, int type) {
  return pkey_set_type(pkey, nullptr, type, nullptr, -1);
}

extern "C" int EVP_PKEY_set_type_str(EVP_PKEY* pkey, const char* str, int len) {
  return pkey_set_type(pkey, nullptr, EVP_PKEY_NONE, str, len);
}

// Changes just the number the key reports; method and material stay. That is why the new type must
// resolve to the same base type as the present one.
extern "C" int EVP_PKEY_set_alias_type(EVP_PKEY* pkey, int type) {
  if (pkey->type == type) return 1;
  if (EVP_PKEY_type(type) != EVP_PKEY_base_id(pkey)) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_SET_ALIAS_TYPE, EVP_R_UNSUPPORTED_ALGORITHM, source_path);
    return 0;
  }
  pkey->type = type;
  return 1;
}

extern "C" int EVP_PKEY_id(const EVP_PKEY* pkey) { return pkey->type; }

extern "C" int EVP_PKEY_base_id(const EVP_PKEY* pkey) { return EVP_PKEY_type(pkey->type); }

extern "C" int EVP_PKEY_type(int type) {
  ENGINE* e;
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find(&e, type);
  // The id is read before the engine reference is dropped, since the method may belong to that
  // engine.
  int ret = ameth != nullptr ? ameth->pkey_id : EVP_PKEY_NONE;
  ENGINE_finish(e);
  return ret;
}

// The key keeps its own functional reference from ENGINE_init, released on replacement or with the
// material. A null engine clears the present one.
extern "C" int EVP_PKEY_set1_engine(EVP_PKEY* pkey, ENGINE* e) {
  if (e != nullptr) {
    if (!ENGINE_init(e)) {
      err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_SET1_ENGINE, ERR_R_ENGINE_LIB, source_path);
      return 0;
    }
    if (ENGINE_get_pkey_meth(e, pkey->type) == nullptr) {
      ENGINE_finish(e);
      err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_SET1_ENGINE, EVP_R_UNSUPPORTED_ALGORITHM, source_path);
      return 0;
    }
  }
  // The old engine is released only after the new one has passed both checks, so a failed call
  // leaves the key as it was.
  ENGINE_finish(pkey->pmeth_engine);
  pkey->pmeth_engine = e;
  return 1;
}

extern "C" ENGINE* EVP_PKEY_get0_engine(const EVP_PKEY* pkey) { return pkey->engine; }

// On success the key takes over the caller's reference without raising a count. A null key still
// binds the type, dropping old material, yet returns 0.
extern "C" int EVP_PKEY_assign(EVP_PKEY* pkey, int type, void* key) {
  if (pkey == nullptr || !EVP_PKEY_set_type(pkey, type)) return 0;
  pkey->pkey = key;
  return key != nullptr ? 1 : 0;
}

extern "C" void* EVP_PKEY_get0(const EVP_PKEY* pkey) { return pkey->pkey; }

extern "C" const EVP_PKEY_ASN1_METHOD* EVP_PKEY_get0_asn1(const EVP_PKEY* pkey) { return pkey->ameth; }
