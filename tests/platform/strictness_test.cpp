// Where the platform is strict the stand-in is too: file names without
// regard to case, "/" as the parent, MODE_NEWFILE's exclusive lock, and the
// misuses (a handle or interface given back twice, or never) that tests must
// see. Tests that provoke a misuse check the counts themselves, since a
// misuse is never forgotten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform_test.h"

namespace {

class Strictness : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qz_strict_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(::mkdir((folder_ + "/Sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder_ + "/Sub/Deeper").c_str(), 0755), 0);
    standin_set_assign("QZSTRICT", (folder_ + "/Sub").c_str());
    base_ = exec->OpenLibrary(exec, "dos.library", 52);
    dos_ = reinterpret_cast<DOSIFace*>(exec->GetInterface(exec, base_, "main", 1, nullptr));
    ASSERT_NE(dos_, nullptr);
    at_start_ = standin_counts();
  }
  void TearDown() override {
    exec->DropInterface(exec, reinterpret_cast<Interface*>(dos_));
    exec->CloseLibrary(exec, base_);
    std::system(("rm -rf " + folder_).c_str());
  }

  void write_host_file(const std::string& name, const std::string& text) {
    std::ofstream(folder_ + "/" + name) << text;
  }
  // The whole file that an AmigaOS path names, or "(none)".
  std::string read(const char* path) {
    BPTR f = dos_->FOpen(dos_, path, MODE_OLDFILE, 0);
    if (f == 0) return "(none)";
    char buf[64] = {};
    uint32 n = dos_->FRead(dos_, f, buf, 1, sizeof(buf) - 1);
    dos_->FClose(dos_, f);
    return std::string(buf, n);
  }
  bool host_file_exists(const std::string& name) {
    struct stat st;
    return ::stat((folder_ + "/" + name).c_str(), &st) == 0;
  }

  ExecIFace* const exec = standin_exec();
  std::string folder_;
  Library* base_ = nullptr;
  DOSIFace* dos_ = nullptr;
  StandinCounts at_start_{};
};

TEST_F(Strictness, NamesMatchWithoutCaseAndParentsFollowSlashes) {
  write_host_file("Sub/Keys.PEM", "keys");
  write_host_file("Sub/Deeper/a.txt", "deeper a");
  write_host_file("top.txt", "top");
  struct Case {
    const char* path;
    const char* contents;
  };
  const Case cases[] = {
      {"QZSTRICT:Keys.PEM", "keys"},
      {"QZSTRICT:keys.pem", "keys"},
      {"qzstrict:KEYS.pem", "keys"},
      {"QZSTRICT:deeper/A.TXT", "deeper a"},
      {"QZSTRICT:Deeper//Keys.pem", "keys"},          // a name, then its parent
      {"QZSTRICT:Deeper/a.txt/", "deeper a"},         // a final "/" only separates
      {"QZSTRICT:/top.txt", "top"},                   // the assign's parent
      {"QZSTRICT:deeper///top.txt", "top"},           // two parents in a row
      {"QZSTRICT:Keys.PEMX", "(none)"},
      {"QZSTRICT:Deeper/Keys.PEM", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.path), c.contents) << c.path;
  }
}

TEST_F(Strictness, ANewFileKeepsItsCaseAndAnOldNameKeepsTheOldCase) {
  BPTR f = dos_->FOpen(dos_, "QZSTRICT:MixedCase.Txt", MODE_NEWFILE, 0);
  ASSERT_NE(f, 0u);
  EXPECT_EQ(dos_->FWrite(dos_, f, "first", 1, 5), 5u);
  EXPECT_EQ(dos_->FClose(dos_, f), DOSTRUE);
  EXPECT_TRUE(host_file_exists("Sub/MixedCase.Txt"));

  // A new file under another case replaces the file, under its old name.
  f = dos_->FOpen(dos_, "QZSTRICT:MIXEDCASE.TXT", MODE_NEWFILE, 0);
  ASSERT_NE(f, 0u);
  EXPECT_EQ(dos_->FWrite(dos_, f, "second", 1, 6), 6u);
  EXPECT_EQ(dos_->FClose(dos_, f), DOSTRUE);
  EXPECT_FALSE(host_file_exists("Sub/MIXEDCASE.TXT"));
  EXPECT_EQ(read("QZSTRICT:mixedcase.txt"), "second");
}

TEST_F(Strictness, ANewFileIsItsOpenersAlone) {
  write_host_file("Sub/shared", "old");
  BPTR reader = dos_->FOpen(dos_, "QZSTRICT:shared", MODE_OLDFILE, 0);
  ASSERT_NE(reader, 0u);
  // Open for reading elsewhere: no new file over it, and it is not cut.
  EXPECT_EQ(dos_->FOpen(dos_, "QZSTRICT:SHARED", MODE_NEWFILE, 0), 0u);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_IN_USE);
  EXPECT_EQ(read("QZSTRICT:shared"), "old");
  EXPECT_EQ(dos_->FClose(dos_, reader), DOSTRUE);

