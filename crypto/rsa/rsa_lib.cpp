// The RSA key record: creation, references, methods, accessors and flags.
#include <cstring>

#include "crypto/rsa/rsa_engine.h"
#include "crypto/rsa/rsa_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

// Manages the life of an RSA key record and gives access to its fields. RSA_new_method picks the
// method from an engine or from the default, and RSA_free undoes its work once the last reference
// is gone. The set0 functions hand numbers over to the key, while the get0 functions lend out
// pointers that stay the key's property. The key's own flags start as a copy of the method's and
// change separately afterwards.
constexpr const char* source_path = "crypto/rsa/rsa_lib";

// Null means the built-in record.
OPENER_GLOBAL(const RSA_METHOD*, default_rsa_method, nullptr);

// Bits that describe the method rather than a key are not copied into the key.
int key_flags_of(const RSA_METHOD* meth) { return meth->flags & ~RSA_FLAG_METHOD_ONLY; }

// Null keeps the present value. Otherwise the key takes ownership, and value must not be the
// number already held, because that one is freed first.
void replace_public(BIGNUM*& field, BIGNUM* value) {
  if (value == nullptr) return;
  BN_free(field);
  field = value;
}

// As replace_public, but the old number is wiped and the new one marked for constant-time
// arithmetic.
void replace_secret(BIGNUM*& field, BIGNUM* value) {
  if (value == nullptr) return;
  BN_clear_free(field);
  field = value;
  BN_set_flags(field, BN_FLG_CONSTTIME);
}

}  // namespace

