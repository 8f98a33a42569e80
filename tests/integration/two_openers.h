// Two openers of the library file, with the "main" interface of each.
#pragma once

#define __USE_INLINE__
#include "proto/quorza.h"
#include "support/library_file.h"

namespace qz_test {

class TwoOpeners : public qz_test::LibraryFileTest {
 protected:
  void SetUp() override {
    LibraryFileTest::SetUp();
    first_ = open_library();
    second_ = open_library();
    // A failed ASSERT returns from SetUp at once, and TearDown still runs, then with one_ and two_
    // left null.
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
    one_ = main_interface(first_);
    two_ = main_interface(second_);
  }
  void TearDown() override {
    drop(one_);
    drop(two_);
    close_library(first_);
    close_library(second_);
    // Both interfaces have been dropped by now, so the global must not keep pointing at one of
    // them.
    IQuorza = nullptr;
    LibraryFileTest::TearDown();
  }
  Library* first_ = nullptr;
  Library* second_ = nullptr;
  QuorzaIFace* one_ = nullptr;
  QuorzaIFace* two_ = nullptr;
};

}  // namespace qz_test
