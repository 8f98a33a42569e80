// The libraries the system has built in (exec, dos, elf, utility, locale,
// timezone, intuition, bsdsocket, requester.class) and timer.device: static records, each with its interface
// "main". They are not in exec's library list; they are never loaded or
// expunged.
#pragma once

#include <cstdint>
#include <cstddef>

#include "platform/types.h"

namespace standin {

struct SystemLibrary {
  Library library;
  InterfaceData* main;  // the Data of the interface record, for constant initialisation
};

constexpr uint16 system_library_version = 53;

// A system library's Library header.
constexpr Library system_library_header(const char* name, uint16 version, uint16 revision) {
  return {.lib_Node = {nullptr, nullptr, NT_LIBRARY, 0, name},
          .lib_Flags = 0,
          .lib_ABIVersion = 0,
          .lib_NegSize = 0,
          .lib_PosSize = sizeof(SystemLibrary),
          .lib_Version = version,
          .lib_Revision = revision,
          .lib_IdString = name,
          .lib_Sum = 0,
          .lib_OpenCnt = 0};
}

SystemLibrary* find_system_library(const char* name);
SystemLibrary* system_library_of(Library* library);
// Counts an opener; false when the opener asks for a higher version.
bool open_system_library(SystemLibrary* library, uint32 version);
void close_system_library(SystemLibrary* library);
std::size_t system_libraries_open();

// The records, one per file.
extern SystemLibrary exec_library;
extern SystemLibrary dos_library;
extern SystemLibrary elf_library;
extern SystemLibrary utility_library;
extern SystemLibrary locale_library;
extern SystemLibrary timezone_library;
extern SystemLibrary intuition_library;
extern SystemLibrary socket_library;
extern SystemLibrary requester_class_library;
// timer.device: opened with OpenDevice, which counts its openers without a
// lock; GetInterface finds its interface "main" as for the libraries.
extern SystemLibrary timer_device;

}  // namespace standin
