#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"

namespace {

using DumpTest = qz_test::OpenerTest;

std::string contents(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(n));
}

TEST_F(DumpTest, ShortLinePadsTheByteColumns) {
  BIO* b = BIO_new(BIO_s_mem());
  const char bytes[] = {0x41, 0x00, 0x7e};
  std::string want = "0000 - 41 00 7e " + std::string(13 * 3, ' ') + "  A.~\n";
  EXPECT_EQ(BIO_dump(b, bytes, 3), static_cast<int>(want.size()));
  EXPECT_EQ(contents(b), want);
  BIO_free(b);
}

TEST_F(DumpTest, FullLinesCarryTheHyphen) {
  BIO* b = BIO_new(BIO_s_mem());
  std::string bytes = "0123456789abcdefg";
  BIO_dump(b, bytes.data(), 17);
  EXPECT_EQ(contents(b),
            "0000 - 30 31 32 33 34 35 36 37-38 39 61 62 63 64 65 66   0123456789abcdef\n"
            "0010 - 67" + std::string(15 * 3 + 1, ' ') + "  g\n");
  BIO_free(b);
}

TEST_F(DumpTest, IndentNarrowsTheLines) {
  struct {
    int indent;
    int per_line;
    int blanks;
  } cases[] = {{0, 16, 0}, {6, 16, 6}, {7, 15, 7}, {8, 15, 8}, {11, 14, 11}, {64, 1, 64}, {100, 1, 64}, {-5, 16, 0}};
  std::string bytes(40, 'x');
  for (const auto& c : cases) {
    BIO* b = BIO_new(BIO_s_mem());
    BIO_dump_indent(b, bytes.data(), 40, c.indent);
    std::string out = contents(b);
    std::string first = out.substr(0, out.find('\n'));
    EXPECT_EQ(first.find_first_not_of(' '), static_cast<size_t>(c.blanks)) << c.indent;
    EXPECT_EQ(first.size() - first.rfind("  ") - 2, static_cast<size_t>(c.per_line)) << c.indent;
    BIO_free(b);
  }
}

int collect(const void* data, size_t len, void* u) {
  static_cast<std::vector<std::string>*>(u)->emplace_back(static_cast<const char*>(data), len);
  return 10;
}

TEST_F(DumpTest, CallbackFormSumsResults) {
  std::vector<std::string> lines;
  EXPECT_EQ(BIO_dump_cb(collect, &lines, "abc", 0), 0);
  EXPECT_TRUE(lines.empty());
  std::string bytes(33, 'y');
  EXPECT_EQ(BIO_dump_cb(collect, &lines, bytes.data(), 33), 30);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 9), "0020 - 79");
}

TEST_F(DumpTest, HexString) {
  struct {
    int indent;
    int width;
    std::vector<unsigned char> data;
    const char* want;
  } cases[] = {
      {2, 4, {1, 2, 3, 4, 5, 6}, "01:02:03:04:\n  05:06"},
      {2, 4, {0xab}, "AB"},
      {0, 2, {1, 2, 3, 4}, "01:02:\n03:04"},
      {0, 4, {}, ""},
      {1, 0, {1, 2}, "01:\n 02"},
  };
  for (auto& c : cases) {
    BIO* b = BIO_new(BIO_s_mem());
    EXPECT_EQ(BIO_hex_string(b, c.indent, c.width, c.data.data(), static_cast<int>(c.data.size())), 1);
    EXPECT_EQ(contents(b), c.want);
    BIO_free(b);
  }
}

}  // namespace
