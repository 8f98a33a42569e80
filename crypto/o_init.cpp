/*
 * An empty C-linkage function that takes nothing and changes no state.
 */
#include "tolvane/crypto.h"

extern "C" void TOLVANE_init_noop(void) {}
