// utility.library: tag lists.
#include <cstdint>
#include "platform/utility.h"

#include "platform/system_interfaces.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// Puts the shared tag-walking helpers behind the library's main interface: each method drops its
// interface argument and forwards the rest, so lookups here and direct calls of the helpers give
// the same answers.
std::uintptr_t utility_get_tag_data(UtilityIFace*, Tag tag, std::uintptr_t default_value,
                                    const TagItem* tags) {
  return get_tag_data(tag, default_value, tags);
}

const TagItem* utility_find_tag_item(UtilityIFace*, Tag tag, const TagItem* tags) {
  return find_tag_item(tag, tags);
}

// The interface record points to the library and the library record below points back to this
// one's Data.
UtilityIFace utility_main{
    .Data = main_interface_data(&utility_library.library),
    .Obtain = interface_obtain<UtilityIFace>,
    .Release = interface_release<UtilityIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .GetTagData = utility_get_tag_data,
    .FindTagItem = utility_find_tag_item,
};

}  // namespace

SystemLibrary utility_library{system_library_header("utility.library", system_library_version, 0),
                              &utility_main.Data};

}  // namespace standin
