// The records of verification: parameters, the trust store with its
// objects and lookups, and the verification context.
#pragma once

#include <cstddef>
#include <ctime>

#include "tolvane/stack.h"
#include "tolvane/x509_vfy.h"

struct X509_VERIFY_PARAM_st {
  char* name;
  time_t check_time;
  uint32_t inh_flags;
  unsigned long flags;
  int purpose;
  int trust;
  int depth;
  int auth_level;
  STACK_OF(ASN1_OBJECT)* policies;
  TOLVANE_STACK* hosts;  // owned texts
  unsigned int hostflags;
  char* peername;
  char* email;
  size_t emaillen;
  unsigned char* ip;
  size_t iplen;
};

constexpr int x509_vpm_builtin_count = 5;