extern "C" {

// Null brings back the built-in method. Existing keys keep the method they have.
void RSA_set_default_method(const RSA_METHOD* meth) { *default_rsa_method = meth; }

const RSA_METHOD* RSA_get_default_method(void) {
  const RSA_METHOD* meth = *default_rsa_method;
  return meth != nullptr ? meth : RSA_builtin_method();
}

const RSA_METHOD* RSA_null_method(void) { return nullptr; }

RSA* RSA_new(void) { return RSA_new_method(nullptr); }

RSA* RSA_new_method(ENGINE* engine) {
  auto* ret = static_cast<RSA*>(CRYPTO_zalloc(sizeof(RSA), source_path, __LINE__));
  if (ret == nullptr) {
    rsa_raise(RSA_F_RSA_NEW_METHOD, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->references = 1;
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    rsa_raise(RSA_F_RSA_NEW_METHOD, ERR_R_MALLOC_FAILURE, source_path);
    // A plain free, because RSA_free needs the lock to count references.
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  // Set before the engine is tried, so that RSA_free finds a method on the failure path.
  ret->meth = RSA_get_default_method();
  ret->flags = key_flags_of(ret->meth);
  if (engine != nullptr) {
    if (!ENGINE_init(engine)) {
      rsa_raise(RSA_F_RSA_NEW_METHOD, ERR_R_ENGINE_LIB, source_path);
      RSA_free(ret);
      return nullptr;
    }
    // Stored only after ENGINE_init took a functional reference; RSA_free gives back the reference
    // of whatever engine is stored.
    ret->engine = engine;
  } else {
    // May be null, in which case the default method chosen above stays.
    ret->engine = ENGINE_get_default_RSA();
  }
  if (ret->engine != nullptr) {
    ret->meth = ENGINE_get_RSA(ret->engine);
    if (ret->meth == nullptr) {
      rsa_raise(RSA_F_RSA_NEW_METHOD, ERR_R_ENGINE_LIB, source_path);
      RSA_free(ret);
      return nullptr;
    }
  }
  // Read again because an engine may have replaced the method.
  ret->flags = key_flags_of(ret->meth);
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_RSA, ret, &ret->ex_data)) {
    RSA_free(ret);
    return nullptr;
  }
  if (ret->meth->init != nullptr && !frame::invoke_callback(ret->meth->init, ret)) {
    rsa_raise(RSA_F_RSA_NEW_METHOD, ERR_R_INIT_FAIL, source_path);
    // RSA_free calls finish here too, so a method's finish must cope with a key whose init failed.
    RSA_free(ret);
    return nullptr;
  }
  return ret;
}

void RSA_free(RSA* r) {
  if (r == nullptr) return;
  int count = 0;
  CRYPTO_atomic_add(&r->references, -1, &count, r->lock);
  if (count > 0) return;
  // Runs while the fields are still alive, as the method may need them. The null test covers an
  // engine that had no RSA method.
  if (r->meth != nullptr && r->meth->finish != nullptr) frame::invoke_callback(r->meth->finish, r);
  ENGINE_finish(r->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_RSA, r, &r->ex_data);
  CRYPTO_THREAD_lock_free(r->lock);
  BN_free(r->n);
  BN_free(r->e);
  // Private numbers are wiped on release; n and e above are public and simply freed.
  BN_clear_free(r->d);
  BN_clear_free(r->p);
  BN_clear_free(r->q);
  BN_clear_free(r->dmp1);
  BN_clear_free(r->dmq1);
  BN_clear_free(r->iqmp);
  TOLVANE_sk_pop_free(r->prime_infos, [](void* info) {
    rsa_multip_info_free(static_cast<RSA_PRIME_INFO*>(info));
  });
  RSA_PSS_PARAMS_free(r->pss);
  BN_BLINDING_free(r->blinding);
  BN_BLINDING_free(r->mt_blinding);
  CRYPTO_free(r->spare_block, source_path, __LINE__);
  CRYPTO_free(r, source_path, __LINE__);
}

int RSA_up_ref(RSA* r) {
  int count = 0;
  if (CRYPTO_atomic_add(&r->references, 1, &count, r->lock) <= 0) return 0;
  // The caller must already hold a reference, so a correct count is at least 2 after the
  // increment.
  return count > 1 ? 1 : 0;
}

const RSA_METHOD* RSA_get_method(const RSA* rsa) { return rsa->meth; }

int RSA_set_method(RSA* rsa, const RSA_METHOD* meth) {
  // The old method cleans up before it is replaced, and its engine is released only after that,
  // since the engine may supply the method.
  if (rsa->meth->finish != nullptr) frame::invoke_callback(rsa->meth->finish, rsa);
  ENGINE_finish(rsa->engine);
  rsa->engine = nullptr;
  rsa->meth = meth;
  if (meth->init != nullptr) frame::invoke_callback(meth->init, rsa);
  return 1;
}

ENGINE* RSA_get0_engine(const RSA* r) { return r->engine; }

int RSA_set_ex_data(RSA* r, int idx, void* arg) { return CRYPTO_set_ex_data(&r->ex_data, idx, arg); }

void* RSA_get_ex_data(const RSA* r, int idx) { return CRYPTO_get_ex_data(&r->ex_data, idx); }

// Null output pointers are skipped. The numbers remain the key's and become invalid when it
// replaces or frees them.
void RSA_get0_key(const RSA* r, const BIGNUM** n, const BIGNUM** e, const BIGNUM** d) {
  if (n != nullptr) *n = r->n;
  if (e != nullptr) *e = r->e;
  if (d != nullptr) *d = r->d;
}

void RSA_get0_factors(const RSA* r, const BIGNUM** p, const BIGNUM** q) {
  if (p != nullptr) *p = r->p;
  if (q != nullptr) *q = r->q;
}

void RSA_get0_crt_params(const RSA* r, const BIGNUM** dmp1, const BIGNUM** dmq1,
                         const BIGNUM** iqmp) {
  if (dmp1 != nullptr) *dmp1 = r->dmp1;
  if (dmq1 != nullptr) *dmq1 = r->dmq1;
  if (iqmp != nullptr) *iqmp = r->iqmp;
}

const BIGNUM* RSA_get0_n(const RSA* r) { return r->n; }
const BIGNUM* RSA_get0_e(const RSA* r) { return r->e; }
const BIGNUM* RSA_get0_d(const RSA* r) { return r->d; }
const BIGNUM* RSA_get0_p(const RSA* r) { return r->p; }
const BIGNUM* RSA_get0_q(const RSA* r) { return r->q; }
const BIGNUM* RSA_get0_dmp1(const RSA* r) { return r->dmp1; }
const BIGNUM* RSA_get0_dmq1(const RSA* r) { return r->dmq1; }
const BIGNUM* RSA_get0_iqmp(const RSA* r) { return r->iqmp; }
const RSA_PSS_PARAMS* RSA_get0_pss_params(const RSA* r) { return r->pss; }

int RSA_set0_key(RSA* r, BIGNUM* n, BIGNUM* e, BIGNUM* d) {
  // n and e must be present afterwards, while d may stay missing. Testing both before replacing
  // either means that a refusal leaves the key unchanged and the arguments with the caller.
  if ((r->n == nullptr && n == nullptr) || (r->e == nullptr && e == nullptr)) return 0;
  replace_public(r->n, n);
  replace_public(r->e, e);
  replace_secret(r->d, d);
  return 1;
}

int RSA_set0_factors(RSA* r, BIGNUM* p, BIGNUM* q) {
  // Null is allowed for a factor the key already has, which is then kept.
  if ((r->p == nullptr && p == nullptr) || (r->q == nullptr && q == nullptr)) return 0;
  replace_secret(r->p, p);
  replace_secret(r->q, q);
  return 1;
}

int RSA_set0_crt_params(RSA* r, BIGNUM* dmp1, BIGNUM* dmq1, BIGNUM* iqmp) {
  // The three are tested together, so a refused call does not leave a mix of old and new values.
  if ((r->dmp1 == nullptr && dmp1 == nullptr) || (r->dmq1 == nullptr && dmq1 == nullptr) ||
      (r->iqmp == nullptr && iqmp == nullptr))
    return 0;
  replace_secret(r->dmp1, dmp1);
  replace_secret(r->dmq1, dmq1);
  replace_secret(r->iqmp, iqmp);
  return 1;
}

int RSA_get_multi_prime_extra_count(const RSA* r) { return rsa_extra_prime_count(r); }

// primes needs room for as many entries as RSA_get_multi_prime_extra_count reports; p and q are
// not among them. Returns 0 for a key without extra primes.
int RSA_get0_multi_prime_factors(const RSA* r, const BIGNUM* primes[]) {
  int extra = rsa_extra_prime_count(r);
  if (extra == 0) return 0;
  for (int i = 0; i < extra; ++i) primes[i] = rsa_prime_info(r, i)->r;
  return 1;
}

int RSA_get0_multi_prime_crt_params(const RSA* r, const BIGNUM* exps[], const BIGNUM* coeffs[]) {
  int extra = rsa_extra_prime_count(r);
  if (extra == 0) return 0;
  for (int i = 0; i < extra; ++i) {
    const RSA_PRIME_INFO* pinfo = rsa_prime_info(r, i);
    // Either array may be null when just the other is wanted.
    if (exps != nullptr) exps[i] = pinfo->d;
    if (coeffs != nullptr) coeffs[i] = pinfo->t;
  }
  return 1;
}

int RSA_bits(const RSA* rsa) { return BN_num_bits(rsa->n); }

// Rounds up to whole bytes: a 1025-bit modulus takes 129.
int RSA_size(const RSA* rsa) { return (BN_num_bits(rsa->n) + 7) / 8; }

int RSA_security_bits(const RSA* rsa) {
  int bits = BN_num_bits(rsa->n);
  if (rsa->version == RSA_ASN1_VERSION_MULTI) {
    int extra = rsa_extra_prime_count(rsa);
    // A multi-prime key without extra primes, or with too many for its size, is rated 0, because
    // the modulus length alone would overstate its strength.
    if (extra == 0 || extra + 2 > rsa_multip_cap(bits)) return 0;
  }
  return BN_security_bits(bits, -1);
}

// Reads the flags of the method, not those of the key, which RSA_test_flags reads.
int RSA_flags(const RSA* r) { return r != nullptr ? r->meth->flags : 0; }
// Returns the matching bits themselves, so compare with 0 and not with 1.
int RSA_test_flags(const RSA* r, int flags) { return r->flags & flags; }
void RSA_set_flags(RSA* r, int flags) { r->flags |= flags; }
void RSA_clear_flags(RSA* r, int flags) { r->flags &= ~flags; }
int RSA_get_version(RSA* r) { return r->version; }

}  // extern "C"
