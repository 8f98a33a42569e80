/*
 * Checks that every thread gets a task record of its own and that AtomicAdd returns the sum.
 */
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
  // Each thread is joined before the next starts, which is when an ended task's memory could most
  // easily be reused.
  std::thread([&] { first = exec->FindTask(exec, nullptr); }).join();
  std::thread([&] { second = exec->FindTask(exec, nullptr); }).join();
  EXPECT_NE(first, main_task);
  EXPECT_NE(second, first) << "an ended task's address is not given again";
}

TEST_F(Tasks, AtomicAddReturnsTheNewValue) {
  uint32 word = 5;
  EXPECT_EQ(exec->AtomicAdd(exec, &word, 3), 8u);
  EXPECT_EQ(exec->AtomicAdd(exec, &word, -8), 0u);
  // The word is unsigned, so 0 less 1 wraps round to the highest value.
  EXPECT_EQ(exec->AtomicAdd(exec, &word, -1), 0xFFFFFFFFu);
}

}  // namespace
