/* Arbitrary-precision integers over 32-bit words. */
#ifndef TOLVANE_BN_H
#define TOLVANE_BN_H

#include "tolvane/types.h"
#include <stddef.h>
#include <stdint.h>

#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One 32-bit limb of a number. Its unsigned arithmetic wraps, so 0xffffffff + 1 gives 0 and a
   carry has to be caught separately, for example by testing whether the sum is smaller than an
   operand. The size macros below describe this same type and must change together with it. */
typedef unsigned int BN_ULONG;

/* Bytes, bits, half-word bits and mask all describe one word: 4 * 8 = 32 bits. A 100-bit number
   therefore takes (100 + 31) / 32 = 4 words. */
#define BN_BYTES 4
#define BN_BITS2 32
/* Two 16-bit halves multiply without overflowing a word: 0xffff * 0xffff is 0xfffe0001. */
#define BN_BITS4 16
#define BN_MASK2 0xffffffffU

/* Each flag is a separate bit, so they combine with OR: 0x04 and 0x08 together make 0x0c. A new
   flag needs an unused bit. */
#define BN_FLG_MALLOCED 0x01
#define BN_FLG_STATIC_DATA 0x02
#define BN_FLG_CONSTTIME 0x04
#define BN_FLG_SECURE 0x08

/* The value 0 is not the neutral choice for the top argument: "any" is -1 here, while for the
   bottom argument "any" is 0. Both arguments are plain int, so swapping them compiles without
   complaint. */
#define BN_RAND_TOP_ANY -1
#define BN_RAND_TOP_ONE 0
#define BN_RAND_TOP_TWO 1
#define BN_RAND_BOTTOM_ANY 0
#define BN_RAND_BOTTOM_ODD 1

/* These types are incomplete here, so code that sees only this header can hold pointers to them
   but cannot take their size or place one on the stack; it gets them from the matching constructor
   functions. */
typedef struct bignum_ctx BN_CTX;
typedef struct bn_mont_ctx_st BN_MONT_CTX;
typedef struct bn_recp_ctx_st BN_RECP_CTX;
/* Declared at file scope so that the parameter of BN_print names this same struct. Without it, the
   struct would be local to that prototype and callers' pointers would not match. */
struct bio_st;
typedef struct bn_blinding_st BN_BLINDING;

/* Function codes of library 3. */
#define BN_F_BNRAND 100
#define BN_F_BNRAND_RANGE 101
#define BN_F_BN_BLINDING_CONVERT_EX 102
#define BN_F_BN_BLINDING_CREATE_PARAM 103
#define BN_F_BN_BLINDING_INVERT_EX 104
#define BN_F_BN_BLINDING_NEW 105
#define BN_F_BN_BLINDING_UPDATE 106
#define BN_F_BN_BN2DEC 107
#define BN_F_BN_BN2HEX 108
#define BN_F_BN_COMPUTE_WNAF 109
#define BN_F_BN_CTX_GET 110
#define BN_F_BN_CTX_NEW 111
#define BN_F_BN_CTX_START 112
#define BN_F_BN_DIV 113
#define BN_F_BN_DIV_RECP 114
#define BN_F_BN_EXP 115
#define BN_F_BN_EXPAND_INTERNAL 116
#define BN_F_BN_GENCB_NEW 117
#define BN_F_BN_GENERATE_DSA_NONCE 118
#define BN_F_BN_GENERATE_PRIME_EX 119
#define BN_F_BN_GF2M_MOD 120
#define BN_F_BN_GF2M_MOD_EXP 121
#define BN_F_BN_GF2M_MOD_MUL 122
#define BN_F_BN_GF2M_MOD_SOLVE_QUAD 123
#define BN_F_BN_GF2M_MOD_SOLVE_QUAD_ARR 124
#define BN_F_BN_GF2M_MOD_SQR 125
#define BN_F_BN_GF2M_MOD_SQRT 126
#define BN_F_BN_LSHIFT 127
#define BN_F_BN_MOD_EXP2_MONT 128
#define BN_F_BN_MOD_EXP_MONT 129
#define BN_F_BN_MOD_EXP_MONT_CONSTTIME 130
#define BN_F_BN_MOD_EXP_MONT_WORD 131
#define BN_F_BN_MOD_EXP_RECP 132
#define BN_F_BN_MOD_EXP_SIMPLE 133
#define BN_F_BN_MOD_INVERSE 134
#define BN_F_BN_MOD_LSHIFT_QUICK 135
#define BN_F_BN_MOD_SQRT 136
#define BN_F_BN_MONT_CTX_NEW 137
#define BN_F_BN_MPI2BN 138
#define BN_F_BN_NEW 139
#define BN_F_BN_POOL_GET 140
/* The numbering skips 141 and 142, so a code cannot be worked out from its place in the list. */
#define BN_F_BN_RECP_CTX_NEW 143
#define BN_F_BN_RSHIFT 144
#define BN_F_BN_SET_WORDS 145
#define BN_F_BN_STACK_PUSH 146
#define BN_F_BN_USUB 147