  BPTR writer = dos_->FOpen(dos_, "QZSTRICT:shared", MODE_NEWFILE, 0);
  ASSERT_NE(writer, 0u);
  for (int32 mode : {MODE_OLDFILE, MODE_READWRITE, MODE_NEWFILE}) {
    EXPECT_EQ(dos_->FOpen(dos_, "QZSTRICT:Shared", mode, 0), 0u) << mode;
    EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_IN_USE) << mode;
  }
  EXPECT_EQ(dos_->FClose(dos_, writer), DOSTRUE);
  EXPECT_EQ(read("QZSTRICT:shared"), "");
  EXPECT_EQ(standin_counts().files, at_start_.files);
}

TEST_F(Strictness, AHandleClosedTwiceOrLeftOpenIsCounted) {
  BPTR f = dos_->FOpen(dos_, "QZSTRICT:once", MODE_NEWFILE, 0);
  ASSERT_NE(f, 0u);
  EXPECT_EQ(standin_counts().files, at_start_.files + 1) << "an open handle is held";
  EXPECT_EQ(dos_->FClose(dos_, f), DOSTRUE);
  EXPECT_EQ(standin_counts().files, at_start_.files);
  EXPECT_EQ(standin_counts().misuses, at_start_.misuses);

  EXPECT_EQ(dos_->FClose(dos_, f), DOSFALSE);
  char byte;
  EXPECT_EQ(dos_->FRead(dos_, f, &byte, 1, 1), 0u);
  EXPECT_EQ(standin_counts().misuses, at_start_.misuses + 2);
  EXPECT_EQ(dos_->FClose(dos_, 0), DOSFALSE) << "no handle at all is no misuse";
  EXPECT_EQ(standin_counts().misuses, at_start_.misuses + 2);
}

TEST_F(Strictness, InterfacesAreCountedUntilDroppedAndADropTooManyIsAMisuse) {
  auto* utility = exec->OpenLibrary(exec, "utility.library", 50);
  Interface* once = exec->GetInterface(exec, utility, "main", 1, nullptr);
  Interface* twice = exec->GetInterface(exec, utility, "main", 1, nullptr);
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(standin_counts().interfaces, at_start_.interfaces + 2);
  exec->DropInterface(exec, once);
  exec->DropInterface(exec, twice);
  EXPECT_EQ(standin_counts().interfaces, at_start_.interfaces);
  EXPECT_EQ(standin_counts().misuses, at_start_.misuses);
  exec->DropInterface(exec, once);
  EXPECT_EQ(standin_counts().interfaces, at_start_.interfaces);
  EXPECT_EQ(standin_counts().misuses, at_start_.misuses + 1);
  exec->CloseLibrary(exec, utility);
}

}  // namespace
