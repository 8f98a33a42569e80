// timezone.library: the UTC offset a test sets.
#include <atomic>

#include "platform/system_interfaces.h"
#include "platform/locale.h"
#include "platform/standin.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// Keeps one process-wide UTC offset, zero until standin_set_timezone_offset stores another, and
// hands it out through the library's main interface. The offset is atomic, so a test may change it
// while another thread queries it.
std::atomic<int32> utc_offset{0};

uint32 get_timezone_attrs(TimezoneIFace*, const TagItem* tags) {
  return static_cast<uint32>(answer_tags(tags, [](const TagItem& item) {
    if (item.ti_Tag != TZA_UTCOffset) {
      // Any other tag is declined and its storage left untouched.
      return false;
    }
    *reinterpret_cast<int32*>(item.ti_Data) = utc_offset;
    return true;
  }));
}

TimezoneIFace timezone_main{
    .Data = main_interface_data(&timezone_library.library),
    .Obtain = interface_obtain<TimezoneIFace>,
    .Release = interface_release<TimezoneIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .GetTimezoneAttrs = get_timezone_attrs,
};

}  // namespace

SystemLibrary timezone_library{system_library_header("timezone.library", system_library_version, 0),
                               &timezone_main.Data};

}  // namespace standin

void standin_set_timezone_offset(int minutes) { standin::utc_offset = minutes; }
