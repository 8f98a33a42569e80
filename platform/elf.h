// elf.library: handles of loaded ELF files and private copies of their data
// segment. The data segment of a file is its section "amiga_data"; the base
// value for a copy is the copy's address plus the reported offset.
#pragma once

#include "platform/types.h"

struct ElfHandle;

constexpr Tag OET_ElfHandle = 0x80000004;  // OpenElfTags: reopen this handle
constexpr Tag CET_ReClose = 0x80000005;    // CloseElfTags: close a reopened handle

struct ElfIFace {
  InterfaceData Data;
  uint32 (*Obtain)(ElfIFace* self);
  uint32 (*Release)(ElfIFace* self);
  void (*Expunge)(ElfIFace* self);
  Interface* (*Clone)(ElfIFace* self);

  ElfHandle* (*OpenElfTags)(ElfIFace* self, const TagItem* tags);
  void (*CloseElfTags)(ElfIFace* self, ElfHandle* handle, const TagItem* tags);
  // A fresh copy of the file's data segment as it is now; *offset receives
  // what to add to the copy's address to get its base value.
  APTR (*CopyDataSegment)(ElfIFace* self, ElfHandle* handle, uint32* offset);
  void (*FreeDataSegment)(ElfIFace* self, ElfHandle* handle, APTR copy);
};
