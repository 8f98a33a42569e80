// dos.library: what the system knows about a loaded segment list.
#include "platform/dos.h"

#include "platform/dos_files.h"
#include "platform/dos_vars.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system_interfaces.h"
#include "platform/library_file.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// Returns 0 for a segment list that belongs to no loaded library file, just as when no tag is
// answered.
int32 get_seg_list_info_tags(DOSIFace*, BPTR seglist, const TagItem* tags) {
  LibraryFile* file = library_file_of(seglist);
  if (file == nullptr) {
    return 0;
  }
  return answer_tags(tags, [file](const TagItem& item) {
    if (item.ti_Tag != GSLI_ElfHandle) {
      return false;
    }
    *reinterpret_cast<ElfHandle**>(item.ti_Data) = file->elf;
    return true;
  });
}

// The variables that tests set, then the host's environment, stand for the
// platform's environment variables.
int32 get_var(DOSIFace*, CONST_STRPTR name, STRPTR buffer, int32 size, uint32) {
  // Owns the text that value may point to, so it has to live until the copy below is done.
  std::string set_value;
  const char* value = dos_variable(name, set_value) ? set_value.c_str() : std::getenv(name);
  if (value == nullptr) {
    // Tells an unset variable from an empty one, which gives 0.
    return -1;
  }
  // Nothing is written here, not even the closing 0; size - 1 would otherwise turn into a huge
  // unsigned count.
  if (size <= 0) {
    return 0;
  }
  // With size 4 and the value "abcdef", min(6, 3) stores "abc" and a 0, and 3 is returned.
  std::size_t stored = std::min(std::strlen(value), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, value, stored);
  buffer[stored] = '\0';
  return static_cast<int32>(stored);
}

// Refers to dos_library, defined further down, which in turn points back here; only addresses are
// exchanged.
DOSIFace dos_main{
    .Data = main_interface_data(&dos_library.library),
    .Obtain = interface_obtain<DOSIFace>,
    .Release = interface_release<DOSIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .GetSegListInfoTags = get_seg_list_info_tags,
    .GetVar = get_var,
    .FOpen = dos_fopen,
    .FClose = dos_fclose,
    .FRead = dos_fread,
    .FWrite = dos_fwrite,
    .FGets = dos_fgets,
    .FFlush = dos_fflush,
    .GetFilePosition = dos_get_file_position,
    .ChangeFilePosition = dos_change_file_position,
    .IoErr = dos_io_err,
    .SetIoErr = dos_set_io_err,
    .AddPart = dos_add_part,
};

}  // namespace

SystemLibrary dos_library{system_library_header("dos.library", system_library_version, 0), &dos_main.Data};

}  // namespace standin
