#include "frame/arglist.h"

#include <bit>

namespace frame {

namespace {

std::uintptr_t take_word(ArgListRecord* args) { return *args->list.array++; }

// A 64-bit value: two words on the 32-bit platform, one on a 64-bit host.
std::uint64_t take_wide(ArgListRecord* args) {
  if constexpr (sizeof(std::uintptr_t) == 4) {
    std::uint64_t high = take_word(args);
    return high << 32 | take_word(args);
  } else {
    return take_word(args);
  }
}

}  // namespace

std::uint32_t arglist_next_u32(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, std::uint32_t);
  return static_cast<std::uint32_t>(take_word(args));
}

std::uint64_t arglist_next_u64(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, std::uint64_t);
  return take_wide(args);
}

double arglist_next_double(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, double);
  return std::bit_cast<double>(take_wide(args));
}

void* arglist_next_pointer(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, void*);
  return reinterpret_cast<void*>(take_word(args));
}

}  // namespace frame
