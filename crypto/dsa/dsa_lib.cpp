// The DSA key record: creation and release with reference counting, the
// binding to a method and an engine, accessors, sizes, flags and the
// conversion into a DH key.
#include "crypto/dsa/dsa_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

// Manages the life of a DSA record. A new record starts with one reference, takes its method from
// the engine if there is one and otherwise from the process default, and then runs the method's
// init. DSA_up_ref and DSA_free move the count under the record's lock, and the last release runs
// the method's finish before the numbers are wiped. The get0 functions lend pointers that stay
// owned by the record, while the set0 functions take ownership of what they are given.
constexpr const char source_path[] = "crypto/dsa/dsa_lib";

OPENER_GLOBAL(const DSA_METHOD*, default_dsa_method, &dsa_tolvane_method);

// DSA keys never carry the method's bit 0x400.
constexpr int method_flags_kept = ~0x400;

}  // namespace

extern "C" const DSA_METHOD* DSA_builtin_method(void) { return &dsa_tolvane_method; }

// Affects only records created afterwards, since each one stores its method when it is made.
extern "C" void DSA_set_default_method(const DSA_METHOD* meth) { *default_dsa_method = meth; }

extern "C" const DSA_METHOD* DSA_get_default_method(void) { return *default_dsa_method; }

extern "C" const DSA_METHOD* DSA_get_method(DSA* dsa) { return dsa->meth; }

extern "C" int DSA_set_method(DSA* dsa, const DSA_METHOD* meth) {
  // The old method's finish has to run while the record is still bound to it and its engine is
  // still held. meth must not be null, and the record's flags stay as they were.
  if (dsa->meth->finish != nullptr) frame::invoke_callback(dsa->meth->finish, dsa);
  ENGINE_finish(dsa->engine);
  dsa->engine = nullptr;
  dsa->meth = meth;
  if (meth->init != nullptr) frame::invoke_callback(meth->init, dsa);
  return 1;
}

extern "C" DSA* DSA_new(void) { return DSA_new_method(nullptr); }

