// A test that runs as an application does: it opens the library file and
// calls through the global QuorzaBase and IQuorza of proto/quorza.h.
#pragma once

#define __USE_INLINE__
#include "proto/quorza.h"
#include "support/library_file.h"

namespace qz_test {

class ApplicationTest : public LibraryFileTest {
 protected:
  void SetUp() override {
    LibraryFileTest::SetUp();
    QuorzaBase = open_library();
    ASSERT_NE(QuorzaBase, nullptr);
    IQuorza = main_interface(QuorzaBase);
    ASSERT_NE(IQuorza, nullptr);
  }
  void TearDown() override {
    drop(IQuorza);
    close_library(QuorzaBase);
    IQuorza = nullptr;
    QuorzaBase = nullptr;
    LibraryFileTest::TearDown();
  }
};

}  // namespace qz_test
