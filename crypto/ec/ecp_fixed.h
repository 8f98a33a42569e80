// Field arithmetic of the built-in prime curves' fields (P-256 and P-384)
// at their fixed word counts, in the Montgomery form of the Montgomery
// method: the prime and its n0 are constants of the code, so a product
// takes no bignum frame, normalisation or allocation, and every operation
// runs the same instructions whatever the values.
#pragma once

#include "crypto/bn/bn_local.h"

// Which fixed kernel a group's field takes.
constexpr int EC_FIXED_NONE = 0;
constexpr int EC_FIXED_P256 = 1;
constexpr int EC_FIXED_P384 = 2;

constexpr int EC_FIXED_MAX_WORDS = 12;

// Scratch of one operation; its owner wipes it once it is done with a run
// of operations, rather than each operation wiping its own.
struct ec_fixed_work {
  BN_ULONG t[2 * EC_FIXED_MAX_WORDS + 1];
};

// The kernel of the prime p, EC_FIXED_NONE when there is none.
int ec_fixed_prime_of(const BIGNUM* p);
// The kernel's word count, 0 for none; inline, as the field slots ask it
// on every product.
inline int ec_fixed_words(int prime) {
  return prime == EC_FIXED_P256 ? 8 : prime == EC_FIXED_P384 ? 12 : 0;
}

// Over the prime's word count; r may be a or b.
// r = a·b/R mod p for a, b below R = 2^(32 words); below p when a·b < R·p.
void ec_fixed_mul(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                  ec_fixed_work& work);
// r = mul(a, a), by the square's shorter sum.
void ec_fixed_sqr(int prime, BN_ULONG* r, const BN_ULONG* a, ec_fixed_work& work);
// r = a + b mod p for a, b below p.
void ec_fixed_add(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                  ec_fixed_work& work);
// r = a - b mod p for a, b below p.
void ec_fixed_sub(int prime, BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b);

// Whether the bignum forms below take a: non-negative, of at most the
// prime's word count.
inline bool ec_fixed_bn_takes(int prime, const BIGNUM* a) {
  return prime != EC_FIXED_NONE && !a->neg && a->top <= ec_fixed_words(prime);
}
// The Montgomery method's product on bignums: r = a·b/R mod p, normalised;
// the square when a is b. 0 when r cannot grow.
int ec_fixed_bn_mul(int prime, BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
// r = a^(p-2) mod p, normalised; rr is R^2 mod p. 0 when r cannot grow.
int ec_fixed_bn_inv(int prime, BIGNUM* r, const BIGNUM* a, const BIGNUM* rr);

// The ladder's step on the kernel's words: s = r + s (differentially, x
// the base point's coordinate) and r = 2r on the (X : Z) coordinates, the
// general step's values operation by operation. a, b and x
// are the curve's coefficients and the coordinate, of at most the prime's
// word count.
void ec_fixed_ladder_step(int prime, BN_ULONG* rx, BN_ULONG* rz, BN_ULONG* sx, BN_ULONG* sz,
                          const BIGNUM* a, const BIGNUM* b, const BIGNUM* x);

// Whether the inversion below takes x modulo the order of order_mont: the
// order at the prime's word count, x non-negative and no wider.
bool ec_fixed_order_takes(int prime, const BIGNUM* x, const BN_MONT_CTX* order_mont);
// r = x^(n-2) mod n, normalised, n the order of order_mont: the inverse
// of x for x a unit. 0 when r cannot grow.
int ec_fixed_order_inv(int prime, BIGNUM* r, const BIGNUM* x, const BN_MONT_CTX* order_mont);
