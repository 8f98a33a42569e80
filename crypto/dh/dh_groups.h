// The named groups' numbers as static data (words least significant
// first): the RFC 7919 primes, the RFC 5114 groups and the generator 2.
#pragma once

#include "tolvane/bn.h"

extern const BIGNUM dh_ffdhe2048_p;
extern const BIGNUM dh_ffdhe3072_p;
extern const BIGNUM dh_ffdhe4096_p;
extern const BIGNUM dh_ffdhe6144_p;
extern const BIGNUM dh_ffdhe8192_p;
extern const BIGNUM dh_generator_2;

extern const BIGNUM dh_rfc5114_1024_160_p;
extern const BIGNUM dh_rfc5114_1024_160_q;
extern const BIGNUM dh_rfc5114_1024_160_g;
extern const BIGNUM dh_rfc5114_2048_224_p;
extern const BIGNUM dh_rfc5114_2048_224_q;
extern const BIGNUM dh_rfc5114_2048_224_g;
extern const BIGNUM dh_rfc5114_2048_256_p;
extern const BIGNUM dh_rfc5114_2048_256_q;
extern const BIGNUM dh_rfc5114_2048_256_g;
