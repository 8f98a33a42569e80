// The bignum family's records and internal routines.
#pragma once

#include <cstdint>

#include "crypto/bn/bn_record.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bn.h"

using BN_ULLONG = std::uint64_t;

// Largest word array a bignum may have.
constexpr int BN_MAX_WORDS = 0xFFFFFF;

struct bn_gencb_st {
  unsigned int ver;  // 1 old style, 2 new style
  void* arg;
  union {
    void (*cb_1)(int, int, void*);
    int (*cb_2)(int, int, BN_GENCB*);
  } cb;
};

struct bn_mont_ctx_st {
  int ri;  // bits of R
  BIGNUM RR;
  BIGNUM N;
  BIGNUM Ni;
  BN_ULONG n0[2];  // -N^-1 mod 2^64, low word first
  int flags;
};

struct bn_recp_ctx_st {
  BIGNUM N;
  BIGNUM Nr;
  int num_bits;
  int shift;
  int flags;
};

inline void bn_raise(int func, int reason, const char* path,
                     int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_BN, func, reason, path, line);
}

// Record growth and normalisation.
void bn_init(BIGNUM* a);
BIGNUM* bn_expand2(BIGNUM* a, int words);
inline BIGNUM* bn_wexpand(BIGNUM* a, int words) {
  return words <= a->dmax ? a : bn_expand2(a, words);
}
// Room for a number of bits; refuses more than 2^31 - 32.
BIGNUM* bn_expand_bits(BIGNUM* a, int bits);
void bn_correct_top(BIGNUM* a);
int bn_cmp_words(const BN_ULONG* a, const BN_ULONG* b, int n);
int bn_cmp_part_words(const BN_ULONG* a, const BN_ULONG* b, int cl, int dl);
// Writes a's magnitude as tolen bytes (tolen -1: its minimal length), big-
// or little-endian, with an access pattern that depends only on tolen and dmax.
int bn2binpad(const BIGNUM* a, unsigned char* to, int tolen, bool big_endian);
int bn_set_words(BIGNUM* a, const BN_ULONG* words, int num_words);

// Word routines.
BN_ULONG bn_mul_add_words(BN_ULONG* rp, const BN_ULONG* ap, int num, BN_ULONG w);
BN_ULONG bn_mul_words(BN_ULONG* rp, const BN_ULONG* ap, int num, BN_ULONG w);
void bn_sqr_words(BN_ULONG* rp, const BN_ULONG* ap, int num);
BN_ULONG bn_div_words(BN_ULONG h, BN_ULONG l, BN_ULONG d);
BN_ULONG bn_add_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, int num);
BN_ULONG bn_sub_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, int num);
void bn_mul_comba4(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b);
void bn_mul_comba8(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b);
void bn_sqr_comba4(BN_ULONG* r, const BN_ULONG* a);
void bn_sqr_comba8(BN_ULONG* r, const BN_ULONG* a);
int bn_mul_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                const BN_ULONG* n0, int num);
int bn_mul_mont_int(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                    const BN_ULONG* n0, int num);
// The word-by-word Montgomery product for any word count, declining only
// when its scratch vector cannot be had.
int bn_mul_mont_words(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num);
int bn_mul4x_mont_int(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                      const BN_ULONG* n0, int num);
int bn_sqr8x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* n0, int num);

// Fixed-width shifts.
int bn_lshift_fixed_top(BIGNUM* r, const BIGNUM* a, int n);
int bn_rshift_fixed_top(BIGNUM* r, const BIGNUM* a, int n);

// Products.
int bn_mul_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
int bn_sqr_fixed_top(BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
void bn_mul_normal(BN_ULONG* r, const BN_ULONG* a, int na, const BN_ULONG* b, int nb);
void bn_mul_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int m, int dna, int dnb,
                      BN_ULONG* t);
void bn_mul_part_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n, int tna,
                           int tnb, BN_ULONG* t);
void bn_sqr_normal(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG* tmp);
void bn_sqr_recursive(BN_ULONG* r, const BN_ULONG* a, int m, BN_ULONG* t);
// Adds the middle term of a Karatsuba step, low + high - middle (neg) or
// low + high + middle, at r + n: low and high are r[0, n2) and r[n2, 2 n2),
// the middle product t[n2, 2 n2).
void bn_karatsuba_combine(BN_ULONG* r, BN_ULONG* t, int n, int n2, bool neg);
BN_ULONG bn_sub_part_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int cl, int dl);

// Division.
int bn_div_fixed_top(BIGNUM* dv, BIGNUM* rm, const BIGNUM* num, const BIGNUM* divisor,
                     BN_CTX* ctx);

// Modular forms at the modulus width.
int bn_mod_add_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m);
int bn_mod_sub_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m);

// Montgomery and reciprocal contexts.
void BN_MONT_CTX_init(BN_MONT_CTX* mont);
void BN_RECP_CTX_init(BN_RECP_CTX* recp);
int bn_mul_mont_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_MONT_CTX* mont,
                          BN_CTX* ctx);
// The same in constant time for operands of the modulus' width, whatever
// their word count: where bn_mul_mont declines, the word-by-word form
// instead of the general product (whose recursion compares operands).
int bn_mul_mont_consttime_fixed_top(BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                                    BN_MONT_CTX* mont, BN_CTX* ctx);
int bn_to_mont_fixed_top(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx);
int bn_from_mont_fixed_top(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx);
int bn_from_montgomery_word(BIGNUM* ret, BIGNUM* r, BN_MONT_CTX* mont);

// The constant-time power with the result at the modulus width.
int bn_mod_exp_mont_fixed_top(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                              BN_CTX* ctx, BN_MONT_CTX* in_mont);

// Inverse that tells "no inverse" apart from other failures.
BIGNUM* bn_mod_inverse_flagged(BIGNUM* in, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx,
                               int* noinv);

// Prime tests.
int bn_prime_checks_for_size(int bits);

// R mod m at the modulus width (the Montgomery one).
int bn_mont_one(BIGNUM* r, const BIGNUM* m, BN_MONT_CTX* mont, BN_CTX* ctx);

// Scalar recoding and raw word access for the elliptic-curve code.
signed char* bn_compute_wNAF(const BIGNUM* scalar, int w, size_t* ret_len);
int bn_get_top(const BIGNUM* a);
int bn_get_dmax(const BIGNUM* a);
BN_ULONG* bn_get_words(const BIGNUM* a);
void bn_set_all_zero(BIGNUM* a);
int bn_copy_words(BN_ULONG* out, const BIGNUM* in, int size);
void bn_set_static_words(BIGNUM* a, const BN_ULONG* words, int size);

// The first probable prime at or above Xpi (X9.31 auxiliary primes).
int bn_x931_derive_aux_prime(BIGNUM* pi, const BIGNUM* Xpi, BN_CTX* ctx, BN_GENCB* cb);
