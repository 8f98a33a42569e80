// The built-in method's private-key exponentiation.
#pragma once

#include "tolvane/rsa.h"

int rsa_tolv_mod_exp(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx);
