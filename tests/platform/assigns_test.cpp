/*
 * Checks how paths with a volume name turn into host paths. Assigns are entered by call or read
 * from a file, and the tests then compare what standin_host_path gives for paths that use them.
 * Names match in any letter case, a path without a colon passes through unchanged, and an unknown
 * volume fails, which host_path shows as "(none)".
 */
#include <cstdio>
#include <string>

#include "platform/assigns.h"
#include "platform_test.h"

namespace {

using Assigns = PlatformTest;

std::string host_path(const char* amiga_path) {
  char out[256];
  return standin_host_path(amiga_path, out, sizeof out) ? out : "(none)";
}

TEST_F(Assigns, AmigaPathsMapThroughTheAssignTable) {
  standin_set_assign("TestVol", "/host/test");
  standin_set_assign("SLASHED:", "/host/slashed/");
  struct Case {
    const char* amiga_path;
    const char* host_path;
  };
  for (Case c : {Case{"TestVol:certs/ca.pem", "/host/test/certs/ca.pem"}, Case{"TESTVOL:x", "/host/test/x"},
                 Case{"testvol:", "/host/test"}, Case{"Slashed:y", "/host/slashed/y"},
                 Case{"relative/file", "relative/file"}, Case{"Unknown:file", "(none)"}}) {
    EXPECT_EQ(host_path(c.amiga_path), c.host_path) << c.amiga_path;
  }
  // The result "/host/test/x" has 12 characters and cannot fit in 8 bytes; the call must fail, not
  // cut it short.
  char small[8];
  EXPECT_FALSE(standin_host_path("TestVol:x", small, sizeof small));
}

TEST_F(Assigns, AnAssignFileAddsItsLines) {
  std::string file_name = testing::TempDir() + "platform_assigns.txt";
  FILE* file = std::fopen(file_name.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("FromFile: /host/from file\n\nno colon here\n  Spaced :  /host/spaced  \n", file);
  std::fclose(file);
  standin::read_assign_file(file_name.c_str());
  std::remove(file_name.c_str());
  EXPECT_EQ(host_path("FromFile:a"), "/host/from file/a");
  EXPECT_EQ(host_path("spaced:b"), "/host/spaced/b");
}

}  // namespace
