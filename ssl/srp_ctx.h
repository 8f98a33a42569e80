// The SRP record of every context and connection; the SRP code owns its
// strings and big numbers.
#pragma once

#include "tolvane/types.h"

struct ssl_st;

struct srp_ctx_st {
  void* SRP_cb_arg;
  int (*TLS_ext_srp_username_callback)(ssl_st* s, int* ad, void* arg);
  int (*SRP_verify_param_callback)(ssl_st* s, void* arg);
  char* (*SRP_give_srp_client_pwd_callback)(ssl_st* s, void* arg);
  char* login;
  BIGNUM *N, *g, *s, *B, *A;
  BIGNUM *a, *b, *v;
  char* info;
  int strength;
  unsigned long srp_Mask;
};
typedef struct srp_ctx_st SRP_CTX;
