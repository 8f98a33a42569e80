// ANSI X9.31 key derivation and generation.
#include "crypto/rsa/rsa_local.h"

namespace {

// n, d and the CRT values from p, q and e; d is the inverse of e modulo
// lcm(p - 1, q - 1).
bool complete_key(RSA* rsa, const BIGNUM* e, BN_CTX* ctx, BIGNUM* r0, BIGNUM* r1, BIGNUM* r2,
                  BIGNUM* r3) {
  // A key that already holds one of these values is refused before anything is assigned, so no
  // existing number is overwritten. A failure further down leaves what was made so far in rsa, so
  // a second try on the same key stops here.
  if (rsa->n != nullptr || rsa->d != nullptr || rsa->dmp1 != nullptr || rsa->dmq1 != nullptr ||
      rsa->iqmp != nullptr)
    return false;
  // Leaves p - 1 in r1, q - 1 in r2 and their lcm in r0, as the product divided by the gcd. With p
  // = 7 and q = 11 that is 6, 10 and 60 / 2 = 30.
  if ((rsa->n = BN_new()) == nullptr || !BN_mul(rsa->n, rsa->p, rsa->q, ctx) ||
      !BN_sub(r1, rsa->p, BN_value_one()) || !BN_sub(r2, rsa->q, BN_value_one()) ||
      !BN_mul(r0, r1, r2, ctx) || !BN_gcd(r3, r1, r2, ctx) || !BN_div(r0, nullptr, r0, r3, ctx))
    return false;
  BN_CTX* ctx2 = BN_CTX_new();
  if (ctx2 == nullptr) return false;
  // r1 and r2 must still hold p - 1 and q - 1 here. Continuing the example with e = 7: d = 13 (91
  // = 3 * 30 + 1), dmp1 = 13 mod 6 = 1, dmq1 = 13 mod 10 = 3 and iqmp = 2, as 11 * 2 = 22 = 1 mod
  // 7. An e that shares a factor with the lcm has no inverse, which ends the chain.
  bool ok = (rsa->d = BN_mod_inverse(nullptr, e, r0, ctx2)) != nullptr &&
            (rsa->dmp1 = BN_secure_new()) != nullptr && BN_div(nullptr, rsa->dmp1, rsa->d, r1, ctx2) &&
            (rsa->dmq1 = BN_secure_new()) != nullptr && BN_div(nullptr, rsa->dmq1, rsa->d, r2, ctx2) &&
            (rsa->iqmp = BN_mod_inverse(nullptr, rsa->q, rsa->p, ctx2)) != nullptr;
  BN_CTX_free(ctx2);
  if (rsa->d != nullptr) BN_set_flags(rsa->d, BN_FLG_CONSTTIME);
  return ok;
}

}  // namespace

extern "C" {

// Returns 1 for a completed key, 2 while a prime is still missing and 0 on failure. The primes may
// come from separate calls: a prime or exponent already in rsa is kept and the matching argument
// ignored.
int RSA_X931_derive_ex(RSA* rsa, BIGNUM* p1, BIGNUM* p2, BIGNUM* q1, BIGNUM* q2,
                       const BIGNUM* Xp1, const BIGNUM* Xp2, const BIGNUM* Xp, const BIGNUM* Xq1,
                       const BIGNUM* Xq2, const BIGNUM* Xq, const BIGNUM* e, BN_GENCB* cb) {
  if (rsa == nullptr) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM* r0 = BN_CTX_get(ctx);
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* r2 = BN_CTX_get(ctx);
  BIGNUM* r3 = BN_CTX_get(ctx);
  int ret = 0;
  // Once one BN_CTX_get fails the later ones fail too, so testing the last is enough.
  if (r3 != nullptr) {
    bool ok = true;
    if (rsa->e == nullptr) {
      ok = e != nullptr && (rsa->e = BN_dup(e)) != nullptr;
    }
    const BIGNUM* exponent = rsa->e;
    if (ok && Xp != nullptr && rsa->p == nullptr) {
      ok = (rsa->p = BN_secure_new()) != nullptr &&
           BN_X931_derive_prime_ex(rsa->p, p1, p2, Xp, Xp1, Xp2, exponent, ctx, cb);
    }
    if (ok && Xq != nullptr && rsa->q == nullptr) {
      ok = (rsa->q = BN_secure_new()) != nullptr &&
           BN_X931_derive_prime_ex(rsa->q, q1, q2, Xq, Xq1, Xq2, exponent, ctx, cb);
    }
    if (ok && (rsa->p == nullptr || rsa->q == nullptr))
      ret = 2;
    else if (ok && complete_key(rsa, exponent, ctx, r0, r1, r2, r3))
      ret = 1;
  }
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ret;
}

int RSA_X931_generate_key_ex(RSA* rsa, int bits, const BIGNUM* e, BN_GENCB* cb) {
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM* Xp = BN_CTX_get(ctx);
  BIGNUM* Xq = BN_CTX_get(ctx);
  // The tests for existing primes come before the allocations, so a key that has one keeps it.
  bool ok = Xq != nullptr && BN_X931_generate_Xpq(Xp, Xq, bits, ctx) && rsa->p == nullptr &&
            rsa->q == nullptr && (rsa->p = BN_secure_new()) != nullptr &&
            (rsa->q = BN_secure_new()) != nullptr &&
            BN_X931_generate_prime_ex(rsa->p, nullptr, nullptr, nullptr, nullptr, Xp, e, ctx, cb) &&
            BN_X931_generate_prime_ex(rsa->q, nullptr, nullptr, nullptr, nullptr, Xq, e, ctx, cb);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  // With both primes set and the X arguments null, the call skips prime derivation and only
  // completes the key.
  return ok && RSA_X931_derive_ex(rsa, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, e, cb) == 1
             ? 1
             : 0;
}

}  // extern "C"
