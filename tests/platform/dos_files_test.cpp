#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform_test.h"

namespace {

class DosFilesTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    char pattern[] = "/tmp/qz_dos_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZDOS", folder_.c_str());
    base_ = exec->OpenLibrary(exec, "dos.library", 52);
    dos_ = reinterpret_cast<DOSIFace*>(exec->GetInterface(exec, base_, "main", 1, nullptr));
    ASSERT_NE(dos_, nullptr);
  }
  void TearDown() override {
    exec->DropInterface(exec, reinterpret_cast<Interface*>(dos_));
    exec->CloseLibrary(exec, base_);
    std::system(("rm -rf " + folder_).c_str());
    PlatformTest::TearDown();
  }

  std::string folder_;
  Library* base_ = nullptr;
  DOSIFace* dos_ = nullptr;
};

TEST_F(DosFilesTest, ModesCreateTruncateOrNeedTheFile) {
  EXPECT_EQ(dos_->FOpen(dos_, "QZDOS:f", MODE_OLDFILE, 16384), 0u);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_NOT_FOUND);
  EXPECT_EQ(dos_->FOpen(dos_, "QZDOS:missing/f", MODE_NEWFILE, 16384), 0u);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_DIR_NOT_FOUND);
  EXPECT_EQ(dos_->FOpen(dos_, "NOSUCHASSIGN:f", MODE_NEWFILE, 16384), 0u);
  EXPECT_EQ(dos_->FOpen(dos_, "QZDOS:", MODE_OLDFILE, 16384), 0u);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_WRONG_TYPE);

  BPTR f = dos_->FOpen(dos_, "QZDOS:f", MODE_NEWFILE, 16384);
  ASSERT_NE(f, 0u);
  EXPECT_EQ(dos_->FWrite(dos_, f, "line one\nline two\n", 1, 18), 18u);
  EXPECT_EQ(dos_->FClose(dos_, f), DOSTRUE);

  f = dos_->FOpen(dos_, "QZDOS:f", MODE_READWRITE, 16384);
  ASSERT_NE(f, 0u);
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), 0);
  char buf[32];
  EXPECT_STREQ(dos_->FGets(dos_, f, buf, 6), "line ");
  EXPECT_STREQ(dos_->FGets(dos_, f, buf, sizeof(buf)), "one\n");
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), 9);
  EXPECT_EQ(dos_->ChangeFilePosition(dos_, f, 0, OFFSET_END), DOSTRUE);
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), 18);
  EXPECT_EQ(dos_->FGets(dos_, f, buf, sizeof(buf)), nullptr);
  EXPECT_EQ(dos_->ChangeFilePosition(dos_, f, -100, OFFSET_CURRENT), DOSFALSE);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_SEEK_ERROR);
  EXPECT_EQ(dos_->ChangeFilePosition(dos_, f, 5, OFFSET_BEGINNING), DOSTRUE);
  EXPECT_EQ(dos_->FRead(dos_, f, buf, 1, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "one");
  EXPECT_EQ(dos_->FClose(dos_, f), DOSTRUE);

  f = dos_->FOpen(dos_, "QZDOS:f", MODE_NEWFILE, 16384);
  EXPECT_EQ(dos_->FRead(dos_, f, buf, 1, 3), 0u);  // truncated
  dos_->FClose(dos_, f);
}

TEST_F(DosFilesTest, IoErrIsPerTaskAndSettable) {
  dos_->SetIoErr(dos_, 7);
  EXPECT_EQ(dos_->SetIoErr(dos_, 0), 7);
  int32 other = -1;
  std::thread([&] { other = dos_->IoErr(dos_); }).join();
  EXPECT_EQ(other, 0);
}

TEST_F(DosFilesTest, HostFailuresBecomeDosErrors) {
  struct {
    int host;
    bool writing;
    int32 dos;
  } cases[] = {{ENOENT, false, 205}, {EEXIST, true, 203}, {ENOSPC, true, 221}, {EROFS, true, 214},
               {EACCES, true, 223},  {EACCES, false, 224}, {EISDIR, false, 212}, {ENOTDIR, false, 204}};
  for (const auto& c : cases) EXPECT_EQ(standin::dos_error_from_host(c.host, c.writing), c.dos) << c.host;

  BPTR full = dos_->FOpen(dos_, "/dev/full", MODE_READWRITE, 16);
  if (full == 0) GTEST_SKIP() << "no /dev/full";
  std::string block(64, 'x');
  dos_->FWrite(dos_, full, block.data(), 1, 64);
  EXPECT_EQ(dos_->FFlush(dos_, full), DOSFALSE);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_DISK_FULL);
  dos_->FClose(dos_, full);
}

}  // namespace

namespace {

TEST_F(DosFilesTest, AddPartJoinsPaths) {
  struct {
    const char* path;
    const char* name;
    const char* joined;
  } cases[] = {{"Quorza:", "tolvane.cnf", "Quorza:tolvane.cnf"},
               {"Quorza:certs", "ca.pem", "Quorza:certs/ca.pem"},
               {"Quorza:certs/", "ca.pem", "Quorza:certs/ca.pem"},
               {"", "file", "file"},
               {"Quorza:certs", "ENV:other", "ENV:other"}};
  for (const auto& c : cases) {
    char buf[64];
    std::strcpy(buf, c.path);
    EXPECT_EQ(dos_->AddPart(dos_, buf, c.name, sizeof(buf)), DOSTRUE);
    EXPECT_STREQ(buf, c.joined);
  }
  char small[8] = "abc:";
  EXPECT_EQ(dos_->AddPart(dos_, small, "long.name", sizeof(small)), DOSFALSE);
  EXPECT_STREQ(small, "abc:");
}

}  // namespace

namespace {

TEST_F(DosFilesTest, VariablesSetByTestsComeFirst) {
  char buf[16];
  setenv("QZ_DOS_VAR", "host", 1);
  EXPECT_EQ(dos_->GetVar(dos_, "QZ_DOS_VAR", buf, sizeof(buf), 0), 4);
  EXPECT_STREQ(buf, "host");
  standin_set_var("QZ_DOS_VAR", "set by the test");
  EXPECT_EQ(dos_->GetVar(dos_, "QZ_DOS_VAR", buf, 8, 0), 7);
  EXPECT_STREQ(buf, "set by ");
  standin_set_var("QZ_DOS_VAR", nullptr);
  EXPECT_EQ(dos_->GetVar(dos_, "QZ_DOS_VAR", buf, sizeof(buf), 0), 4);
  unsetenv("QZ_DOS_VAR");
  EXPECT_EQ(dos_->GetVar(dos_, "QZ_DOS_VAR", buf, sizeof(buf), 0), -1);
}

}  // namespace
