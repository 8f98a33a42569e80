/* SRP-6a arithmetic with SHA-1 as TLS uses it, and the RFC 5054 groups. */
#ifndef TOLVANE_SRP_H
#define TOLVANE_SRP_H

#include "tolvane/bn.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SRP_gN_st {
  char* id;
  BIGNUM* g;
  BIGNUM* N;
} SRP_gN;

BIGNUM* SRP_Calc_x(const BIGNUM* s, const char* user, const char* pass);
BIGNUM* SRP_Calc_A(const BIGNUM* a, const BIGNUM* N, const BIGNUM* g);
BIGNUM* SRP_Calc_B(const BIGNUM* b, const BIGNUM* N, const BIGNUM* g, const BIGNUM* v);
BIGNUM* SRP_Calc_u(const BIGNUM* A, const BIGNUM* B, const BIGNUM* N);
BIGNUM* SRP_Calc_server_key(const BIGNUM* A, const BIGNUM* v, const BIGNUM* u, const BIGNUM* b,
                            const BIGNUM* N);
BIGNUM* SRP_Calc_client_key(const BIGNUM* N, const BIGNUM* B, const BIGNUM* g, const BIGNUM* x,
                            const BIGNUM* a, const BIGNUM* u);
int SRP_Verify_A_mod_N(const BIGNUM* A, const BIGNUM* N);
int SRP_Verify_B_mod_N(const BIGNUM* B, const BIGNUM* N);
const char* SRP_check_known_gN_param(const BIGNUM* g, const BIGNUM* N);
SRP_gN* SRP_get_default_gN(const char* id);

#ifdef __cplusplus
}
#endif

#endif
