// dos.library: what the system knows about a loaded segment list.
#include "platform/dos.h"

#include "platform/system_interfaces.h"
#include "platform/library_file.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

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

DOSIFace dos_main{
    .Data = main_interface_data(&dos_library.library),
    .Obtain = interface_obtain<DOSIFace>,
    .Release = interface_release<DOSIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .GetSegListInfoTags = get_seg_list_info_tags,
};

}  // namespace

SystemLibrary dos_library{system_library_header("dos.library", system_library_version, 0), &dos_main.Data};

}  // namespace standin
