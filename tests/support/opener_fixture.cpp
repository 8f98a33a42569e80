#include "support/opener_fixture.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "crypto/threads_quorza.h"
#include "frame/globals.h"
#include "frame/runtime.h"
#include "support/minimal_exec.h"
#include "tolvane/crypto.h"

namespace qz_test {

namespace {

constexpr std::size_t copy_alignment = 64;

}  // namespace

opener_copy::opener_copy() {
  std::span<std::byte> segment = frame::opener_data_segment();
  std::size_t size = (segment.size() + copy_alignment - 1) / copy_alignment * copy_alignment;
  data_ = std::aligned_alloc(copy_alignment, size);
  std::memcpy(data_, segment.data(), segment.size());
  exec_library_.lib_Version = 53;
  exec_library_.lib_Revision = 0;

  frame::opener_data_scope scope(data_);
  *frame::IExec = minimal_exec();
  *frame::SysBase = &exec_library_;
  frame::runtime_setup();
  threads_once_mutex_create();
}

opener_copy::~opener_copy() {
  {
    frame::opener_data_scope scope(data_);
    TOLVANE_cleanup();
    threads_once_mutex_free();
    frame::runtime_cleanup();
  }
  std::free(data_);
}

void opener_copy::run_in_task(const std::function<void()>& fn) {
  std::thread task([this, &fn] {
    frame::opener_data_scope scope(data_);
    fn();
  });
  task.join();
}

void OpenerTest::SetUp() {
  objects_before_ = minimal_exec_objects_held();
  opener_ = std::make_unique<opener_copy>();
  scope_ = std::make_unique<frame::opener_data_scope>(opener_->base());
}

void OpenerTest::TearDown() {
  scope_.reset();
  other_.reset();
  opener_.reset();
  EXPECT_EQ(minimal_exec_objects_held(), objects_before_) << "system objects left behind";
}

opener_copy& OpenerTest::other_opener() {
  if (!other_) other_ = std::make_unique<opener_copy>();
  return *other_;
}

}  // namespace qz_test
