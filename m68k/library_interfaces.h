// A 68k caller's library copy: the base in a6, and behind its positive
// part the system's LibraryExtension with the copy's two interfaces. Looked
// up on every call, so each copy's jump table reaches its own interfaces.
#pragma once

#include <cstdint>

#include "interfaces/quorza.h"
#include "m68k/register_frame.h"
#include "platform/exec.h"

namespace m68k {

inline const LibraryExtension& library_extension_of(const M68kRegisterFrame& frame) {
  auto* base = reinterpret_cast<const Library*>(static_cast<std::uintptr_t>(frame.a[a6 - a0]));
  return *reinterpret_cast<const LibraryExtension*>(reinterpret_cast<const std::byte*>(base) + base->lib_PosSize);
}

inline QuorzaIFace* main_interface_of(const M68kRegisterFrame& frame) {
  return reinterpret_cast<QuorzaIFace*>(library_extension_of(frame).main);
}

inline LibraryManagerInterface* manager_interface_of(const M68kRegisterFrame& frame) {
  return reinterpret_cast<LibraryManagerInterface*>(library_extension_of(frame).manager);
}

}  // namespace m68k