/* Reason codes of library 3. */
#define BN_R_ARG2_LT_ARG3 100
/* Reason codes reuse the numbers of the function codes: 101 is also BN_F_BNRAND_RANGE. A bare
   number means nothing until it is known which list it belongs to. */
#define BN_R_BAD_RECIPROCAL 101
#define BN_R_BIGNUM_TOO_LONG 102
#define BN_R_BITS_TOO_SMALL 103
#define BN_R_CALLED_WITH_EVEN_MODULUS 104
#define BN_R_DIV_BY_ZERO 105
#define BN_R_ENCODING_ERROR 106
#define BN_R_EXPAND_ON_STATIC_BIGNUM_DATA 107
#define BN_R_INPUT_NOT_REDUCED 108
#define BN_R_INVALID_LENGTH 109
#define BN_R_INVALID_RANGE 110
#define BN_R_INVALID_SHIFT 111
#define BN_R_NOT_A_SQUARE 112
#define BN_R_NOT_INITIALIZED 113
#define BN_R_NO_INVERSE 114
#define BN_R_NO_SOLUTION 115
#define BN_R_PRIVATE_KEY_TOO_LARGE 116
#define BN_R_P_IS_NOT_PRIME 117
#define BN_R_TOO_MANY_ITERATIONS 118
#define BN_R_TOO_MANY_TEMPORARY_VARIABLES 119

int ERR_load_BN_strings(void);

/* Record and lifecycle. */
BIGNUM* BN_new(void);
BIGNUM* BN_secure_new(void);
void BN_free(BIGNUM* a);
void BN_clear_free(BIGNUM* a);
void BN_clear(BIGNUM* a);
void BN_zero_ex(BIGNUM* a);
BIGNUM* BN_dup(const BIGNUM* a);
BIGNUM* BN_copy(BIGNUM* dst, const BIGNUM* src);
void BN_swap(BIGNUM* a, BIGNUM* b);
/* nwords counts 32-bit words, not bits or bytes: 256-bit operands need 8. */
void BN_consttime_swap(BN_ULONG condition, BIGNUM* a, BIGNUM* b, int nwords);
void BN_with_flags(BIGNUM* dest, const BIGNUM* b, int flags);
int BN_set_word(BIGNUM* a, BN_ULONG w);
/* The result is a single word with no separate status, so a value of 2^32 or more cannot be
   represented in it. */
BN_ULONG BN_get_word(const BIGNUM* a);
const BIGNUM* BN_value_one(void);
int BN_is_zero(const BIGNUM* a);
int BN_is_one(const BIGNUM* a);
int BN_is_word(const BIGNUM* a, const BN_ULONG w);
int BN_abs_is_word(const BIGNUM* a, const BN_ULONG w);
int BN_is_odd(const BIGNUM* a);
int BN_is_negative(const BIGNUM* a);
void BN_set_negative(BIGNUM* a, int b);
void BN_set_flags(BIGNUM* a, int n);
int BN_get_flags(const BIGNUM* a, int n);
int BN_num_bits_word(BN_ULONG w);
int BN_num_bits(const BIGNUM* a);
/* Compares magnitudes only, whereas BN_cmp honours the sign: for -7 and 5, this one ranks the
   first higher and BN_cmp ranks it lower. */
