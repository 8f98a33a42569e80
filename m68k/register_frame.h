// The emulator's register frame of a 68k call and the numbering of its
// registers: d0-d7 are 0-7, a0-a7 are 8-15, as they lie in the frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace m68k {

// Each register is a word in the platform's byte order (big-endian).
struct M68kRegisterFrame {
  std::uint32_t d[8];
  std::uint32_t a[8];

  std::uint32_t word(unsigned reg) const { return reg < 8 ? d[reg] : a[reg - 8]; }
};
static_assert(offsetof(M68kRegisterFrame, a) == 0x20 && sizeof(M68kRegisterFrame) == 0x40);

enum m68k_register : std::uint8_t { d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, a7 };

}  // namespace m68k
