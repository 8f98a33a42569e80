// Key generation with two to five primes, through the method's slots or the
// built-in generator, and the older form with a word-sized exponent.
#include <utility>

#include "crypto/bn/bn_local.h"
#include "crypto/rsa/rsa_bn_view.h"
#include "crypto/rsa/rsa_local.h"
#include "frame/callback.h"

namespace {

// Generates RSA keys by drawing primes until their product has the wanted size, then deriving d
// and the CRT values from them. The public functions prefer a generator supplied by the key's
// method and otherwise end in rsa_builtin_keygen, which checks the sizes, allocates the missing
// fields and runs generate_primes followed by derive_private_values. That order matters, since the
// second step reads the finished primes and the partial products stored by the first. Limits on
// draws and restarts make sure that the search ends.
constexpr const char* source_path = "crypto/rsa/rsa_gen";
constexpr int min_modulus_bits = 512;
// Four products of the wrong size are put up with for one prime; the fifth discards the earlier
// primes as well.
constexpr int retries_before_restart = 4;
// An exponent that has no inverse modulo any p - 1 (an even one, say)
// would keep the generator drawing for ever.
constexpr int max_draws_per_prime = 100;
constexpr int max_restarts = 100;

void free_info(void* info) { rsa_multip_info_free(static_cast<RSA_PRIME_INFO*>(info)); }

// Index 0 is p, 1 is q, and 2 onwards are the entries of prime_infos, so index 2 is entry 0.
BIGNUM* prime_at(RSA* rsa, int i) {
  if (i == 0) return rsa->p;
  if (i == 1) return rsa->q;
  return rsa_prime_info(rsa, i - 2)->r;
}

// A number already in the key is reused, so other holders of the pointer see the new value.
bool make_missing(BIGNUM*& field, bool secret) {
  if (field == nullptr) field = secret ? BN_secure_new() : BN_new();
  return field != nullptr;
}

bool install_prime_infos(RSA* rsa, int primes) {
  // Reserved before the old list is dropped, so that a failure here leaves the key unchanged.
  TOLVANE_STACK* infos = TOLVANE_sk_new_reserve(nullptr, primes - 2);
  if (infos == nullptr) return false;
  TOLVANE_sk_pop_free(rsa->prime_infos, free_info);
  // The key owns the new list before it is filled; a half-filled one is released along with the
  // key.
  rsa->prime_infos = infos;
  rsa->version = RSA_ASN1_VERSION_MULTI;
  for (int i = 0; i < primes - 2; ++i) {
    RSA_PRIME_INFO* pinfo = rsa_multip_info_new();
    if (pinfo == nullptr) return false;
    if (TOLVANE_sk_push(infos, pinfo) == 0) {
      rsa_multip_info_free(pinfo);
      return false;
    }
  }
  return true;
}

// exhausted is kept apart from failed so that it can be reported as a bad exponent rather than a
// bignum error.
enum class outcome { ok, failed, exhausted };

// Steps through the primes as the generator's algorithm lays out; returns
// with n the product of all primes.
outcome generate_primes(RSA* rsa, int primes, const int* prime_bits, BN_CTX* ctx,
                        BN_GENCB* cb, BIGNUM* r1, BIGNUM* r2) {
  int rejections = 0;
  int restarts = 0;
  int bitse = 0;
  for (int i = 0; i < primes; ++i) {
    BIGNUM* prime = prime_at(rsa, i);
    BN_set_flags(prime, BN_FLG_CONSTTIME);
    int adj = 0;
    int retries = 0;
    int draws = 0;
    for (;;) {
      if (++draws > max_draws_per_prime) return outcome::exhausted;
      if (!BN_generate_prime_ex(prime, prime_bits[i] + adj, 0, nullptr, nullptr, cb))
        return outcome::failed;
      bool repeated = false;
      // A repeated prime would leave the factors without the inverses that the CRT coefficients
      // need.
      for (int j = 0; j < i && !repeated; ++j) repeated = BN_cmp(prime, prime_at(rsa, j)) == 0;
      if (repeated) continue;
      if (!BN_sub(r2, prime, BN_value_one())) return outcome::failed;
      ERR_set_mark();
      BN_set_flags(r2, BN_FLG_CONSTTIME);
      int noinv = 0;
      // e needs an inverse modulo prime - 1, or no d exists: e = 3 rejects the prime 7, since 3
      // divides 6. The inverse itself is not used, and r1 is overwritten below.
      BIGNUM* inverse = bn_mod_inverse_flagged(r1, rsa->e, r2, ctx, &noinv);
      if (inverse == nullptr) {
        if (!noinv) return outcome::failed;
        // Having no inverse is an expected rejection, so its error is removed from the queue. On a
        // real failure above, the errors stay for the caller.
        ERR_pop_to_mark();
        if (!BN_GENCB_call(cb, 2, rejections++)) return outcome::failed;
        continue;
      }
      ERR_pop_to_mark();
      bitse += prime_bits[i];
      if (i == 0) break;
      if (!(i == 1 ? BN_mul(r1, rsa->p, rsa->q, ctx) : BN_mul(r1, rsa->n, prime, ctx)))
        return outcome::failed;
      BIGNUM* top = r2;
      // Keeps the top four bits of the product. For two 1024-bit primes bitse is 2048 and the
      // shift 2044; a result of 0x7 means that the product is only 2047 bits long, and 0x8 is
      // refused as too close to that edge.
      if (!BN_rshift(top, r1, bitse - 4)) return outcome::failed;
      BN_ULONG nibble = BN_get_word(top);
      if (nibble >= 0x9 && nibble <= 0xF) break;
      // Takes back the bits of the rejected prime, as the next draw adds them again.
      bitse -= prime_bits[i];
      if (!BN_GENCB_call(cb, 2, rejections++)) return outcome::failed;
      if (primes > 4) {
        // With five primes the size of the next draw is moved by one bit towards the target
        // instead of restarting; the draw limit bounds these attempts.
        adj = nibble < 0x9 ? adj + 1 : adj - 1;
        ++retries;
        continue;
      }
      if (retries == retries_before_restart) {
        if (++restarts > max_restarts) return outcome::failed;
        // The earlier primes cannot be completed: start again from p.
        i = -1;
        // The loop's increment turns i = -1 into 0, so p is drawn anew with an empty bit count.
        bitse = 0;
        goto next_prime;
      }
      ++retries;
    }
    if (i >= 2) {
      RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i - 2);
      // n still holds the product of the primes before this one, which is what pp must be. Copying
      // after n is updated below would include the prime itself.
      if (BN_copy(pinfo->pp, rsa->n) == nullptr) return outcome::failed;
    }
    if (i == 0) {
      if (!BN_GENCB_call(cb, 3, 0)) return outcome::failed;
      continue;
    }
    if (BN_copy(rsa->n, r1) == nullptr || !BN_GENCB_call(cb, 3, i)) return outcome::failed;
  next_prime:;
  }
  return outcome::ok;
}