int BN_ucmp(const BIGNUM* a, const BIGNUM* b);
int BN_cmp(const BIGNUM* a, const BIGNUM* b);
/* Bits are numbered from 0 at the low end, so bit 35 lies in word 35 / 32 = 1 at offset 3. */
int BN_set_bit(BIGNUM* a, int n);
int BN_clear_bit(BIGNUM* a, int n);
int BN_is_bit_set(const BIGNUM* a, int n);
int BN_mask_bits(BIGNUM* a, int n);
BIGNUM* BN_bin2bn(const unsigned char* s, int len, BIGNUM* ret);
BIGNUM* BN_lebin2bn(const unsigned char* s, int len, BIGNUM* ret);
/* No capacity is passed, so the caller must size the buffer first from BN_num_bits: 2049 bits need
   (2049 + 7) / 8 = 257 bytes. */
int BN_bn2bin(const BIGNUM* a, unsigned char* to);
/* The output has a fixed width of tolen bytes, which keeps leading zeros: 258 in 4 bytes is 00 00
   01 02. The little-endian variant below gives 02 01 00 00. */
int BN_bn2binpad(const BIGNUM* a, unsigned char* to, int tolen);
int BN_bn2lebinpad(const BIGNUM* a, unsigned char* to, int tolen);
int BN_security_bits(int L, int N);
void BN_set_params(int mult, int high, int low, int mont);
int BN_get_params(int which);

/* Progress callbacks. */
BN_GENCB* BN_GENCB_new(void);
void BN_GENCB_free(BN_GENCB* cb);
/* This callback returns void, so it cannot ask for a stop, and it receives cb_arg directly. The
   kind set by BN_GENCB_set returns int and receives the BN_GENCB, from which BN_GENCB_get_arg
   recovers the argument. */
void BN_GENCB_set_old(BN_GENCB* gencb, void (*callback)(int, int, void*), void* cb_arg);
void BN_GENCB_set(BN_GENCB* gencb, int (*callback)(int, int, BN_GENCB*), void* cb_arg);
void* BN_GENCB_get_arg(BN_GENCB* cb);
int BN_GENCB_call(BN_GENCB* cb, int a, int b);

/* Addition, shifts and word operations. */
int BN_uadd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
/* Works on magnitudes, so a must be at least as large as b: 5 - 7 has no unsigned result. BN_sub
   handles signed differences. */
int BN_usub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_lshift1(BIGNUM* r, const BIGNUM* a);
int BN_rshift1(BIGNUM* r, const BIGNUM* a);
/* A shift splits into whole words and leftover bits: 70 is 2 words and 6 bits. */
int BN_lshift(BIGNUM* r, const BIGNUM* a, int n);
int BN_rshift(BIGNUM* r, const BIGNUM* a, int n);
int BN_add_word(BIGNUM* a, BN_ULONG w);
int BN_sub_word(BIGNUM* a, BN_ULONG w);
int BN_mul_word(BIGNUM* a, BN_ULONG w);
/* Leaves the quotient in a and returns the remainder: 100 divided by 7 leaves 14 and returns 2.
   BN_mod_word takes a const number and gives just the remainder. */
BN_ULONG BN_div_word(BIGNUM* a, BN_ULONG w);
BN_ULONG BN_mod_word(const BIGNUM* a, BN_ULONG w);

/* Products and division. */
int BN_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
int BN_sqr(BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
/* The results satisfy num = dv * divisor + rm, so 17 by 5 gives 3 and 2. Outputs come first in the
   argument list. */
int BN_div(BIGNUM* dv, BIGNUM* rm, const BIGNUM* num, const BIGNUM* divisor, BN_CTX* ctx);

/* Scratch contexts. */
BN_CTX* BN_CTX_new(void);
BN_CTX* BN_CTX_secure_new(void);
void BN_CTX_free(BN_CTX* ctx);
/* Opens a frame of temporaries: BN_CTX_get hands them out and BN_CTX_end takes them back, so they
   must not be used after that or freed one by one. Since this returns nothing, a failure can only
   show up in a later BN_CTX_get. */
void BN_CTX_start(BN_CTX* ctx);
BIGNUM* BN_CTX_get(BN_CTX* ctx);
void BN_CTX_end(BN_CTX* ctx);

/* Modular arithmetic. */
int BN_nnmod(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx);
/* Expects a and b already in 0 to m - 1. The sum is then below 2m and one subtraction is enough: 9
   + 8 modulo 11 is 17 - 11 = 6. */
int BN_mod_add_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m);
int BN_mod_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx);
/* With reduced inputs the difference lies above -m, so one addition of m corrects it: 3 - 8 modulo
   11 is -5 + 11 = 6. */
