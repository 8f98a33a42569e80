/*
 * Returns null for every name and mode, without setting errno.
 */
#include "crypto/o_fopen.h"

std::FILE* tolvane_fopen(const char*, const char*) { return nullptr; }
