#include "support/library_file.h"

#include "frame/lib_base.h"

namespace qz_test {

void LibraryFileTest::SetUp() {
  standin_set_assign("LIBS", QZ_LIBS_DIR);
  standin_clear_failures();
  exec_ = standin_exec();
  baseline_ = standin_counts();
  ASSERT_EQ(baseline_.loaded_files, 0u) << "an earlier test left the library loaded";
}

void LibraryFileTest::TearDown() {
  standin_clear_failures();
  // Unloading comes before counting, since whatever a loaded library still holds would show up as
  // a difference.
  standin_flush_libraries();
  StandinCounts now = standin_counts();
  EXPECT_EQ(now.loaded_files, 0u);
  EXPECT_EQ(now.allocations, baseline_.allocations);
  EXPECT_EQ(now.pools, baseline_.pools);
  EXPECT_EQ(now.semaphores, baseline_.semaphores);
  EXPECT_EQ(now.libraries, baseline_.libraries);
  EXPECT_EQ(now.data_copies, baseline_.data_copies);
  EXPECT_EQ(now.open_libraries, baseline_.open_libraries);
  EXPECT_EQ(now.elf_handles, baseline_.elf_handles);
  EXPECT_EQ(now.interfaces, baseline_.interfaces) << "interfaces obtained and never dropped";
  EXPECT_EQ(now.files, baseline_.files) << "files left open";
  EXPECT_EQ(now.misuses, baseline_.misuses) << "see the standard error stream";
}

Library* LibraryFileTest::open_library(uint32 version) {
  Library* library = exec_->OpenLibrary(exec_, "quorza_v111e.library", version);
  // The opener's base leads to the master, kept here for expunge(), which therefore needs an
  // earlier successful open. A failed open leaves master_ unchanged.
  if (library != nullptr) master_ = &reinterpret_cast<LibBase*>(library)->master->library;
  return library;
}

void LibraryFileTest::close_library(Library* library) { exec_->CloseLibrary(exec_, library); }

void LibraryFileTest::expunge() { exec_->RemLibrary(exec_, master_); }

QuorzaIFace* LibraryFileTest::main_interface(Library* library) {
  return reinterpret_cast<QuorzaIFace*>(exec_->GetInterface(exec_, library, "main", 1, nullptr));
}

void LibraryFileTest::drop(QuorzaIFace* iface) {
  exec_->DropInterface(exec_, reinterpret_cast<Interface*>(iface));
}

}  // namespace qz_test