int BN_mod_sub_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m);
int BN_mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_sqr(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_lshift1(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_lshift1_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* m);
int BN_mod_lshift(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_lshift_quick(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m);

/* Montgomery and reciprocal contexts. */
BN_MONT_CTX* BN_MONT_CTX_new(void);
void BN_MONT_CTX_free(BN_MONT_CTX* mont);
/* The modulus must be odd, because the method divides by a power of two R, which has an inverse
   only modulo an odd number. */
int BN_MONT_CTX_set(BN_MONT_CTX* mont, const BIGNUM* mod, BN_CTX* ctx);
BN_MONT_CTX* BN_MONT_CTX_copy(BN_MONT_CTX* to, BN_MONT_CTX* from);
/* The double pointer lets the context be built once and kept in the caller's slot. Threads sharing
   that slot must pass the same lock. */
BN_MONT_CTX* BN_MONT_CTX_set_locked(BN_MONT_CTX** pmont, CRYPTO_RWLOCK* lock, const BIGNUM* mod,
                                    BN_CTX* ctx);
/* Computes a * b / R modulo the modulus. With modulus 11 and R = 16, 3 and 4 convert to 4 and 9,
   their Montgomery product is 5, and converting back gives 1, which is 12 modulo 11. */
int BN_mod_mul_montgomery(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_MONT_CTX* mont,
                          BN_CTX* ctx);
int BN_to_montgomery(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx);
int BN_from_montgomery(BIGNUM* r, const BIGNUM* a, BN_MONT_CTX* mont, BN_CTX* ctx);
BN_RECP_CTX* BN_RECP_CTX_new(void);
void BN_RECP_CTX_free(BN_RECP_CTX* recp);
int BN_RECP_CTX_set(BN_RECP_CTX* recp, const BIGNUM* d, BN_CTX* ctx);
/* Computes 2^len / m rounded down: len 8 and m 7 give 36. Then 100 / 7 becomes (100 * 36) >> 8 =
   14, but 7 / 7 comes out as 0, so quotients estimated this way need a correction step. */
int BN_reciprocal(BIGNUM* r, const BIGNUM* m, int len, BN_CTX* ctx);
/* Takes no divisor of its own; it comes from recp, so BN_RECP_CTX_set must run first. */
int BN_div_recp(BIGNUM* dv, BIGNUM* rem, const BIGNUM* m, BN_RECP_CTX* recp, BN_CTX* ctx);
int BN_mod_mul_reciprocal(BIGNUM* r, const BIGNUM* x, const BIGNUM* y, BN_RECP_CTX* recp,
                          BN_CTX* ctx);

/* Text and portable forms. */
char* BN_bn2hex(const BIGNUM* a);
char* BN_bn2dec(const BIGNUM* a);
int BN_hex2bn(BIGNUM** bn, const char* a);
int BN_dec2bn(BIGNUM** bn, const char* a);
int BN_asc2bn(BIGNUM** bn, const char* a);
/* Writes a 4-byte big-endian length and then the magnitude, whose top bit carries the sign. A zero
   byte is added when that bit is already in use: 128 becomes 00 00 00 02 00 80. */
int BN_bn2mpi(const BIGNUM* a, unsigned char* d);
BIGNUM* BN_mpi2bn(const unsigned char* d, int n, BIGNUM* a);
const char* BN_options(void);
int BN_print(struct bio_st* bio, const BIGNUM* a);

/* Random numbers. */
int BN_rand(BIGNUM* rnd, int bits, int top, int bottom);
int BN_pseudo_rand(BIGNUM* rnd, int bits, int top, int bottom);
int BN_priv_rand(BIGNUM* rnd, int bits, int top, int bottom);
int BN_bntest_rand(BIGNUM* rnd, int bits, int top, int bottom);
/* The result is from 0 to range - 1, so a caller that needs a nonzero value must draw again on 0. */
int BN_rand_range(BIGNUM* r, const BIGNUM* range);
int BN_pseudo_rand_range(BIGNUM* r, const BIGNUM* range);
int BN_priv_rand_range(BIGNUM* r, const BIGNUM* range);
/* Mixes the private key and message into the random input, so that different messages do not end
   up with the same nonce. A nonce repeated under one key for two messages gives the key away. */
int BN_generate_dsa_nonce(BIGNUM* out, const BIGNUM* range, const BIGNUM* priv,
                          const unsigned char* message, size_t message_len, BN_CTX* ctx);

/* Exponentiation. */
int BN_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
int BN_mod_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_exp_recp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_exp_simple(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx);
/* in_mont lets a prepared context be reused across calls; it must have been set for this same m. */
int BN_mod_exp_mont(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                    BN_MONT_CTX* in_mont);
int BN_mod_exp_mont_consttime(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                              BN_CTX* ctx, BN_MONT_CTX* in_mont);
int BN_mod_exp_mont_word(BIGNUM* rr, BN_ULONG a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                         BN_MONT_CTX* in_mont);
/* Computes a1^p1 * a2^p2 modulo m in one call: 2^3 * 3^2 modulo 7 is 72 modulo 7 = 2. */
int BN_mod_exp2_mont(BIGNUM* rr, const BIGNUM* a1, const BIGNUM* p1, const BIGNUM* a2,
                     const BIGNUM* p2, const BIGNUM* m, BN_CTX* ctx, BN_MONT_CTX* in_mont);

/* GCD and inverse. */
int BN_gcd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
/* An inverse exists only when a and n share no factor: 3 modulo 11 gives 4, while 2 modulo 4 has
   none. */
BIGNUM* BN_mod_inverse(BIGNUM* in, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx);

/* Square roots and the Kronecker symbol. */
int BN_kronecker(const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
/* p must be prime, and not every a has a root: modulo 7, 2 has roots 3 and 4, but 3 has none. */
BIGNUM* BN_mod_sqrt(BIGNUM* in, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);

/* Binary fields: polynomials as bignums or as exponent arrays (highest
   first, ending with 0 and -1). */
int BN_GF2m_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
/* Bits are coefficients and addition is XOR. With p = 0x13, that is x^4 + x + 1, the value 0x10
   reduces to 0x10 ^ 0x13 = 0x03. */
int BN_GF2m_mod(BIGNUM* r, const BIGNUM* a, const BIGNUM* p);
int BN_GF2m_mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* p, BN_CTX* ctx);
int BN_GF2m_mod_sqr(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
int BN_GF2m_mod_inv(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
int BN_GF2m_mod_div(BIGNUM* r, const BIGNUM* y, const BIGNUM* x, const BIGNUM* p, BN_CTX* ctx);
int BN_GF2m_mod_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* p, BN_CTX* ctx);
int BN_GF2m_mod_sqrt(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
/* Solves r^2 + r = a modulo p. If r is a solution, so is r + 1; for some a there is none. */
int BN_GF2m_mod_solve_quad(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
int BN_GF2m_mod_arr(BIGNUM* r, const BIGNUM* a, const int p[]);
int BN_GF2m_mod_mul_arr(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const int p[], BN_CTX* ctx);
int BN_GF2m_mod_sqr_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx);
int BN_GF2m_mod_inv_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx);
int BN_GF2m_mod_div_arr(BIGNUM* r, const BIGNUM* y, const BIGNUM* x, const int p[], BN_CTX* ctx);
int BN_GF2m_mod_exp_arr(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const int p[], BN_CTX* ctx);
int BN_GF2m_mod_sqrt_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx);
int BN_GF2m_mod_solve_quad_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx);
/* max is the capacity of p in entries and must leave room for the closing -1: 0x13 becomes 4, 1,
   0, -1, which takes four. */
int BN_GF2m_poly2arr(const BIGNUM* a, int p[], int max);
int BN_GF2m_arr2poly(const int p[], BIGNUM* a);

/* Reduction modulo the NIST primes. */
typedef int (*BN_nist_mod_fn)(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx);
const BIGNUM* BN_get0_nist_prime_192(void);
const BIGNUM* BN_get0_nist_prime_224(void);
const BIGNUM* BN_get0_nist_prime_256(void);
const BIGNUM* BN_get0_nist_prime_384(void);
const BIGNUM* BN_get0_nist_prime_521(void);
int BN_nist_mod_192(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx);
int BN_nist_mod_224(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx);
int BN_nist_mod_256(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx);
int BN_nist_mod_384(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx);
int BN_nist_mod_521(BIGNUM* r, const BIGNUM* a, const BIGNUM* field, BN_CTX* ctx);
BN_nist_mod_fn BN_nist_mod_func(const BIGNUM* p);

/* Blinding. */
#define BN_BLINDING_NO_UPDATE 0x00000001
#define BN_BLINDING_NO_RECREATE 0x00000002

/* BN_mod_exp_mont and BN_mod_exp_mont_consttime both have this signature, so either can be handed
   to BN_BLINDING_create_param. */
typedef int (*BN_BLINDING_exp_fn)(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                                  BN_CTX* ctx, BN_MONT_CTX* m_ctx);
BN_BLINDING* BN_BLINDING_new(const BIGNUM* A, const BIGNUM* Ai, BIGNUM* mod);
void BN_BLINDING_free(BN_BLINDING* b);
int BN_BLINDING_update(BN_BLINDING* b, BN_CTX* ctx);
int BN_BLINDING_convert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx);
int BN_BLINDING_invert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx);
/* Hands the unblinding value out through r, to be passed back to BN_BLINDING_invert_ex. The caller
   can thus finish its own operation even if the shared blinding has moved on in between. */
