// ELF handles of loaded library files. A file has one handle of its own;
// OpenElfTags reopens it (the same handle, one more reference). A handle
// still reopened when its file is unloaded stays valid but has no file.
#pragma once

#include "platform/types.h"

namespace standin {
struct LibraryFile;
}

struct ElfHandle {
  standin::LibraryFile* file;
  uint32 references;  // the file's own, plus one per reopening
};

namespace standin {

ElfHandle* new_elf_handle(LibraryFile* file);
void release_file_elf_handle(ElfHandle* handle);

}  // namespace standin
