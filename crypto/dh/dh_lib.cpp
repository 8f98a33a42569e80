// The DH key record: creation and release with reference counting, the
// binding to a method and an engine, accessors, sizes and flags.
#include "crypto/dh/dh_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

// Manages the lifetime and contents of a DH key. DH_new_method chooses the method, from an engine
// if there is one, and returns a key with one reference; DH_up_ref adds references and DH_free
// drops them, releasing everything with the last. The method's init and finish hooks bracket the
// time a key is bound to it. Setters with set0 take ownership of their arguments, and getters with
// get0 lend pointers that remain the key's.
constexpr const char source_path[] = "crypto/dh/dh_lib";

OPENER_GLOBAL(const DH_METHOD*, default_dh_method, &dh_tolvane_method);

}  // namespace

extern "C" const DH_METHOD* DH_builtin_method(void) { return &dh_tolvane_method; }

// Affects keys created afterwards; existing ones keep the method they were bound to.
extern "C" void DH_set_default_method(const DH_METHOD* meth) { *default_dh_method = meth; }

extern "C" const DH_METHOD* DH_get_default_method(void) { return *default_dh_method; }

// The old method's finish runs while that method and its engine are still in place, and the new
// init runs last. The key's flags are not reloaded from the new method.
extern "C" int DH_set_method(DH* dh, const DH_METHOD* meth) {
  if (dh->meth->finish != nullptr) frame::invoke_callback(dh->meth->finish, dh);
  ENGINE_finish(dh->engine);
  dh->engine = nullptr;
  dh->meth = meth;
  if (meth->init != nullptr) frame::invoke_callback(meth->init, dh);
  return 1;
}

extern "C" DH* DH_new(void) { return DH_new_method(nullptr); }

extern "C" DH* DH_new_method(ENGINE* engine) {
  auto* dh = static_cast<DH*>(CRYPTO_zalloc(sizeof(DH), source_path, __LINE__));
  if (dh == nullptr) {
    dh_raise(DH_F_DH_NEW_METHOD, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  dh->references = 1;
  dh->lock = CRYPTO_THREAD_lock_new();
  if (dh->lock == nullptr) {
    dh_raise(DH_F_DH_NEW_METHOD, ERR_R_MALLOC_FAILURE, source_path);
    // DH_free needs the lock for its count, so without one the record is freed directly.
    CRYPTO_free(dh, source_path, __LINE__);
    return nullptr;
  }
  // A default set to none means the built-in method.
  dh->meth = *default_dh_method != nullptr ? *default_dh_method : &dh_tolvane_method;
  dh->flags = dh->meth->flags;
  if (engine != nullptr) {
    // The reference gained here is given back by the ENGINE_finish in DH_free.
    if (!ENGINE_init(engine)) {
      dh_raise(DH_F_DH_NEW_METHOD, ERR_R_ENGINE_LIB, source_path);
      DH_free(dh);
      return nullptr;
    }
    dh->engine = engine;
  } else {
    dh->engine = ENGINE_get_default_DH();
  }
  if (dh->engine != nullptr) {
    dh->meth = ENGINE_get_DH(dh->engine);
    if (dh->meth == nullptr) {
      dh_raise(DH_F_DH_NEW_METHOD, ERR_R_ENGINE_LIB, source_path);
      // The method is null here, which is why DH_free tests it before looking for finish.
      DH_free(dh);
      return nullptr;
    }
  }
  // Read again because an engine may have replaced the method. This has to come before init, whose
  // own changes, such as the caching flag set by dh_init, would otherwise be lost.
  dh->flags = dh->meth->flags;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_DH, dh, &dh->ex_data)) {
    DH_free(dh);
    return nullptr;
  }
  if (dh->meth->init != nullptr && !frame::invoke_callback(dh->meth->init, dh)) {
    dh_raise(DH_F_DH_NEW_METHOD, ERR_R_INIT_FAIL, source_path);
    // DH_free calls finish even though init failed, so a method's finish must cope with a key that
    // was not fully set up.
    DH_free(dh);
    return nullptr;
  }
  return dh;
}

extern "C" void DH_free(DH* dh) {
  if (dh == nullptr) return;
  int count = 0;
  CRYPTO_atomic_add(&dh->references, -1, &count, dh->lock);
  if (count > 0) return;
  // Goes first because finish may still use the key's fields, and the method may belong to the
  // engine released next.
  if (dh->meth != nullptr && dh->meth->finish != nullptr)
    frame::invoke_callback(dh->meth->finish, dh);
  ENGINE_finish(dh->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DH, dh, &dh->ex_data);
  CRYPTO_THREAD_lock_free(dh->lock);
  BN_clear_free(dh->p);
  BN_clear_free(dh->g);
  BN_clear_free(dh->q);
  BN_clear_free(dh->j);
  CRYPTO_free(dh->seed, source_path, __LINE__);
  BN_clear_free(dh->counter);
  BN_clear_free(dh->pub_key);
  BN_clear_free(dh->priv_key);
  CRYPTO_free(dh, source_path, __LINE__);
}

