#include "frame/arglist.h"

#include <bit>

namespace frame {

namespace {

std::uint32_t take_word(ArgListRecord* args) { return *args->list.array++; }

std::uint64_t take_pair(ArgListRecord* args) {
  std::uint64_t high = take_word(args);
  return high << 32 | take_word(args);
}

}  // namespace

std::uint32_t arglist_next_u32(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, std::uint32_t);
  return take_word(args);
}

std::uint64_t arglist_next_u64(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, std::uint64_t);
  return take_pair(args);
}

double arglist_next_double(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, double);
  return std::bit_cast<double>(take_pair(args));
}

void* arglist_next_pointer(ArgListRecord* args) {
  if (args->mode == ARGLIST_NATIVE) return va_arg(args->list.native, void*);
  if constexpr (sizeof(void*) == 4) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(take_word(args)));
  } else {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(take_pair(args)));
  }
}

}  // namespace frame
