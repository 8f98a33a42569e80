// The stubs of entries 1-4, of the manager interface "__library", and the
// one stub that all reserved entries share.
#pragma once

#include <cstdint>

#include "m68k/register_frame.h"

namespace m68k {

// Open with version 0, whatever d0 holds: the base of the opener's copy, or 0.
std::uint32_t m68k_open_stub(M68kRegisterFrame* frame);
// Close: its result unchanged.
std::uint32_t m68k_close_stub(M68kRegisterFrame* frame);
// The library is expunged only through its manager interface: 0.
std::uint32_t m68k_expunge_stub(M68kRegisterFrame* frame);
// Entry 4: 0.
std::uint32_t m68k_reserved_stub(M68kRegisterFrame* frame);
// Every reserved entry from 5 on: 0.
std::uint32_t m68k_null_stub(M68kRegisterFrame* frame);

}  // namespace m68k