extern "C" DSA* DSA_new_method(ENGINE* engine) {
  auto* dsa = static_cast<DSA*>(CRYPTO_zalloc(sizeof(DSA), source_path, __LINE__));
  if (dsa == nullptr) {
    dsa_raise(DSA_F_DSA_NEW_METHOD, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  dsa->references = 1;
  // DSA_free needs the lock for the count, so a failure here releases the bare memory directly;
  // later failures go through DSA_free.
  dsa->lock = CRYPTO_THREAD_lock_new();
  if (dsa->lock == nullptr) {
    dsa_raise(DSA_F_DSA_NEW_METHOD, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(dsa, source_path, __LINE__);
    return nullptr;
  }
  // A default set to none means the built-in method.
  dsa->meth = *default_dsa_method != nullptr ? *default_dsa_method : &dsa_tolvane_method;
  if (engine != nullptr) {
    if (!ENGINE_init(engine)) {
      dsa_raise(DSA_F_DSA_NEW_METHOD, ERR_R_ENGINE_LIB, source_path);
      DSA_free(dsa);
      return nullptr;
    }
    // Stored only after ENGINE_init has succeeded, so DSA_free does not finish an engine that was
    // never acquired.
    dsa->engine = engine;
  } else {
    dsa->engine = ENGINE_get_default_DSA();
  }
  // An engine, whether passed in or the default one, replaces the method chosen above. An engine
  // without a DSA method makes creation fail.
  if (dsa->engine != nullptr) {
    dsa->meth = ENGINE_get_DSA(dsa->engine);
    if (dsa->meth == nullptr) {
      dsa_raise(DSA_F_DSA_NEW_METHOD, ERR_R_ENGINE_LIB, source_path);
      DSA_free(dsa);
      return nullptr;
    }
  }
  // Taken from the final method, so this has to come after the engine has been settled.
  dsa->flags = dsa->meth->flags & method_flags_kept;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_DSA, dsa, &dsa->ex_data)) {
    DSA_free(dsa);
    return nullptr;
  }
  if (dsa->meth->init != nullptr && !frame::invoke_callback(dsa->meth->init, dsa)) {
    dsa_raise(DSA_F_DSA_NEW_METHOD, ERR_R_INIT_FAIL, source_path);
    DSA_free(dsa);
    return nullptr;
  }
  return dsa;
}

extern "C" void DSA_free(DSA* dsa) {
  if (dsa == nullptr) return;
  int count = 0;
  CRYPTO_atomic_add(&dsa->references, -1, &count, dsa->lock);
  // Other holders remain. The decision uses the count returned by the atomic step, because reading
  // the field again could race with another thread.
  if (count > 0) return;
  if (dsa->meth != nullptr && dsa->meth->finish != nullptr)
    frame::invoke_callback(dsa->meth->finish, dsa);
  ENGINE_finish(dsa->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DSA, dsa, &dsa->ex_data);
  CRYPTO_THREAD_lock_free(dsa->lock);
  BN_clear_free(dsa->p);
  BN_clear_free(dsa->q);
  BN_clear_free(dsa->g);
  BN_clear_free(dsa->pub_key);
  BN_clear_free(dsa->priv_key);
  CRYPTO_free(dsa, source_path, __LINE__);
}

extern "C" int DSA_up_ref(DSA* dsa) {
  int count = 0;
  if (CRYPTO_atomic_add(&dsa->references, 1, &count, dsa->lock) <= 0) return 0;
  // The caller must already hold a reference, so a valid result is at least 2.
  return count > 1 ? 1 : 0;
}

extern "C" ENGINE* DSA_get0_engine(DSA* dsa) { return dsa->engine; }

extern "C" int DSA_set_ex_data(DSA* dsa, int idx, void* arg) {
  return CRYPTO_set_ex_data(&dsa->ex_data, idx, arg);
}

extern "C" void* DSA_get_ex_data(DSA* dsa, int idx) {
  return CRYPTO_get_ex_data(&dsa->ex_data, idx);
}

extern "C" void DSA_get0_pqg(const DSA* dsa, const BIGNUM** p, const BIGNUM** q,
                             const BIGNUM** g) {
  if (p != nullptr) *p = dsa->p;
  if (q != nullptr) *q = dsa->q;
  if (g != nullptr) *g = dsa->g;
}

// A null argument keeps the present number, but p, q and g must all exist afterwards. That is
// checked before any change, so on 0 the caller still owns everything it passed.
extern "C" int DSA_set0_pqg(DSA* dsa, BIGNUM* p, BIGNUM* q, BIGNUM* g) {
  if ((p == nullptr && dsa->p == nullptr) || (q == nullptr && dsa->q == nullptr) ||
      (g == nullptr && dsa->g == nullptr))
    return 0;
  if (p != nullptr) {
    BN_free(dsa->p);
    dsa->p = p;
  }
  if (q != nullptr) {
    BN_free(dsa->q);
    dsa->q = q;
  }
  if (g != nullptr) {
    BN_free(dsa->g);
    dsa->g = g;
  }
  return 1;
}

extern "C" void DSA_get0_key(const DSA* dsa, const BIGNUM** pub_key, const BIGNUM** priv_key) {
  if (pub_key != nullptr) *pub_key = dsa->pub_key;
  if (priv_key != nullptr) *priv_key = dsa->priv_key;
}

// The private value being replaced is a secret: it is wiped, not just freed.
extern "C" int DSA_set0_key(DSA* dsa, BIGNUM* pub_key, BIGNUM* priv_key) {
  // A private value can be set alone only if the record already has a public one.
  if (pub_key == nullptr && dsa->pub_key == nullptr) return 0;
  if (pub_key != nullptr) {
    BN_free(dsa->pub_key);
    dsa->pub_key = pub_key;
  }
  if (priv_key != nullptr) {
    BN_clear_free(dsa->priv_key);
    dsa->priv_key = priv_key;
  }
  return 1;
}

extern "C" const BIGNUM* DSA_get0_p(const DSA* dsa) { return dsa->p; }
extern "C" const BIGNUM* DSA_get0_q(const DSA* dsa) { return dsa->q; }
extern "C" const BIGNUM* DSA_get0_g(const DSA* dsa) { return dsa->g; }
extern "C" const BIGNUM* DSA_get0_pub_key(const DSA* dsa) { return dsa->pub_key; }
extern "C" const BIGNUM* DSA_get0_priv_key(const DSA* dsa) { return dsa->priv_key; }

// Without a prime there is nothing to measure: the size is 0.
extern "C" int DSA_bits(const DSA* dsa) { return dsa->p != nullptr ? BN_num_bits(dsa->p) : 0; }

// The strength depends on both lengths, so the result is -1 unless p and q are both present.
extern "C" int DSA_security_bits(const DSA* dsa) {
  if (dsa->p == nullptr || dsa->q == nullptr) return -1;
  return BN_security_bits(BN_num_bits(dsa->p), BN_num_bits(dsa->q));
}

// Gives the matching bits, not 0 or 1: flags 6 tested with 2 returns 2.
extern "C" int DSA_test_flags(const DSA* dsa, int flags) { return dsa->flags & flags; }
extern "C" void DSA_set_flags(DSA* dsa, int flags) { dsa->flags |= flags; }
extern "C" void DSA_clear_flags(DSA* dsa, int flags) { dsa->flags &= ~flags; }

// Copies parameters and key values into a new DH key owned by the caller. An empty DSA record
// gives an empty DH key, but a partial set of p, q and g is refused.
extern "C" DH* DSA_dup_DH(const DSA* dsa) {
  if (dsa == nullptr) return nullptr;
  DH* dh = DH_new();
  if (dh == nullptr) return nullptr;
  BIGNUM* p = nullptr;
  BIGNUM* q = nullptr;
  BIGNUM* g = nullptr;
  BIGNUM* pub = nullptr;
  BIGNUM* priv = nullptr;
  const bool any_parameter = dsa->p != nullptr || dsa->q != nullptr || dsa->g != nullptr;
  const bool all_parameters = dsa->p != nullptr && dsa->q != nullptr && dsa->g != nullptr;
  if (any_parameter) {
    if (!all_parameters) goto fail;
    p = BN_dup(dsa->p);
    q = BN_dup(dsa->q);
    g = BN_dup(dsa->g);
    if (p == nullptr || q == nullptr || g == nullptr || !DH_set0_pqg(dh, p, q, g)) goto fail;
    // The DH key owns these now; clearing them keeps the fail path from freeing them a second
    // time.
    p = q = g = nullptr;
  }
  if (dsa->pub_key != nullptr) {
    pub = BN_dup(dsa->pub_key);
    if (pub == nullptr) goto fail;
    if (dsa->priv_key != nullptr && (priv = BN_dup(dsa->priv_key)) == nullptr) goto fail;
    if (!DH_set0_key(dh, pub, priv)) goto fail;
  } else if (dsa->priv_key != nullptr) {
    // A private value without its public one is not carried over; the conversion fails instead.
    goto fail;
  }
  return dh;
fail:
  BN_free(p);
  BN_free(q);
  BN_free(g);
  BN_free(pub);
  // The copied private value is a secret, so it is wiped here, unlike the others.
  BN_clear_free(priv);
  DH_free(dh);
  return nullptr;
}
