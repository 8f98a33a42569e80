// The bignum record. Applications reach it only through the BN_ operations;
// the library's families read and build its words directly.
#pragma once

#include "tolvane/bn.h"

struct bignum_st {
  BN_ULONG* d;  // least significant word first
  int top;      // words in use
  int dmax;     // words allocated
  int neg;
  int flags;
};
