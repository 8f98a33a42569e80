// Calling function pointers that may lead to 68k code: the system's
// native-code test, and a 68k call through one of fourteen trampolines that
// turn register arguments (d0-d7, a0-a4) into a 68k stack call.
#pragma once

#include <cstdint>

extern "C" {
// The loaded file's headers and code, bounded by the linker.
extern const char __ehdr_start[] __attribute__((visibility("hidden")));
extern const char _etext[] __attribute__((visibility("hidden")));
}

namespace frame {

inline constexpr int m68k_max_arguments = 13;

// The code of the file the library is linked into is native by
// construction: a call through a pointer into it needs no question to exec,
// which costs a call into the system per call (most calls through method
// records land here).
inline bool fnptr_in_own_code(const void* function) {
  const auto address = reinterpret_cast<std::uintptr_t>(function);
  return address >= reinterpret_cast<std::uintptr_t>(__ehdr_start) &&
         address < reinterpret_cast<std::uintptr_t>(_etext);
}

bool fnptr_is_native(const void* function);
// Runs the 68k function with count 32-bit arguments; its d0.
std::uint32_t call_m68k_fnptr(int count, const void* function, const std::uint32_t* arguments);

// The trampolines' 68k code, 12 bytes for each argument count 0 to 13.
extern const std::uint8_t m68k_trampolines[m68k_max_arguments + 1][12];

}  // namespace frame
