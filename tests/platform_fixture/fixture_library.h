// The records of "fixture.library", a library file built for the loader
// tests: it is loaded the way the system loads any library, and makes a
// copy of itself with its own data copy for every opener.
#pragma once

#include "platform/dos.h"
#include "platform/elf.h"
#include "platform/exec.h"

inline constexpr const char* fixture_library_name = "fixture.library";
inline constexpr uint16 fixture_library_version = 1;
inline constexpr uint32 fixture_initial_marker = 0x600DF00D;

struct FixtureBase {
  Library library;
  FixtureBase* master;  // the master itself in the master
  BPTR seglist;         // master: the file's segment list
  ExecIFace* exec;
  Library* dos_base;  // master
  DOSIFace* dos;
  Library* elf_base;  // master
  ElfIFace* elf;
  ElfHandle* elf_handle;  // master: the file's handle, reopened
  APTR master_block;      // master: memory of its own, from AllocVecTags
  APTR data_copy;         // copy: this opener's copy of the data segment
  uint32 data_offset;     // copy: its base value less its address
};

// The data segment of the file (its section "amiga_data").
struct FixtureData {
  uint32 marker;
};

struct FixtureIFace {
  InterfaceData Data;
  uint32 (*Obtain)(FixtureIFace* self);
  uint32 (*Release)(FixtureIFace* self);
  void (*Expunge)(FixtureIFace* self);
  Interface* (*Clone)(FixtureIFace* self);

  // The marker in this opener's data copy.
  uint32 (*Marker)(FixtureIFace* self);
  // Writes the marker in the file's own data segment.
  void (*SetFileMarker)(FixtureIFace* self, uint32 marker);
};
