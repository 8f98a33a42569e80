#include "m68k/manager_stubs.h"

#include "m68k/library_interfaces.h"

namespace m68k {

std::uint32_t m68k_open_stub(M68kRegisterFrame* frame) {
  LibraryManagerInterface* manager = manager_interface_of(*frame);
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(manager->Open(manager, 0)));
}

std::uint32_t m68k_close_stub(M68kRegisterFrame* frame) {
  LibraryManagerInterface* manager = manager_interface_of(*frame);
  return static_cast<std::uint32_t>(manager->Close(manager));
}

std::uint32_t m68k_expunge_stub(M68kRegisterFrame*) { return 0; }

std::uint32_t m68k_reserved_stub(M68kRegisterFrame*) { return 0; }

std::uint32_t m68k_null_stub(M68kRegisterFrame*) { return 0; }

}  // namespace m68k
