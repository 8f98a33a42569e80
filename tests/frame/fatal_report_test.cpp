#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "frame/fatal_report.h"
#include "frame/globals.h"
#include "frame/platform_libraries.h"
#include "frame/runtime_report.h"
#include "support/opener_fixture.h"
#include "tolvane/fatal.h"

namespace {

class FatalReportTest : public qz_test::OpenerTest {
 protected:
  // The opener's set-up opened intuition.library.
  void SetUp() override {
    OpenerTest::SetUp();
    standin_take_requesters();
  }
};

TEST_F(FatalReportTest, MessageIsShownVerbatimAndCut) {
  TOLVANE_show_fatal("rate %s", "100%s done");
  std::string longer(600, 'x');
  TOLVANE_show_fatal("%s", longer.c_str());
  std::vector<StandinRequester> shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Quorza/Tolvane internal error");
  EXPECT_EQ(shown[0].body, "rate 100%s done");
  EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"Abort"});
  EXPECT_EQ(shown[1].body, std::string(511, 'x'));
}

TEST_F(FatalReportTest, RuntimeErrorOutput) {
  EXPECT_EQ(runtime_error_requester(stderr, "%d%%", 50), 3);
  runtime_error_output("socket option failed");
  runtime_error_output(nullptr);
  std::vector<StandinRequester> shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].body, "50%");
  EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"Ok"});
  EXPECT_EQ(shown[1].body, "socket option failed\n");
  EXPECT_EQ(TOLVANE_always_zero(), 0);
}

TEST_F(FatalReportTest, DieReportsAndStopsTheTask) {
  std::atomic<Task*> task{nullptr};
  const void* data = opener().base();
  std::thread([&task, data] {
    frame::opener_data_scope scope(data);
    ExecIFace* exec = *frame::IExec;
    task = exec->FindTask(exec, nullptr);
    TOLVANE_die("assertion failed: n > 0", "crypto/bn/bn_lib.c", 42);
  }).detach();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((task == nullptr || !standin_task_stopped(task)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(task != nullptr && standin_task_stopped(task));
  std::vector<StandinRequester> shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].body, "crypto/bn/bn_lib.c:42: Tolvane internal error: assertion failed: n > 0\n");
  EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"Abort"});
  EXPECT_EQ(shown[1].body, "abort() called\n");
  EXPECT_EQ(shown[1].buttons, std::vector<std::string>{"Ok"});
}

TEST_F(FatalReportTest, NoRequesterWithoutIntuition) {
  frame::close_platform_library(*frame::IntuitionBase, *frame::IIntuition);
  TOLVANE_show_fatal("lost");
  EXPECT_EQ(runtime_error_requester(stderr, "%s", "four"), 4);
  EXPECT_TRUE(standin_take_requesters().empty());
}

}  // namespace
