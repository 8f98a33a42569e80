// DH parameter generation: a safe prime whose residue makes the chosen
// generator suitable, through the method's slot or the built-in search.
#include "crypto/dh/dh_local.h"
#include "frame/callback.h"

namespace {

// Creates the prime and generator of a DH key. DH_generate_parameters_ex prefers the method's own
// generator and otherwise runs dh_builtin_genparams, which stores p and g in the caller's key.
// DH_generate_parameters wraps this for callers with an old-style callback and returns a new key
// that they must free, or null.
constexpr const char source_path[] = "crypto/dh/dh_gen";

struct congruence {
  BN_ULONG add;
  BN_ULONG rem;
};

// Residues for p = rem mod add. For 2, p = 11 mod 24 gives p = 3 mod 8; for 5, p = 23 mod 60 gives
// p = 3 mod 5. Either makes the generator a non-residue.
congruence generator_congruence(int generator) {
  if (generator == DH_GENERATOR_2) return {24, 11};
  if (generator == DH_GENERATOR_5) return {60, 23};
  return {12, 11};
}

int dh_builtin_genparams(DH* dh, int prime_len, int generator, BN_GENCB* cb) {
  int ok = 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) goto done;
  BN_CTX_start(ctx);
  {
    BIGNUM* add = BN_CTX_get(ctx);
    BIGNUM* rem = BN_CTX_get(ctx);
    if (rem == nullptr) goto done;
    if (dh->p == nullptr && (dh->p = BN_new()) == nullptr) goto done;
    if (dh->g == nullptr && (dh->g = BN_new()) == nullptr) goto done;
    if (generator <= 1) {
      dh_raise(DH_F_DH_BUILTIN_GENPARAMS, DH_R_BAD_GENERATOR, source_path);
      goto done;
    }
    const congruence c = generator_congruence(generator);
    if (!BN_set_word(add, c.add) || !BN_set_word(rem, c.rem)) goto done;
    // The argument 1 asks for a safe prime, so (p - 1) / 2 is prime too.
    if (!BN_generate_prime_ex(dh->p, prime_len, 1, add, rem, cb)) goto done;
    if (!BN_GENCB_call(cb, 3, 0)) goto done;
    if (!BN_set_word(dh->g, static_cast<BN_ULONG>(generator))) goto done;
    ok = 1;
  }
done:
  if (!ok) dh_raise(DH_F_DH_BUILTIN_GENPARAMS, ERR_R_BN_LIB, source_path);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

}  // namespace

extern "C" int DH_generate_parameters_ex(DH* dh, int prime_len, int generator, BN_GENCB* cb) {
  if (dh->meth->generate_params != nullptr)
    return frame::invoke_callback(dh->meth->generate_params, dh, prime_len, generator, cb);
  return dh_builtin_genparams(dh, prime_len, generator, cb);
}

extern "C" DH* DH_generate_parameters(int prime_len, int generator,
                                      void (*callback)(int, int, void*), void* cb_arg) {
  DH* dh = DH_new();
  BN_GENCB* cb = BN_GENCB_new();
  if (dh != nullptr && cb != nullptr) {
    BN_GENCB_set_old(cb, callback, cb_arg);
    if (DH_generate_parameters_ex(dh, prime_len, generator, cb)) {
      BN_GENCB_free(cb);
      return dh;
    }
  }
  BN_GENCB_free(cb);
  DH_free(dh);
  return nullptr;
}
