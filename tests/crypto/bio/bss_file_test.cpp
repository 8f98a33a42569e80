/*
 * Tests BIOs over files and over descriptors. Each test gets a fresh temporary folder, which the
 * BIO calls reach through the assign QZFILE:, while put() and get() go to the same folder by its
 * ordinary path and so check the BIO from outside. Failed opens are expected to queue two errors,
 * the system one first and the BIO one after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

// The folder is made after the base SetUp and deleted before the base TearDown.
class FileBioTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    char pattern[] = "/tmp/qz_file_XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZFILE", folder_.c_str());
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }
  void put(const char* name, const std::string& text) { std::ofstream(folder_ + "/" + name) << text; }
  std::string get(const char* name) {
    std::ifstream in(folder_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string folder_;
};

TEST_F(FileBioTest, MissingFileGivesSystemErrorAndNoSuchFile) {
  EXPECT_EQ(BIO_new_file("QZFILE:absent", "r"), nullptr);
  const char* data = nullptr;
  int flags = 0;
  // The oldest entry comes out first, and its data names the path and mode of the open that
  // failed.
  EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, &flags), ERR_PACK(ERR_LIB_SYS, SYS_F_FOPEN, 2));
  EXPECT_STREQ(data, "FOpenFromMode('QZFILE:absent','r')");
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NEW_FILE, BIO_R_NO_SUCH_FILE));

  // A missing folder or an unknown assign on the way is a missing file too.
  for (const char* path : {"QZFILE:no-folder/absent", "QZNOASSIGN:absent"}) {
    EXPECT_EQ(BIO_new_file(path, "r"), nullptr) << path;
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_SYS, SYS_F_FOPEN, 2)) << path;
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NEW_FILE, BIO_R_NO_SUCH_FILE)) << path;
  }

  EXPECT_EQ(BIO_new_file("QZFILE:", "x"), nullptr);
  // For a bad mode only the libraries and their order are checked, not the exact codes.
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), ERR_LIB_SYS);
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), ERR_LIB_BIO);
}

TEST_F(FileBioTest, WriteAppendAndRead) {
  BIO* b = BIO_new_file("QZFILE:out", "w");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_puts(b, "abc"), 3);
  EXPECT_EQ(BIO_printf(b, "%d\n", 42), 3);
  BIO_free(b);
  // The BIO is freed before the file is looked at from outside, so that it is closed by then.
  EXPECT_EQ(get("out"), "abc42\n");

  b = BIO_new_file("QZFILE:out", "a");
  // Append mode starts at the end of the 6 bytes written before.
  EXPECT_EQ(BIO_tell(b), 6);
  BIO_write(b, "more", 4);
  BIO_free(b);
  EXPECT_EQ(get("out"), "abc42\nmore");

  b = BIO_new_file("QZFILE:out", "r+");
  char buf[16];
  EXPECT_EQ(BIO_read(b, buf, 3), 3);
  // Seek returns the position it leaves, here 3 after the 3 bytes read, and not the new one or 0.
  // The reset below does likewise and returns 10.
  EXPECT_EQ(BIO_seek(b, 10), 3);
  EXPECT_EQ(BIO_tell(b), 10);
  EXPECT_EQ(BIO_reset(b), 10);
  EXPECT_EQ(BIO_tell(b), 0);
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), 10);
  // End of file is a plain 0 and queues no error.
  EXPECT_EQ(BIO_read(b, buf, sizeof(buf)), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  BIO_free(b);
}

TEST_F(FileBioTest, EndOfFileAndLines) {
  put("lines", "abcdef\nxy");
  BIO* b = BIO_new_file("QZFILE:lines", "r");
  char buf[8];
  // The size includes the terminator, so 5 gives 4 characters and the rest of the line stays for
  // the next call.
  EXPECT_EQ(BIO_gets(b, buf, 5), 4);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(BIO_gets(b, buf, sizeof(buf)), 3);
  EXPECT_STREQ(buf, "ef\n");
  EXPECT_EQ(BIO_eof(b), 0);
  EXPECT_EQ(BIO_read(b, buf, 2), 2);
  // End of file is reported as soon as the last byte is read, without a further read that fails.
  EXPECT_EQ(BIO_eof(b), 1);
  EXPECT_EQ(BIO_tell(b), 9);
  EXPECT_EQ(BIO_gets(b, buf, sizeof(buf)), 0);
  BIO_free(b);
}

TEST_F(FileBioTest, OpenByNameWithFlags) {
  put("named", "12345");
  BIO* b = BIO_new(BIO_s_file());
  char buf[8];
  EXPECT_EQ(BIO_read(b, buf, 1), -2);  // nothing attached yet
  ERR_clear_error();
  EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ, const_cast<char*>("QZFILE:named")), 1);
  EXPECT_EQ(BIO_read(b, buf, 8), 5);
  // Naming a file on a BIO that already has one replaces it; append starts at position 5.
  EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_WRITE | BIO_FP_APPEND,
                     const_cast<char*>("QZFILE:named")),
            1);
  EXPECT_EQ(BIO_tell(b), 5);
  BIO_puts(b, "6");
  // Neither BIO_FP_READ nor BIO_FP_WRITE is given, so no open mode can be formed.
  EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_FILENAME, BIO_CLOSE, const_cast<char*>("QZFILE:named")), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_FILE_CTRL, BIO_R_BAD_FOPEN_MODE));
  // The added 6 is in the file although the BIO has not been freed.
  EXPECT_EQ(get("named"), "123456");
  EXPECT_EQ(BIO_read_filename(b, "QZFILE:nothing"), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), ERR_LIB_SYS);
  // This path reports a missing file as ERR_R_SYS_LIB, where BIO_new_file gives
  // BIO_R_NO_SUCH_FILE.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_FILE_CTRL, ERR_R_SYS_LIB));
  BIO_free(b);
}

TEST_F(FileBioTest, DescriptorsAreNotAvailable) {
  BIO* b = BIO_new_fd(5, BIO_NOCLOSE);
  ASSERT_NE(b, nullptr);
  char buf[4];
  // The BIO keeps the number 5, but reading and writing fail, and without a retry flag, so a
  // caller does not loop.
  EXPECT_EQ(BIO_read(b, buf, 4), -1);
  EXPECT_EQ(BIO_get_retry_flags(b), 0);
  EXPECT_EQ(BIO_write(b, "x", 1), -1);
  EXPECT_EQ(BIO_get_fd(b, nullptr), 5);
  EXPECT_EQ(BIO_eof(b), 0);
  EXPECT_EQ(BIO_gets(b, buf, 4), 0);
  EXPECT_EQ(BIO_tell(b), -1);
  BIO_free(b);
}

}  // namespace
