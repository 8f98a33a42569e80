// The 68k vector: one trap record per jump-table entry, each naming the
// native stub that serves it.
#pragma once

#include <cstdint>

#include "m68k/register_frame.h"

namespace m68k {

using m68k_stub = std::uint32_t (*)(M68kRegisterFrame* frame);

// The instruction words 0x4EF8 0x0000 and trap type 4 are stored byte by
// byte, big-endian, whatever the target; the stub's address is a native
// pointer (32 bits on the platform, so the record has 10 bytes there).
struct [[gnu::packed]] M68kTrapRecord {
  std::uint8_t instruction[4];
  std::uint8_t type[2];
  m68k_stub function;
};
static_assert(sizeof(void*) != 4 || sizeof(M68kTrapRecord) == 10);

constexpr M68kTrapRecord m68k_trap_record(m68k_stub function) {
  return {{0x4E, 0xF8, 0x00, 0x00}, {0x00, 0x04}, function};
}

inline constexpr int m68k_entry_count = 5377;

// Element n-1 serves entry n; the vector ends with -1. The system builds
// every library copy's jump table from it; the library never reads it.
extern const M68kTrapRecord* const m68k_vector_table[m68k_entry_count + 1];

}  // namespace m68k