int BN_BLINDING_convert_ex(BIGNUM* n, BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx);
int BN_BLINDING_invert_ex(BIGNUM* n, const BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx);
int BN_BLINDING_is_current_thread(BN_BLINDING* b);
void BN_BLINDING_set_current_thread(BN_BLINDING* b);
int BN_BLINDING_lock(BN_BLINDING* b);
int BN_BLINDING_unlock(BN_BLINDING* b);
unsigned int BN_BLINDING_get_flags(const BN_BLINDING* b);
void BN_BLINDING_set_flags(BN_BLINDING* b, unsigned int flags);
BN_BLINDING* BN_BLINDING_create_param(BN_BLINDING* b, const BIGNUM* e, BIGNUM* m, BN_CTX* ctx,
                                      BN_BLINDING_exp_fn bn_mod_exp, BN_MONT_CTX* m_ctx);

/* Diffie-Hellman group primes. */
BIGNUM* BN_get_rfc2409_prime_768(BIGNUM* bn);
BIGNUM* BN_get_rfc2409_prime_1024(BIGNUM* bn);
BIGNUM* BN_get_rfc3526_prime_1536(BIGNUM* bn);
BIGNUM* BN_get_rfc3526_prime_2048(BIGNUM* bn);
BIGNUM* BN_get_rfc3526_prime_3072(BIGNUM* bn);
BIGNUM* BN_get_rfc3526_prime_4096(BIGNUM* bn);
BIGNUM* BN_get_rfc3526_prime_6144(BIGNUM* bn);
BIGNUM* BN_get_rfc3526_prime_8192(BIGNUM* bn);

