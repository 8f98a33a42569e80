// Reading the next value from an argument list. In the array form every
// value takes one pointer-wide word, except that on the 32-bit platform a
// 64-bit integer or a double takes two, high word first, without alignment.
#pragma once

#include <cstdint>

#include "tolvane/arglist.h"

namespace frame {

std::uint32_t arglist_next_u32(ArgListRecord* args);
std::uint64_t arglist_next_u64(ArgListRecord* args);
double arglist_next_double(ArgListRecord* args);
void* arglist_next_pointer(ArgListRecord* args);

}  // namespace frame
