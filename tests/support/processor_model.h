// The processor the tests run on, as the ppc target's emulator names it
// (cmake/ppc-emulator sets QEMU_CPU), and whether the AltiVec forms can run
// there.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/standin.h"

namespace qz_test {

struct processor_model {
  const char* name;  // qemu's model name
  bool altivec;
};

// The model the ppc tests run on, or nullptr: on the host, or under an
// emulator that does not name one of the models the tests know.
inline const processor_model* running_processor_model() {
#ifdef __powerpc__
  static const processor_model known[] = {{"7450", true}, {"750", false}};
  const char* named = std::getenv("QEMU_CPU");
  for (const auto& model : known) {
    if (named != nullptr && std::strcmp(named, model.name) == 0) return &model;
  }
#endif
  return nullptr;
}

constexpr const char* no_altivec_unit = "the processor has no AltiVec unit";

// True where the build has AltiVec forms and the processor, as the
// platform reports it, has no AltiVec unit to run them: a test that forces
// them (by the capability word or by calling them) skips them then, with
// the reason no_altivec_unit.
inline bool altivec_forms_cannot_run() {
#ifdef QZ_PPC_ASM
  uint32 unit = 0;
  const TagItem questions[] = {{GCIT_VectorUnit, reinterpret_cast<std::uintptr_t>(&unit)},
                               {TAG_DONE, 0}};
  ExecIFace* exec = standin_exec();
  exec->GetCPUInfoTags(exec, questions);
  return unit != VECTORTYPE_ALTIVEC;
#else
  return false;
#endif
}

}  // namespace qz_test
