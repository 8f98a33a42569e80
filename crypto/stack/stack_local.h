// The stack record.
#pragma once

#include "tolvane/stack.h"

struct stack_st {
  int num;
  const void** data;  // NULL until the first element or reservation
  int sorted;         // the elements are known to be in comp's order
  int num_alloc;
  TOLVANE_sk_compfunc comp;
};

// The most elements a stack can hold.
constexpr int stack_max_elements = 0x3FFFFFFF;
