#include "platform/cpu_info.h"

#include "platform_test.h"
#include "support/processor_model.h"

namespace {

using standin::hwcap_altivec;
using standin::hwcap_fpu;

struct CpuInfoAnswer {
  uint32 family;
  uint32 vector_unit;
};

CpuInfoAnswer ask(ExecIFace* exec) {
  CpuInfoAnswer answer{99, 99};
  const TagItem questions[] = {{GCIT_Family, reinterpret_cast<std::uintptr_t>(&answer.family)},
                               {GCIT_VectorUnit, reinterpret_cast<std::uintptr_t>(&answer.vector_unit)},
                               {TAG_DONE, 0}};
  exec->GetCPUInfoTags(exec, questions);
  return answer;
}

using CpuInfo = PlatformTest;

TEST(CpuInfoFrom, FamilyFromThePlatformNameElseFromTheBits) {
  const struct {
    unsigned long hwcap;
    const char* platform;
    uint32 family;
    uint32 vector_unit;
  } cases[] = {
      // What qemu-user gives: the bits alone.
      {hwcap_fpu | hwcap_altivec, nullptr, 3, VECTORTYPE_ALTIVEC},
      {hwcap_fpu, nullptr, 0, 0},
      {0, nullptr, 8, 0},
      {hwcap_altivec, nullptr, 8, VECTORTYPE_ALTIVEC},
      // A platform name wins over the bits, and AltiVec follows its bit.
      {hwcap_fpu, "ppc750", 2, 0},
      {hwcap_fpu | hwcap_altivec, "ppc7450", 3, VECTORTYPE_ALTIVEC},
      {hwcap_fpu, "ppc7400", 3, 0},
      {hwcap_fpu, "ppc604", 1, 0},
      {hwcap_fpu, "ppc440", 4, 0},
      {hwcap_fpu | hwcap_altivec, "pa6t", 5, VECTORTYPE_ALTIVEC},
      {hwcap_fpu, "ppce5500", 7, 0},
      {0, "ppc8540", 8, 0},
      // A name it does not know, or one that only starts like a known one.
      {hwcap_fpu, "ppc970", 0, 0},
      {hwcap_fpu | hwcap_altivec, "ppc7450x", 3, VECTORTYPE_ALTIVEC},
  };
  for (const auto& c : cases) {
    const standin::CpuInfo info = standin::cpu_info_from(c.hwcap, c.platform);
    EXPECT_EQ(info.family, c.family) << c.hwcap << " " << (c.platform ? c.platform : "none");
    EXPECT_EQ(info.vector_unit, c.vector_unit) << c.hwcap << " " << (c.platform ? c.platform : "none");
  }
}

// The answer is that of the processor the test runs on: under the ppc
// target's emulator its model, the host without a family or vector unit.
TEST_F(CpuInfo, AnswersTheProcessorItRunsOn) {
  const CpuInfoAnswer answer = ask(exec);
#ifdef __powerpc__
  const qz_test::processor_model* model = qz_test::running_processor_model();
  if (model == nullptr) GTEST_SKIP() << "the emulator names no processor model the test knows";
  // qemu-user gives no platform name, so the family follows the bits.
  EXPECT_EQ(answer.family, model->altivec ? 3u : 0u) << model->name;
  EXPECT_EQ(answer.vector_unit, model->altivec ? VECTORTYPE_ALTIVEC : 0u) << model->name;
#else
  EXPECT_EQ(answer.family, 0u);
  EXPECT_EQ(answer.vector_unit, 0u);
#endif
}

TEST_F(CpuInfo, TestsMayChangeTheAnswer) {
  const CpuInfoAnswer running = ask(exec);
  standin_set_cpu(5, VECTORTYPE_ALTIVEC);
  const CpuInfoAnswer changed = ask(exec);
  EXPECT_EQ(changed.family, 5u);
  EXPECT_EQ(changed.vector_unit, VECTORTYPE_ALTIVEC);
  standin_set_cpu(running.family, running.vector_unit);
  const CpuInfoAnswer back = ask(exec);
  EXPECT_EQ(back.family, running.family);
  EXPECT_EQ(back.vector_unit, running.vector_unit);
}

}  // namespace
