#include "platform/library_file.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/elf_handle.h"
#include "platform/elf_sections.h"
#include "platform/held.h"
#include "platform/resident_scan.h"
#include "platform/standin.h"

namespace standin {
namespace {

std::mutex files_lock;
std::set<LibraryFile*> loaded_files;
// PowerPC code reaches small data through a base register that points
// 0x8000 bytes into the segment, so that signed 16-bit displacements cover
// 64 KiB: a copy's base value is rarely its start.
std::atomic<uint32> base_offset_setting{0x8000};

std::optional<DataSegment> data_segment_of(const char* host_path, const link_map* object) {
  std::optional<ElfSection> section = find_elf_section(host_path, "amiga_data");
  if (!section) {
    return std::nullopt;
  }
  auto address = reinterpret_cast<const std::byte*>(object->l_addr + section->address);
  return DataSegment{address, section->size, section->alignment, data_base_offset_setting()};
}

}  // namespace

LibraryFile* load_library_file(const char* host_path) {
  void* dl_handle = dlopen(host_path, RTLD_NOW | RTLD_LOCAL);
  if (dl_handle == nullptr) {
    // A missing file is an ordinary failure; a file that does not load is worth a word.
    if (access(host_path, F_OK) == 0) {
      std::fprintf(stderr, "OpenLibrary: %s\n", dlerror());
    }
    return nullptr;
  }
  link_map* object = nullptr;
  const Resident* resident = nullptr;
  if (dlinfo(dl_handle, RTLD_DI_LINKMAP, &object) == 0) {
    resident = find_resident(object);
  }
  if (resident == nullptr) {
    dlclose(dl_handle);
    return nullptr;
  }
  auto file = new LibraryFile{dl_handle, host_path, resident, nullptr, data_segment_of(host_path, object)};
  file->elf = new_elf_handle(file);
  std::lock_guard guard(files_lock);
  loaded_files.insert(file);
  count_up(Held::loaded_file);
  return file;
}

uint32 data_base_offset_setting() { return base_offset_setting.load(std::memory_order_relaxed); }

void unload_library_file(LibraryFile* file) {
  {
    std::lock_guard guard(files_lock);
    loaded_files.erase(file);
  }
  release_file_elf_handle(file->elf);
  dlclose(file->dl_handle);
  delete file;
  count_down(Held::loaded_file);
}

BPTR seglist_of(const LibraryFile* file) { return reinterpret_cast<BPTR>(file); }

LibraryFile* library_file_of(BPTR seglist) {
  std::lock_guard guard(files_lock);
  auto found = loaded_files.find(reinterpret_cast<LibraryFile*>(seglist));
  return found != loaded_files.end() ? *found : nullptr;
}

}  // namespace standin

void standin_set_data_base_offset(uint32 offset) {
  standin::base_offset_setting.store(offset, std::memory_order_relaxed);
}
