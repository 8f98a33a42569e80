// elf.library: ELF handles of loaded library files and private copies of
// their data segment.
#include <cstdint>
#include "platform/elf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/elf_handle.h"
#include "platform/held.h"
#include "platform/system_interfaces.h"
#include "platform/library_file.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// Guards every handle's fields and the sets below.
std::mutex elf_lock;
// The open, close and copy calls look an address up here before reading through it, so a pointer
// that is not in the set is never dereferenced by them.
std::set<ElfHandle*> live_handles;
std::set<void*> data_copies;

constexpr std::size_t data_copy_alignment = 16;

[[noreturn]] void unknown_handle(const char* call, ElfHandle* handle) {
  std::fprintf(stderr, "%s: %p is not an ELF handle\n", call, static_cast<void*>(handle));
  std::abort();
}

// With elf_lock held: drops one reference, and the handle with the last.
void drop_reference(ElfHandle* handle) {
  // Erasing and deleting happen under the same lock, so no other call can find a handle in the set
  // that is already freed.
  if (--handle->references == 0) {
    live_handles.erase(handle);
    delete handle;
  }
}

ElfHandle* open_elf_tags(ElfIFace*, const TagItem* tags) {
  // Without the tag the default 0 gives a null handle, which is refused below.
  auto handle = reinterpret_cast<ElfHandle*>(get_tag_data(OET_ElfHandle, 0, tags));
  std::lock_guard guard(elf_lock);
  // The file field may be read only after the set has confirmed the handle. A handle whose file
  // was unloaded cannot be reopened, even while earlier reopenings keep it alive.
  if (handle == nullptr || !live_handles.contains(handle) || handle->file == nullptr) {
    return nullptr;
  }
  ++handle->references;
  // Counts reopenings only; the file's own handle from new_elf_handle is not included.
  count_up(Held::elf_handle);
  return handle;
}

// Only reopened handles are ever closed by callers: the file's own handle
// goes with the file.
void close_elf_tags(ElfIFace*, ElfHandle* handle, const TagItem*) {
  if (handle == nullptr) {
    return;
  }
  std::lock_guard guard(elf_lock);
  if (!live_handles.contains(handle)) {
    unknown_handle("CloseElfTags", handle);
  }
  // While the file is loaded, one reference is its own, so a count of 1 means that no reopening is
  // left to close. Once file is null that reference is gone, and a count of 1 is the last
  // reopening.
  if (handle->file != nullptr && handle->references == 1) {
    std::fprintf(stderr, "CloseElfTags: %p was not reopened\n", static_cast<void*>(handle));
    std::abort();
  }
  drop_reference(handle);
  count_down(Held::elf_handle);
}

APTR copy_data_segment(ElfIFace*, ElfHandle* handle, uint32* offset) {
  std::lock_guard guard(elf_lock);
  if (!live_handles.contains(handle)) {
    unknown_handle("CopyDataSegment", handle);
  }
  if (handle->file == nullptr || !handle->file->data_segment) {
    return nullptr;
  }
  const DataSegment& segment = *handle->file->data_segment;
  // The stricter alignment wins: a segment alignment of 4 gives 16, one of 64 gives 64. When this
  // fails, offset is left unwritten.
  void* copy = host_allocate(segment.size, std::max(segment.alignment, data_copy_alignment));
  if (copy == nullptr) {
    return nullptr;
  }
  std::memcpy(copy, segment.address, segment.size);
  data_copies.insert(copy);
  count_up(Held::data_copy);
  *offset = segment.base_offset;
  return copy;
}

void free_data_segment(ElfIFace*, ElfHandle*, APTR copy) {
  if (copy == nullptr) {
    return;
  }
  std::lock_guard guard(elf_lock);
  // Erasing doubles as the check: a second free of the same copy finds no entry and aborts before
  // host_free is reached. The handle is not consulted, so a copy can be freed after its file is
  // gone.
  if (data_copies.erase(copy) == 0) {
    std::fprintf(stderr, "FreeDataSegment: %p is not a data segment copy\n", copy);
    std::abort();
  }
  host_free(copy);
  count_down(Held::data_copy);
}

ElfIFace elf_main{
    .Data = main_interface_data(&elf_library.library),
    .Obtain = interface_obtain<ElfIFace>,
    .Release = interface_release<ElfIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .OpenElfTags = open_elf_tags,
    .CloseElfTags = close_elf_tags,
    .CopyDataSegment = copy_data_segment,
    .FreeDataSegment = free_data_segment,
};

}  // namespace

SystemLibrary elf_library{system_library_header("elf.library", system_library_version, 0), &elf_main.Data};

ElfHandle* new_elf_handle(LibraryFile* file) {
  auto handle = new ElfHandle{file, 1};
  std::lock_guard guard(elf_lock);
  live_handles.insert(handle);
  return handle;
}

void release_file_elf_handle(ElfHandle* handle) {
  std::lock_guard guard(elf_lock);
  // Comes before the drop, which may delete the handle. A file reopened once has 2 references:
  // unloading clears file and leaves 1, and the later CloseElfTags takes it to 0 and deletes the
  // handle.
  handle->file = nullptr;
  drop_reference(handle);
}

}  // namespace standin
