#pragma once

#include <cstddef>

#include "tolvane/whrlpool.h"

void whirlpool_block(WHIRLPOOL_CTX* ctx, const void* inp, std::size_t blocks);
// Adds bits to the 256-bit message length.
void whirlpool_count_bits(WHIRLPOOL_CTX* c, std::size_t bits);
