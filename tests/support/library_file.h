// Opening quorza_v111e.library through the stand-in as an application does,
// and calling its slots.
#pragma once

#include <gtest/gtest.h>

#include "interfaces/quorza.h"
#include "platform/standin.h"

namespace qz_test {

// Each test starts with the library file not loaded and must leave nothing
// of it behind: the fixture unloads it at the end and compares what the
// stand-in still holds.
class LibraryFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Library* open_library(uint32 version = 4);
  void close_library(Library* library);
  // Asks the loaded library to go away (exec's RemLibrary on the master).
  void expunge();
  QuorzaIFace* main_interface(Library* library);
  void drop(QuorzaIFace* iface);

  ExecIFace* exec_ = nullptr;
  Library* master_ = nullptr;
  StandinCounts baseline_{};
};

// Calls slot n of the interface with the operation's own signature.
template <class R, class... A>
R call_slot(QuorzaIFace* iface, int n, A... args) {
  auto* slot = reinterpret_cast<R (*)(QuorzaIFace*, A...)>(QUORZA_SLOT(iface, n));
  return slot(iface, args...);
}

}  // namespace qz_test
