#include <functional>

#include "platform/dos.h"
#include "platform_fixture/fixture_library.h"
#include "platform_test.h"

namespace {

FixtureBase* fixture_of(Library* library) { return reinterpret_cast<FixtureBase*>(library); }

class LibraryLoader : public PlatformTest {
 protected:
  Library* open_fixture() { return exec->OpenLibrary(exec, fixture_library_name, 0); }
  void close(Library* library) { exec->CloseLibrary(exec, library); }
  void expunge(FixtureBase* master) { exec->RemLibrary(exec, &master->library); }
};

TEST_F(LibraryLoader, LoadsTheFileOnceAndOpensACopyPerOpener) {
  Library* first = open_fixture();
  ASSERT_NE(first, nullptr);
  FixtureBase* master = fixture_of(first)->master;
  EXPECT_NE(&master->library, first);
  EXPECT_EQ(master->master, master);
  EXPECT_NE(master->seglist, 0u) << "init got the file's segment list";
  EXPECT_EQ(fixture_of(first)->seglist, 0u) << "a copy's init gets none";
  EXPECT_STREQ(first->lib_Node.ln_Name, fixture_library_name);

  Library* second = open_fixture();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(fixture_of(second)->master, master) << "the master came from the library list";
  EXPECT_EQ(master->library.lib_OpenCnt, 2);
  StandinCounts open = standin_counts();
  EXPECT_EQ(open.loaded_files, at_start().loaded_files + 1);
  EXPECT_EQ(open.libraries, at_start().libraries + 3);
  EXPECT_EQ(open.data_copies, at_start().data_copies + 2);
  EXPECT_EQ(open.elf_handles, at_start().elf_handles + 1);
  EXPECT_EQ(open.open_libraries, at_start().open_libraries + 2) << "dos and elf, opened by init";

  close(first);
  close(second);
  EXPECT_EQ(standin_counts().loaded_files, at_start().loaded_files + 1)
      << "closing without an expunge keeps the file";
  EXPECT_EQ(standin_counts().libraries, at_start().libraries + 1);
  expunge(master);
}

TEST_F(LibraryLoader, AnExpungeWhileOpenUnloadsAtTheLastClose) {
  Library* copy = open_fixture();
  ASSERT_NE(copy, nullptr);
  FixtureBase* master = fixture_of(copy)->master;
  expunge(master);
  EXPECT_EQ(standin_counts().loaded_files, at_start().loaded_files + 1);
  EXPECT_NE(master->library.lib_Flags & LIBF_DELEXP, 0);
  close(copy);
}

TEST_F(LibraryLoader, AnOpenAfterADelayedExpungeFindsTheMasterStillListed) {
  Library* first = open_fixture();
  ASSERT_NE(first, nullptr);
  FixtureBase* master = fixture_of(first)->master;
  expunge(master);
  Library* second = open_fixture();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(fixture_of(second)->master, master);
  close(first);
  close(second);
  EXPECT_EQ(standin_counts().loaded_files, at_start().loaded_files + 1) << "the open cleared the delay";
  expunge(master);
}

TEST_F(LibraryLoader, TheManagerAndMainInterfacesAreTheCopysOwn) {
  Library* copy = open_fixture();
  ASSERT_NE(copy, nullptr);
  auto manager =
      reinterpret_cast<LibraryManagerInterface*>(exec->GetInterface(exec, copy, "__library", 1, nullptr));
  auto main = reinterpret_cast<FixtureIFace*>(exec->GetInterface(exec, copy, "main", 1, nullptr));
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(manager->Data.LibBase, copy);
  EXPECT_EQ(manager->Data.RefCount, 1u) << "the fixture's own Obtain ran";
  EXPECT_EQ(main->Marker(main), fixture_initial_marker);
  exec->DropInterface(exec, reinterpret_cast<Interface*>(manager));
  exec->DropInterface(exec, reinterpret_cast<Interface*>(main));
  EXPECT_EQ(manager->Data.RefCount, 0u);
  FixtureBase* master = fixture_of(copy)->master;
  close(copy);
  expunge(master);
}

TEST_F(LibraryLoader, FilesThatAreNoLibrariesAreNotKept) {
  for (const char* name : {"absent.library", "plain.library", "NOWHERE:fixture.library"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(exec->OpenLibrary(exec, name, 0), nullptr);
    EXPECT_EQ(standin_counts(), at_start());
  }
}

TEST_F(LibraryLoader, EveryFailingAllocationOfAnOpenLeavesNothingBehind) {
  Library* copy = nullptr;
  unsigned failed_opens = 0;
  for (unsigned nth = 1; copy == nullptr && nth < 100; ++nth) {
    SCOPED_TRACE(nth);
    standin_fail_allocation(nth);
    copy = open_fixture();
    standin_clear_failures();
    if (copy == nullptr) {
      ++failed_opens;
      standin_flush_libraries();
      EXPECT_EQ(standin_counts(), at_start());
    }
  }
  ASSERT_NE(copy, nullptr);
  // Master base and two interfaces, init's block, copy base and two
  // interfaces, data copy.
  EXPECT_EQ(failed_opens, 8u);
  FixtureBase* master = fixture_of(copy)->master;
  close(copy);
  expunge(master);
}

TEST_F(LibraryLoader, AMissingSystemLibraryOrInterfaceFailsTheOpen) {
  const std::function<void()> failures[] = {
      [] { standin_fail_library("fixture.library"); },
      [] { standin_fail_library("dos.library"); },
      [] { standin_fail_library("elf.library"); },
      [] { standin_fail_interface("dos.library", "main"); },
      [] { standin_fail_interface("elf.library", "main"); },
      [] { standin_fail_interface("fixture.library", "main"); },
  };
  for (std::size_t i = 0; i < std::size(failures); ++i) {
    SCOPED_TRACE(i);
    failures[i]();
    EXPECT_EQ(open_fixture(), nullptr);
    standin_clear_failures();
    standin_flush_libraries();
    EXPECT_EQ(standin_counts(), at_start());
  }
}

}  // namespace
