// Unit tests enter an opener's own data copy, made by the frame's own
// per-opener set-up for a copy of a master base of the test's, and cleaned
// up by the frame's clean-up as the last close does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "frame/lib_base.h"
#include "frame/opener_data.h"
#include "platform/exec.h"
#include "platform/standin.h"

namespace qz_test {

class opener_copy {
 public:
  opener_copy();
  ~opener_copy();
  opener_copy(const opener_copy&) = delete;
  opener_copy& operator=(const opener_copy&) = delete;

  const void* base() const { return data_; }
  // The exec library record that this opener's SysBase points at.
  Library& exec_library() { return exec_library_; }
  // The opener's library base, its master and its interface "main" (whose
  // environment pointer is the data copy).
  LibBase& library_base() { return copy_; }
  Interface* interface() { return &interface_; }

  // Runs fn in a task of its own that works on this opener's data and
  // releases its per-thread state at the end.
  void run_in_task(const std::function<void()>& fn);

 private:
  void* data_;
  Library exec_library_{};
  LibBase master_{};
  LibBase copy_{};
  Interface interface_{};
};

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  opener_copy& opener() { return *opener_; }
  // A second opener of the same library, made on first use.
  opener_copy& other_opener();

 private:
  std::unique_ptr<opener_copy> opener_;
  std::unique_ptr<opener_copy> other_;
  std::unique_ptr<frame::opener_data_scope> scope_;
  StandinCounts held_before_{};
};

}  // namespace qz_test
