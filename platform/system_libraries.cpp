/*
 * Looks up the system's static library records by name or base address and counts their openers.
 * Successful opens must be paired with closes; one mutex guards the counting done here.
 */
#include <cstdint>
#include "platform/system_libraries.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace standin {
namespace {

// A record left out of this list is found neither by name nor by base, and its openers are missing
// from the total.
const std::array<SystemLibrary*, 10> system_libraries{
    &exec_library,   &dos_library,      &elf_library,       &utility_library, &locale_library,
    &timezone_library, &intuition_library, &socket_library, &timer_device,
    &requester_class_library,
};

std::mutex open_count_lock;

}  // namespace

SystemLibrary* find_system_library(const char* name) {
  for (SystemLibrary* library : system_libraries) {
    if (std::strcmp(library->library.lib_Node.ln_Name, name) == 0) {
      return library;
    }
  }
  return nullptr;
}

// Compares addresses only, so it accepts any Library pointer, and nullptr means that the base is
// not a system library.
SystemLibrary* system_library_of(Library* library) {
  for (SystemLibrary* system_library : system_libraries) {
    if (&system_library->library == library) {
      return system_library;
    }
  }
  return nullptr;
}

bool open_system_library(SystemLibrary* library, uint32 version) {
  // An equal version will do: a library of version 53 opens for 53 and refuses 54, uncounted.
  if (version > library->library.lib_Version) {
    return false;
  }
  std::lock_guard guard(open_count_lock);
  ++library->library.lib_OpenCnt;
  return true;
}

void close_system_library(SystemLibrary* library) {
  std::lock_guard guard(open_count_lock);
  // Stops here, since counting down from 0 would wrap around.
  if (library->library.lib_OpenCnt == 0) {
    std::fprintf(stderr, "CloseLibrary: %s is not open\n", library->library.lib_Node.ln_Name);
    std::abort();
  }
  --library->library.lib_OpenCnt;
}

std::size_t system_libraries_open() {
  std::lock_guard guard(open_count_lock);
  std::size_t open = 0;
  for (const SystemLibrary* library : system_libraries) {
    open += library->library.lib_OpenCnt;
  }
  return open;
}

}  // namespace standin
