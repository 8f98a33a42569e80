/*
 * Builds a private copy of the frame's data segment for each test, sets up an opener on it and
 * checks that nothing is left behind. The frame's variables are reached through an
 * opener_data_scope, so set-up, clean-up and each task open one on the copy first. The platform's
 * counts are taken before the first opener exists and compared after the last is gone.
 */
#include "support/opener_fixture.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "frame/globals.h"
#include "frame/opener.h"
#include "frame/task_table.h"
#include "platform/standin.h"
#include "tolvane/crypto.h"

namespace qz_test {

namespace {

constexpr std::size_t copy_alignment = 64;

}  // namespace

opener_copy::opener_copy() {
  std::span<std::byte> segment = frame::opener_data_segment();
  // std::aligned_alloc wants a multiple of the alignment, so the size is rounded up: 130 bytes
  // become 193 / 64 * 64 = 192.
  std::size_t size = (segment.size() + copy_alignment - 1) / copy_alignment * copy_alignment;
  data_ = std::aligned_alloc(copy_alignment, size);
  std::memcpy(data_, segment.data(), segment.size());
  exec_library_.lib_Version = 53;
  exec_library_.lib_Revision = 0;

  frame::opener_data_scope scope(data_);
  *frame::IExec = standin_exec();
  *frame::SysBase = &exec_library_;
  master_.master = &master_;
  copy_.master = &master_;
  copy_.library.lib_Node.ln_Name = "quorza_v111e.library";
  interface_.Data.LibBase = &copy_.library;
  interface_.Data.EnvironmentVector = data_;
  EXPECT_TRUE(task_table_create(&master_));
  EXPECT_TRUE(opener_setup(&copy_)) << "the per-opener set-up failed";
}

opener_copy::~opener_copy() {
  {
    // The inner block ends this scope before the data it refers to is freed.
    frame::opener_data_scope scope(data_);
    opener_cleanup(&copy_);
    task_table_delete(&master_);
  }
  std::free(data_);
}

void opener_copy::run_in_task(const std::function<void()>& fn) {
  std::thread task([this, &fn] {
    frame::opener_data_scope scope(data_);
    fn();
    // As the per-task clean-up does when a task ends.
    TOLVANE_thread_stop();
  });
  // Joining before the return keeps the captured reference to fn valid for the task's whole life.
  task.join();
}

void OpenerTest::SetUp() {
  held_before_ = standin_counts();
  opener_ = std::make_unique<opener_copy>();
  scope_ = std::make_unique<frame::opener_data_scope>(opener_->base());
}

void OpenerTest::TearDown() {
  // The scope refers to the opener's data, so it ends before the opener does; the counts are read
  // only once both openers have cleaned up.
  scope_.reset();
  other_.reset();
  opener_.reset();
  StandinCounts held = standin_counts();
  EXPECT_EQ(held.allocations, held_before_.allocations) << "blocks left behind";
  EXPECT_EQ(held.pools, held_before_.pools) << "pools left behind";
  EXPECT_EQ(held.semaphores, held_before_.semaphores) << "semaphores left behind";
  EXPECT_EQ(held.open_libraries, held_before_.open_libraries) << "libraries left open";
  EXPECT_EQ(held.interfaces, held_before_.interfaces) << "interfaces obtained and never dropped";
  EXPECT_EQ(held.files, held_before_.files) << "files left open";
  EXPECT_EQ(held.misuses, held_before_.misuses) << "see the standard error stream";
}

opener_copy& OpenerTest::other_opener() {
  if (!other_) other_ = std::make_unique<opener_copy>();
  return *other_;
}

}  // namespace qz_test
