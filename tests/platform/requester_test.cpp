#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/intuition.h"
#include "platform_test.h"

namespace {

class RequesterTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    standin_take_requesters();
    base_ = exec->OpenLibrary(exec, "intuition.library", 50);
    ASSERT_NE(base_, nullptr);
    intuition_ = reinterpret_cast<IntuitionIFace*>(exec->GetInterface(exec, base_, "main", 1, nullptr));
    ASSERT_NE(intuition_, nullptr);
  }
  void TearDown() override {
    exec->DropInterface(exec, reinterpret_cast<Interface*>(intuition_));
    exec->CloseLibrary(exec, base_);
    PlatformTest::TearDown();
  }

  // Body and button formats draw on the one argument array: the buttons go on where the body left
  // off.
  int32 show(const char* body, const char* buttons, const uintptr_t* args) {
    EasyStruct es{sizeof(EasyStruct), 0, "Title", body, buttons, nullptr, nullptr};
    return intuition_->EasyRequestArgs(intuition_, nullptr, &es, nullptr, args);
  }

  Library* base_ = nullptr;
  IntuitionIFace* intuition_ = nullptr;
};

TEST_F(RequesterTest, RecordsAndAnswersWithTheFirstButton) {
  // The body uses up the first three values, and the fourth, "Again", goes to the %s of the
  // buttons. %% takes no argument and gives a single percent sign.
  const uintptr_t args[] = {reinterpret_cast<uintptr_t>("disk"), 7, static_cast<uintptr_t>(-2),
                            reinterpret_cast<uintptr_t>("Again")};
  EXPECT_EQ(show("Insert %s %ld %d%%", "%s|Cancel", args), 1);
  // A single button is also the last one, so it answers 0 and not 1.
  EXPECT_EQ(show("Only one", "Abort", nullptr), 0);
  std::vector<StandinRequester> shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Title");
  EXPECT_EQ(shown[0].body, "Insert disk 7 -2%");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Again", "Cancel"}));
  EXPECT_EQ(shown[0].answer, 1);
  EXPECT_EQ(shown[1].buttons, std::vector<std::string>{"Abort"});
  EXPECT_TRUE(standin_take_requesters().empty());
}

TEST_F(RequesterTest, ScriptedAnswersComeInOrder) {
  standin_queue_requester_answer(0);
  standin_queue_requester_answer(2);
  // Numbers run from the left, with the last button as 0: Yes is 1, Maybe is 2, No is 0. The third
  // call finds the queue empty and gets the default, 1.
  EXPECT_EQ(show("a", "Yes|Maybe|No", nullptr), 0);
  EXPECT_EQ(show("b", "Yes|Maybe|No", nullptr), 2);
  EXPECT_EQ(show("c", "Yes|Maybe|No", nullptr), 1);
  standin_take_requesters();
}

TEST_F(RequesterTest, WaitWithoutSignalsStopsTheTaskForGood) {
  std::atomic<Task*> task{nullptr};
  // exec is copied into the lambda because this thread outlives the test and its fixture; reaching
  // it through this would read a destroyed object. The thread never comes back from Wait, so it is
  // detached, not joined.
  std::thread([&, exec = exec] {
    task = exec->FindTask(exec, nullptr);
    exec->Wait(exec, 0);
  }).detach();
  // Bounds the polling, so that a task that is not reported as stopped fails the test instead of
  // hanging it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((task == nullptr || !standin_task_stopped(task)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(task.load(), nullptr);
  EXPECT_TRUE(standin_task_stopped(task));
  // The mark belongs to the one task: the thread running the test is not stopped.
  EXPECT_FALSE(standin_task_stopped(exec->FindTask(exec, nullptr)));
}

}  // namespace
