// The library base record, used for the master and for every opener's copy.
#pragma once

#include "platform/exec.h"

struct PtrTable;

struct LibBase {
  Library library;
  LibBase* master;          // the master itself in the master, else the master
  Library* elf_base;        // master: elf.library
  Interface* elf_iface;     // master: its interface "main"
  struct ElfHandle* elf_handle;  // master: the file's own ELF handle, reopened
  void* data_copy;          // copy: this opener's data copy; NULL once freed
  BPTR seglist;             // master: the file's segment list; 0 in a copy
  Library* exec_base;
  SignalSemaphore open_sem;  // master: serialises opens
  uint32 opener_number;      // copy: 1 for the first opener of the master's life
  SignalSemaphore table_sem;  // master: guards task_table and opener_counter
  PtrTable* task_table;       // master: task contexts of all openers
  uint32 opener_counter;      // master: openers numbered so far; only grows
};

inline constexpr const char* library_name = "quorza_v111e.library";
inline constexpr uint16 library_version = 4;
inline constexpr uint16 library_revision = 10;
