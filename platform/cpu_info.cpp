// GetCPUInfoTags: the processor family and the vector unit, as the target
// would report them unless a test says otherwise.
#include <atomic>

#include "platform/exec_calls.h"
#include "platform/standin.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

#ifdef __powerpc__
constexpr uint32 default_family = 3;
constexpr uint32 default_vector_unit = VECTORTYPE_ALTIVEC;
#else
constexpr uint32 default_family = 0;
constexpr uint32 default_vector_unit = 0;
#endif

std::atomic<uint32> cpu_family{default_family};
std::atomic<uint32> cpu_vector_unit{default_vector_unit};

}  // namespace

void exec_get_cpu_info_tags(ExecIFace*, const TagItem* tags) {
  answer_tags(tags, [](const TagItem& item) {
    auto answer = reinterpret_cast<uint32*>(item.ti_Data);
    switch (item.ti_Tag) {
      case GCIT_Family:
        *answer = cpu_family;
        return true;
      case GCIT_VectorUnit:
        *answer = cpu_vector_unit;
        return true;
      default:
        return false;
    }
  });
}

}  // namespace standin

void standin_set_cpu(uint32 family, uint32 vector_unit) {
  standin::cpu_family = family;
  standin::cpu_vector_unit = vector_unit;
}
