// GetCPUInfoTags: the processor family and the vector unit of the processor
// the program runs on, unless a test says otherwise. The host has neither.
#include "platform/cpu_info.h"

#include <atomic>
#include <cstring>

#ifdef __powerpc__
#include <sys/auxv.h>
#endif

#include "platform/exec_calls.h"
#include "platform/standin.h"
#include "platform/tag_walk.h"

namespace standin {

CpuInfo cpu_info_from(unsigned long hwcap, const char* platform) {
  // The exec library's families of the processors the platform runs on,
  // by Linux's platform names.
  static const struct {
    const char* name;
    uint32 family;
  } families[] = {{"ppc601", 1},   {"ppc603", 1},   {"ppc604", 1}, {"ppc750", 2},
                  {"ppc7400", 3},  {"ppc7450", 3},  {"ppc405", 4}, {"ppc440", 4},
                  {"ppc440gp", 4}, {"ppc470", 4},   {"pa6t", 5},   {"ppce5500", 7},
                  {"ppc8540", 8}};
  const uint32 vector_unit = (hwcap & hwcap_altivec) != 0 ? VECTORTYPE_ALTIVEC : 0;
  if (platform != nullptr) {
    for (const auto& f : families) {
      if (std::strcmp(platform, f.name) == 0) return {f.family, vector_unit};
    }
  }
  if ((hwcap & hwcap_fpu) == 0) return {8, vector_unit};
  if (vector_unit == VECTORTYPE_ALTIVEC) return {3, vector_unit};
  return {0, vector_unit};
}

namespace {

CpuInfo running_cpu() {
#ifdef __powerpc__
  static_assert(hwcap_altivec == PPC_FEATURE_HAS_ALTIVEC && hwcap_fpu == PPC_FEATURE_HAS_FPU);
  return cpu_info_from(getauxval(AT_HWCAP), reinterpret_cast<const char*>(getauxval(AT_PLATFORM)));
#else
  return {0, 0};
#endif
}

// Made at the first question, so that no start-up order matters.
struct CpuAnswer {
  std::atomic<uint32> family;
  std::atomic<uint32> vector_unit;
};

CpuAnswer& cpu_answer() {
  static CpuAnswer answer = [] {
    const CpuInfo cpu = running_cpu();
    return CpuAnswer{cpu.family, cpu.vector_unit};
  }();
  return answer;
}

}  // namespace

void exec_get_cpu_info_tags(ExecIFace*, const TagItem* tags) {
  answer_tags(tags, [](const TagItem& item) {
    auto answer = reinterpret_cast<uint32*>(item.ti_Data);
    switch (item.ti_Tag) {
      case GCIT_Family:
        *answer = cpu_answer().family;
        return true;
      case GCIT_VectorUnit:
        *answer = cpu_answer().vector_unit;
        return true;
      default:
        return false;
    }
  });
}

}  // namespace standin

void standin_set_cpu(uint32 family, uint32 vector_unit) {
  standin::cpu_answer().family = family;
  standin::cpu_answer().vector_unit = vector_unit;
}