bool derive_private_values(RSA* rsa, int primes, BN_CTX* ctx, BIGNUM* r0, BIGNUM* r1, BIGNUM* r2) {
  // Keeps p the larger of the two. Only pointers change places, so n and the stored products stay
  // valid.
  if (BN_cmp(rsa->p, rsa->q) < 0) std::swap(rsa->p, rsa->q);
  if (!BN_sub(r1, rsa->p, BN_value_one()) || !BN_sub(r2, rsa->q, BN_value_one()) ||
      !BN_mul(r0, r1, r2, ctx))
    return false;
  for (int i = 0; i < primes - 2; ++i) {
    RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    // d of the entry holds r - 1 for now; it is the modulus when the real exponent is computed
    // below.
    if (!BN_sub(pinfo->d, pinfo->r, BN_value_one()) || !BN_mul(r0, r0, pinfo->d, ctx)) return false;
  }
  {
    // The view marks the number as constant-time for this call, as phi would reveal the private
    // key.
    rsa_consttime_view phi(r0);
    if (BN_mod_inverse(rsa->d, rsa->e, phi.get(), ctx) == nullptr) return false;
  }
  {
    rsa_consttime_view d(rsa->d);
    // r1 and r2 still hold p - 1 and q - 1 from the start of the function.
    if (!BN_div(nullptr, rsa->dmp1, d.get(), r1, ctx) ||
        !BN_div(nullptr, rsa->dmq1, d.get(), r2, ctx))
      return false;
    for (int i = 0; i < primes - 2; ++i) {
      RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
      if (!BN_div(nullptr, pinfo->d, d.get(), pinfo->d, ctx)) return false;
    }
  }
  {
    rsa_consttime_view p(rsa->p);
    if (BN_mod_inverse(rsa->iqmp, rsa->q, p.get(), ctx) == nullptr) return false;
  }
  for (int i = 0; i < primes - 2; ++i) {
    RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    rsa_consttime_view r(pinfo->r);
    // The coefficient t is the inverse of the product of the earlier primes modulo this one.
    if (BN_mod_inverse(pinfo->t, pinfo->pp, r.get(), ctx) == nullptr) return false;
  }
  BN_set_flags(rsa->d, BN_FLG_CONSTTIME);
  BN_set_flags(rsa->dmp1, BN_FLG_CONSTTIME);
  BN_set_flags(rsa->dmq1, BN_FLG_CONSTTIME);
  BN_set_flags(rsa->iqmp, BN_FLG_CONSTTIME);
  return true;
}