extern "C" int DH_up_ref(DH* dh) {
  int count = 0;
  if (CRYPTO_atomic_add(&dh->references, 1, &count, dh->lock) <= 0) return 0;
  // The caller must already hold a reference, so a successful call leaves at least 2.
  return count > 1 ? 1 : 0;
}

extern "C" ENGINE* DH_get0_engine(DH* dh) { return dh->engine; }

extern "C" int DH_set_ex_data(DH* dh, int idx, void* arg) {
  return CRYPTO_set_ex_data(&dh->ex_data, idx, arg);
}

extern "C" void* DH_get_ex_data(DH* dh, int idx) { return CRYPTO_get_ex_data(&dh->ex_data, idx); }

extern "C" void DH_get0_pqg(const DH* dh, const BIGNUM** p, const BIGNUM** q, const BIGNUM** g) {
  if (p != nullptr) *p = dh->p;
  if (q != nullptr) *q = dh->q;
  if (g != nullptr) *g = dh->g;
}

// A null argument keeps the present value, but p and g must each be present afterwards. When the
// call fails, nothing has changed and the arguments still belong to the caller.
extern "C" int DH_set0_pqg(DH* dh, BIGNUM* p, BIGNUM* q, BIGNUM* g) {
  if ((p == nullptr && dh->p == nullptr) || (g == nullptr && dh->g == nullptr)) return 0;
  if (p != nullptr) {
    BN_free(dh->p);
    dh->p = p;
  }
  if (q != nullptr) {
    BN_free(dh->q);
    dh->q = q;
  }
  if (g != nullptr) {
    BN_free(dh->g);
    dh->g = g;
  }
  // The private length follows q: a 256-bit q sets 256.
  if (q != nullptr) dh->length = BN_num_bits(q);
  return 1;
}

extern "C" void DH_get0_key(const DH* dh, const BIGNUM** pub_key, const BIGNUM** priv_key) {
  if (pub_key != nullptr) *pub_key = dh->pub_key;
  if (priv_key != nullptr) *priv_key = dh->priv_key;
}

// Null leaves a value as it is. Replaced values are wiped, and the new ones are not checked
// against the parameters.
extern "C" int DH_set0_key(DH* dh, BIGNUM* pub_key, BIGNUM* priv_key) {
  if (pub_key != nullptr) {
    BN_clear_free(dh->pub_key);
    dh->pub_key = pub_key;
  }
  if (priv_key != nullptr) {
    BN_clear_free(dh->priv_key);
    dh->priv_key = priv_key;
  }
  return 1;
}

extern "C" const BIGNUM* DH_get0_p(const DH* dh) { return dh->p; }
extern "C" const BIGNUM* DH_get0_q(const DH* dh) { return dh->q; }
extern "C" const BIGNUM* DH_get0_g(const DH* dh) { return dh->g; }
extern "C" const BIGNUM* DH_get0_priv_key(const DH* dh) { return dh->priv_key; }
extern "C" const BIGNUM* DH_get0_pub_key(const DH* dh) { return dh->pub_key; }

extern "C" long DH_get_length(const DH* dh) { return dh->length; }

// Counted in bits. draw_private_value uses it only when there is no q, and 0 selects its default.
extern "C" int DH_set_length(DH* dh, long length) {
  dh->length = static_cast<int32_t>(length);
  return 1;
}

// Without a prime there is nothing to measure: the sizes are 0.
extern "C" int DH_bits(const DH* dh) { return dh->p != nullptr ? BN_num_bits(dh->p) : 0; }

// Rounds up to whole bytes: 1025 bits need 129.
extern "C" int DH_size(const DH* dh) { return (DH_bits(dh) + 7) / 8; }

extern "C" int DH_security_bits(const DH* dh) {
  // Stays -1 when neither q nor a length is known, so only the size of p counts.
  int subgroup = -1;
  if (dh->q != nullptr)
    subgroup = BN_num_bits(dh->q);
  else if (dh->length != 0)
    subgroup = dh->length;
  return BN_security_bits(DH_bits(dh), subgroup);
}

// Returns the matching bits themselves, not 0 or 1.
extern "C" int DH_test_flags(const DH* dh, int flags) { return dh->flags & flags; }
extern "C" void DH_set_flags(DH* dh, int flags) { dh->flags |= flags; }
extern "C" void DH_clear_flags(DH* dh, int flags) { dh->flags &= ~flags; }
