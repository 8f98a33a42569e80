#include <thread>

#include "platform_test.h"

namespace {

using Tasks = PlatformTest;

TEST_F(Tasks, EachThreadIsATaskOfItsOwn) {
  Task* main_task = exec->FindTask(exec, nullptr);
  ASSERT_NE(main_task, nullptr);
  EXPECT_EQ(main_task->tc_Node.ln_Type, NT_TASK);
  EXPECT_EQ(exec->FindTask(exec, nullptr), main_task);
  Task* first = nullptr;
  Task* second = nullptr;
  std::thread([&] { first = exec->FindTask(exec, nullptr); }).join();
  std::thread([&] { second = exec->FindTask(exec, nullptr); }).join();
  EXPECT_NE(first, main_task);
  EXPECT_NE(second, first) << "an ended task's address is not given again";
}

TEST_F(Tasks, AtomicAddReturnsTheNewValue) {
  uint32 word = 5;
  EXPECT_EQ(exec->AtomicAdd(exec, &word, 3), 8u);
  EXPECT_EQ(exec->AtomicAdd(exec, &word, -8), 0u);
  EXPECT_EQ(exec->AtomicAdd(exec, &word, -1), 0xFFFFFFFFu);
}

TEST_F(Tasks, CpuInfoAnswersFamilyAndVectorUnit) {
  uint32 family = 99;
  uint32 vector_unit = 99;
  const TagItem questions[] = {{GCIT_Family, reinterpret_cast<std::uintptr_t>(&family)},
                               {GCIT_VectorUnit, reinterpret_cast<std::uintptr_t>(&vector_unit)},
                               {TAG_DONE, 0}};
  exec->GetCPUInfoTags(exec, questions);
#ifdef __powerpc__
  EXPECT_EQ(family, 3u);
  EXPECT_EQ(vector_unit, VECTORTYPE_ALTIVEC);
#else
  EXPECT_EQ(family, 0u);
  EXPECT_EQ(vector_unit, 0u);
#endif
  uint32 default_family = family;
  uint32 default_vector_unit = vector_unit;
  standin_set_cpu(5, VECTORTYPE_ALTIVEC);
  exec->GetCPUInfoTags(exec, questions);
  EXPECT_EQ(family, 5u);
  EXPECT_EQ(vector_unit, VECTORTYPE_ALTIVEC);
  standin_set_cpu(default_family, default_vector_unit);
}

}  // namespace
