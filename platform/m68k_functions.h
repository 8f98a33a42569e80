// The region of emulated addresses where 68k functions live. Its first
// slot is the return address that ends an EmulateTags call.
#pragma once

#include <cstdint>

#include "platform/standin.h"

namespace standin {

struct M68kFunction {
  M68kHandler handler;
  void* user;
};

bool in_m68k_region(std::uintptr_t address);
std::uintptr_t emulator_return_address();
// The function at an address of the region; aborts for a slot not in use.
M68kFunction m68k_function_at(std::uintptr_t address);

}  // namespace standin
