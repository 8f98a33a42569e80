#include <gtest/gtest.h>

#include "crypto/ppc_arch.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"

namespace {

struct cpu_case {
  uint32 family;
  uint32 vector_unit;
  uint16 exec_version;
  uint16 exec_revision;
  std::uint32_t expected;
};

// The tests change what the platform answers; the answer of the processor
// they run on comes back after each.
class CpuAnswerTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // GetCPUInfoTags writes each answer through the pointer in its tag, and TAG_DONE ends the
    // list.
    const TagItem questions[] = {{GCIT_Family, reinterpret_cast<std::uintptr_t>(&family_)},
                                 {GCIT_VectorUnit, reinterpret_cast<std::uintptr_t>(&vector_unit_)},
                                 {TAG_DONE, 0}};
    ExecIFace* exec = standin_exec();
    exec->GetCPUInfoTags(exec, questions);
  }
  void TearDown() override {
    standin_set_cpu(family_, vector_unit_);
    OpenerTest::TearDown();
  }

 private:
  uint32 family_ = 0;
  uint32 vector_unit_ = 0;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class CapabilityTest : public CpuAnswerTest, public ::testing::WithParamInterface<cpu_case> {};

TEST_P(CapabilityTest, ProbeSetsTheBitsOfTheCpu) {
  const cpu_case& c = GetParam();
  standin_set_cpu(c.family, c.vector_unit);
  opener().exec_library().lib_Version = c.exec_version;
  opener().exec_library().lib_Revision = c.exec_revision;
  TOLVANE_cpuid_setup();
  EXPECT_EQ(*TOLVANE_ppccap_P, c.expected);
}

// Version and revision count as a pair: 51.12 and 53.0 allow AltiVec, while 51.11 and 50.99 do
// not, however high the revision. Family 8 gets no floating-point bit, and families 5 and 7 also
// get PPC_FPU64.
INSTANTIATE_TEST_SUITE_P(
    Cpus, CapabilityTest,
    ::testing::Values(cpu_case{8, VECTORTYPE_ALTIVEC, 51, 12, PPC_ALTIVEC},
                      cpu_case{5, VECTORTYPE_ALTIVEC, 51, 11, PPC_FPU | PPC_FPU64},
                      cpu_case{7, 0, 52, 0, PPC_FPU | PPC_FPU64},
                      cpu_case{3, VECTORTYPE_ALTIVEC, 53, 0, PPC_FPU | PPC_ALTIVEC},
                      cpu_case{3, VECTORTYPE_ALTIVEC, 50, 99, PPC_FPU},
                      cpu_case{0, 2, 53, 0, PPC_FPU}));

using CapabilityInitTest = CpuAnswerTest;

// The base step of initialisation runs the probe, in each opener once.
TEST_F(CapabilityInitTest, InitialisationProbesPerOpener) {
  standin_set_cpu(3, VECTORTYPE_ALTIVEC);
  EXPECT_EQ(*TOLVANE_ppccap_P, 0u);
  ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_BASE_ONLY, nullptr), 1);
  EXPECT_EQ(*TOLVANE_ppccap_P, PPC_FPU | PPC_ALTIVEC);
  standin_set_cpu(8, 0);
  other_opener().run_in_task([] {
    // The other opener starts with a word of its own, not with the bits just found for the first
    // one.
    EXPECT_EQ(*TOLVANE_ppccap_P, 0u);
    TOLVANE_init_crypto(TOLVANE_INIT_BASE_ONLY, nullptr);
    EXPECT_EQ(*TOLVANE_ppccap_P, 0u);
  });
  // The probe in the other opener saw a different processor, yet the first opener's word is
  // unchanged.
  EXPECT_EQ(*TOLVANE_ppccap_P, PPC_FPU | PPC_ALTIVEC);
}

}  // namespace
