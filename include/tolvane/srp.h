/* SRP-6a arithmetic with SHA-1 as TLS uses it, the RFC 5054 groups, and the
   verifier base of an SRP server. */
#ifndef TOLVANE_SRP_H
#define TOLVANE_SRP_H

#include "tolvane/bn.h"
#include "tolvane/safestack.h"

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

/* One user of a verifier base: g and N are borrowed from the base's cache
   or a built-in group. */
typedef struct SRP_user_pwd_st {
  char* id;
  BIGNUM* s;
  BIGNUM* v;
  const BIGNUM* g;
  const BIGNUM* N;
  char* info;
} SRP_user_pwd;
DEFINE_STACK_OF(SRP_user_pwd);

/* A number decoded from a verifier file, with its text. */
typedef struct SRP_gN_cache_st {
  char* b64_bn;
  BIGNUM* bn;
} SRP_gN_cache;
DEFINE_STACK_OF(SRP_gN_cache);

typedef struct SRP_VBASE_st {
  STACK_OF(SRP_user_pwd)* users_pwd;
  STACK_OF(SRP_gN_cache)* gN_cache;
  char* seed_key;
  const BIGNUM* default_g;
  const BIGNUM* default_N;
} SRP_VBASE;

/* SRP_VBASE_init results. */
#define SRP_NO_ERROR 0
#define SRP_ERR_VBASE_INCOMPLETE_FILE 1
#define SRP_ERR_VBASE_BN_LIB 2
#define SRP_ERR_OPEN_FILE 3
#define SRP_ERR_MEMORY 4

SRP_VBASE* SRP_VBASE_new(char* seed_key);
void SRP_VBASE_free(SRP_VBASE* vb);
int SRP_VBASE_init(SRP_VBASE* vb, char* verifier_file);
SRP_user_pwd* SRP_VBASE_get_by_user(SRP_VBASE* vb, char* username);
SRP_user_pwd* SRP_VBASE_get1_by_user(SRP_VBASE* vb, char* username);
void SRP_user_pwd_free(SRP_user_pwd* user_pwd);
int SRP_create_verifier_BN(const char* user, const char* pass, BIGNUM** salt, BIGNUM** verifier,
                           const BIGNUM* N, const BIGNUM* g);
char* SRP_create_verifier(const char* user, const char* pass, char** salt, char** verifier,
                          const char* N, const char* g);

#ifdef __cplusplus
}
#endif

#endif
