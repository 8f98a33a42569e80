/*
 * Exercises how exec opens libraries and hands out their interfaces, and how injected failures
 * narrow to the library or interface named. A library is opened by name and lowest version wanted,
 * an interface is then asked of it by name and version, and both are given back in reverse order.
 * The fixture's counts at the start of a test serve as the base for checking that opens and closes
 * balance.
 */
#include <cstring>

#include "platform_test.h"

namespace {

using SystemLibraries = PlatformTest;

TEST_F(SystemLibraries, EachOpensAtVersion53WithItsMainInterface) {
  for (const char* name : {"exec.library", "dos.library", "elf.library", "utility.library", "locale.library",
                           "timezone.library", "intuition.library"}) {
    SCOPED_TRACE(name);
    Library* library = exec->OpenLibrary(exec, name, 53);
    ASSERT_NE(library, nullptr);
    EXPECT_STREQ(library->lib_Node.ln_Name, name);
    EXPECT_EQ(library->lib_Node.ln_Type, NT_LIBRARY);
    EXPECT_EQ(library->lib_Version, 53);
    // The base stays the same through the loop, so this also proves that the pass before closed
    // its library: a second one left open would give plus two.
    EXPECT_EQ(standin_counts().open_libraries, at_start().open_libraries + 1);

    Interface* main = exec->GetInterface(exec, library, "main", 1, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Data.LibBase, library);
    EXPECT_EQ(main->Data.RefCount, 1u);
    // Interface versions are counted apart from library versions: a library at 53 has its main
    // interface at 1 and none at 2.
    EXPECT_EQ(exec->GetInterface(exec, library, "main", 2, nullptr), nullptr);
    EXPECT_EQ(exec->GetInterface(exec, library, "other", 1, nullptr), nullptr);
    exec->DropInterface(exec, main);
    EXPECT_EQ(main->Data.RefCount, 0u);

    exec->CloseLibrary(exec, library);
    // The version asked for is a minimum, so 54 against 53 gives null and leaves nothing to close.
    EXPECT_EQ(exec->OpenLibrary(exec, name, 54), nullptr);
  }
}

TEST_F(SystemLibraries, TheApplicationsExecInterfaceBelongsToExecLibrary) {
  Library* exec_base = exec->Data.LibBase;
  EXPECT_STREQ(exec_base->lib_Node.ln_Name, "exec.library");
  EXPECT_EQ(exec_base->lib_Version, 53);
  EXPECT_EQ(exec_base->lib_Revision, 20);
  Interface* main = exec->GetInterface(exec, exec_base, "main", 1, nullptr);
  // GetInterface gives back the very interface the application already uses, not a new one, so
  // only the reference is dropped afterwards.
  EXPECT_EQ(main, reinterpret_cast<Interface*>(exec));
  exec->DropInterface(exec, main);
}

TEST_F(SystemLibraries, InjectedFailuresHitOnlyWhatTheyName) {
  standin_fail_library("timezone.library");
  standin_fail_interface("utility.library", "main");
  // Version 0 asks for no minimum, so the null can come only from the injected failure.
  EXPECT_EQ(exec->OpenLibrary(exec, "timezone.library", 0), nullptr);

  Library* utility = exec->OpenLibrary(exec, "utility.library", 50);
  Library* dos = exec->OpenLibrary(exec, "dos.library", 50);
  ASSERT_NE(utility, nullptr);
  ASSERT_NE(dos, nullptr);
  // The library itself still opens; only its interface is refused, and dos.library's interface of
  // the same name is not affected.
  EXPECT_EQ(exec->GetInterface(exec, utility, "main", 1, nullptr), nullptr);
  Interface* dos_main = exec->GetInterface(exec, dos, "main", 1, nullptr);
  EXPECT_NE(dos_main, nullptr);
  exec->DropInterface(exec, dos_main);

  standin_clear_failures();
  Library* timezone = exec->OpenLibrary(exec, "timezone.library", 0);
  EXPECT_NE(timezone, nullptr);
  // The library opened while the failure was set gives its interface now, without being opened
  // again.
  Interface* utility_main = exec->GetInterface(exec, utility, "main", 1, nullptr);
  EXPECT_NE(utility_main, nullptr);
  exec->DropInterface(exec, utility_main);
  for (Library* library : {timezone, utility, dos}) {
    exec->CloseLibrary(exec, library);
  }
}

}  // namespace
