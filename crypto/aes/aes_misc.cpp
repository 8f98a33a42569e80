/*
 * Reports a fixed string literal, which callers must not free.
 */
#include "tolvane/aes.h"

extern "C" const char* AES_options(void) { return "aes(partial)"; }