int rsa_builtin_keygen(RSA* rsa, int bits, int primes, const BIGNUM* e_value, BN_GENCB* cb) {
  constexpr int func = RSA_F_RSA_BUILTIN_KEYGEN;
  if (bits < min_modulus_bits) {
    rsa_raise(func, RSA_R_KEY_SIZE_TOO_SMALL, source_path);
    return 0;
  }
  if (primes < 2 || primes > rsa_multip_cap(bits)) {
    rsa_raise(func, RSA_R_KEY_PRIME_NUM_INVALID, source_path);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    rsa_raise(func, ERR_R_BN_LIB, source_path);
    return 0;
  }
  BN_CTX_start(ctx);
  BIGNUM* r0 = BN_CTX_get(ctx);
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* r2 = BN_CTX_get(ctx);
  int prime_bits[RSA_MAX_PRIME_NUM];
  // The first primes take the remainder: 2048 bits over three primes gives 683, 683 and 682.
  for (int i = 0; i < primes; ++i) prime_bits[i] = bits / primes + (i < bits % primes ? 1 : 0);
  outcome result = outcome::failed;
  if (r2 != nullptr && make_missing(rsa->n, false) && make_missing(rsa->e, false) &&
      make_missing(rsa->d, true) && make_missing(rsa->p, true) && make_missing(rsa->q, true) &&
      make_missing(rsa->dmp1, true) && make_missing(rsa->dmq1, true) &&
      make_missing(rsa->iqmp, true) && (primes == 2 || install_prime_infos(rsa, primes)) &&
      BN_copy(rsa->e, e_value) != nullptr) {
    result = generate_primes(rsa, primes, prime_bits, ctx, cb, r1, r2);
    if (result == outcome::ok && !derive_private_values(rsa, primes, ctx, r0, r1, r2))
      result = outcome::failed;
  }
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  if (result == outcome::exhausted) rsa_raise(func, RSA_R_BAD_E_VALUE, source_path);
  if (result == outcome::failed) rsa_raise(func, ERR_R_BN_LIB, source_path);
  return result == outcome::ok ? 1 : 0;
}

}  // namespace

extern "C" {

// Slots come first, and a method with just the two-prime slot refuses other counts rather than
// falling back to the built-in generator.
int RSA_generate_multi_prime_key(RSA* rsa, int bits, int primes, BIGNUM* e, BN_GENCB* cb) {
  if (rsa->meth->multi_prime_keygen != nullptr)
    return frame::invoke_callback(rsa->meth->multi_prime_keygen, rsa, bits, primes, e, cb);
  if (rsa->meth->keygen != nullptr) {
    if (primes != 2) return 0;
    return frame::invoke_callback(rsa->meth->keygen, rsa, bits, e, cb);
  }
  return rsa_builtin_keygen(rsa, bits, primes, e, cb);
}

// The two-prime slot wins here, even if the method has a multi-prime one as well.
int RSA_generate_key_ex(RSA* rsa, int bits, BIGNUM* e, BN_GENCB* cb) {
  if (rsa->meth->keygen != nullptr) return frame::invoke_callback(rsa->meth->keygen, rsa, bits, e, cb);
  return RSA_generate_multi_prime_key(rsa, bits, 2, e, cb);
}

// The caller owns the returned key; null means failure. The exponent and the callback wrapper are
// temporary.
RSA* RSA_generate_key(int bits, unsigned long e_value, void (*callback)(int, int, void*),
                      void* cb_arg) {
  BN_GENCB* cb = BN_GENCB_new();
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  bool ok = cb != nullptr && rsa != nullptr && e != nullptr;
  for (int i = 0; ok && i < 32; ++i) {
    if ((e_value >> i) & 1) ok = BN_set_bit(e, i) != 0;
  }
  if (ok) {
    BN_GENCB_set_old(cb, callback, cb_arg);
    ok = RSA_generate_key_ex(rsa, bits, e, cb) != 0;
  }
  BN_free(e);
  BN_GENCB_free(cb);
  if (ok) return rsa;
  RSA_free(rsa);
  return nullptr;
}

}  // extern "C"
