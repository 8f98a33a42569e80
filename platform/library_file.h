// A library file loaded from disk: the host's shared object, its resident
// tag, its ELF handle and the place of its data segment. The file's segment
// list is the address of this record.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/exec.h"

struct ElfHandle;

namespace standin {

struct DataSegment {
  const std::byte* address;
  std::size_t size;
  std::size_t alignment;
  // What CopyDataSegment reports: the distance from a copy's start to its
  // base value, fixed when the file is loaded.
  uint32 base_offset;
};

struct LibraryFile {
  void* dl_handle;
  std::string host_path;
  const Resident* resident;
  ElfHandle* elf;
  std::optional<DataSegment> data_segment;
};

// The loaded file, or nullptr when it cannot be loaded or holds no
// resident tag.
LibraryFile* load_library_file(const char* host_path);
void unload_library_file(LibraryFile* file);

// The base offset that files loaded from now on report
// (standin_set_data_base_offset).
uint32 data_base_offset_setting();

BPTR seglist_of(const LibraryFile* file);
// nullptr when no loaded file has this segment list.
LibraryFile* library_file_of(BPTR seglist);

}  // namespace standin