/* Primes. */
int BN_is_prime_fasttest_ex(const BIGNUM* a, int checks, BN_CTX* ctx, int do_trial_division,
                            BN_GENCB* cb);
int BN_is_prime_ex(const BIGNUM* a, int checks, BN_CTX* ctx, BN_GENCB* cb);
/* With safe set, (p - 1) / 2 must be prime as well, as with 23 and 11. add and rem constrain the
   result to p modulo add = rem. */
int BN_generate_prime_ex(BIGNUM* ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem,
                         BN_GENCB* cb);
BIGNUM* BN_generate_prime(BIGNUM* ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem,
                          void (*callback)(int, int, void*), void* cb_arg);
int BN_is_prime(const BIGNUM* a, int checks, void (*callback)(int, int, void*), BN_CTX* ctx,
                void* cb_arg);
int BN_is_prime_fasttest(const BIGNUM* a, int checks, void (*callback)(int, int, void*),
                         BN_CTX* ctx, void* cb_arg, int do_trial_division);

/* X9.31 primes. */
int BN_X931_derive_prime_ex(BIGNUM* p, BIGNUM* p1, BIGNUM* p2, const BIGNUM* X, const BIGNUM* Xp1,
                            const BIGNUM* Xp2, const BIGNUM* e, BN_CTX* ctx, BN_GENCB* cb);
int BN_X931_generate_Xpq(BIGNUM* Xp, BIGNUM* Xq, int nbits, BN_CTX* ctx);
/* Xp1 and Xp2 are writable here, while BN_X931_derive_prime_ex takes them as const inputs. */
int BN_X931_generate_prime_ex(BIGNUM* p, BIGNUM* p1, BIGNUM* p2, BIGNUM* Xp1, BIGNUM* Xp2,
                              const BIGNUM* Xp, const BIGNUM* e, BN_CTX* ctx, BN_GENCB* cb);

#ifdef __cplusplus
}
#endif

#endif
