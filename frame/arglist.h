// Reading the next value from an argument list. In the array form a value
// of 32 bits or less takes one word and a 64-bit integer or a double two,
// high word first, without alignment; a pointer takes as many words as a
// pointer has (one on the platform, two on a 64-bit host).
#pragma once

#include <cstdint>

#include "tolvane/arglist.h"

namespace frame {

std::uint32_t arglist_next_u32(ArgListRecord* args);
std::uint64_t arglist_next_u64(ArgListRecord* args);
double arglist_next_double(ArgListRecord* args);
void* arglist_next_pointer(ArgListRecord* args);

}  // namespace frame
