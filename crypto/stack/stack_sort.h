// Sorts element slots with the caller's compare function, called through
// the native-code test (the C run-time's sort takes only native code).
#pragma once

#include "tolvane/stack.h"

void stack_sort_slots(const void** slots, int count, TOLVANE_sk_compfunc compare);
