// An application's formatted output through the interface: the array form
// and the variadic twin of BIO_vprintf and BIO_vsnprintf.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "integration/application_test.h"

namespace {

// Adds to the application fixture a way to see a memory BIO's whole text. The tests print each
// value twice, through a word array and as plain arguments, and expect the same text and count.
class BioPrint : public qz_test::ApplicationTest {
 protected:
  // The text stays in the BIO: a later BIO_gets still finds it. The result is a copy, so it
  // outlives the BIO.
  std::string contents(BIO* b) {
    char* data = nullptr;
    long n = BIO_ctrl(b, BIO_CTRL_INFO, 0, &data);
    return std::string(data, static_cast<size_t>(n));
  }
};

// A 32-bit integer followed by a double, in pointer-wide words: the double
// takes two words, high first, where a word holds 32 bits.
std::vector<uintptr_t> int_then_double(int value, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof(bits));
  std::vector<uintptr_t> words{static_cast<uintptr_t>(static_cast<uint32_t>(value))};
  // With 32-bit words, 2.5 (0x4004000000000000) becomes 0x40040000 and then 0.
  if (sizeof(uintptr_t) == 4) {
    words.push_back(static_cast<uintptr_t>(bits >> 32));
    words.push_back(static_cast<uintptr_t>(bits & 0xFFFFFFFFu));
  } else {
    words.push_back(static_cast<uintptr_t>(bits));
  }
  return words;
}

TEST_F(BioPrint, VprintfInBothForms) {
  BIO* b = BIO_new(BIO_s_mem());
  ASSERT_NE(b, nullptr);
  std::vector<uintptr_t> words = int_then_double(-12, 2.5);
  // The parentheses around the member keep a function-like macro of that name from expanding.
  // "-12|2.50\n" counts 3 + 1 + 4 + 1 = 9 characters.
  EXPECT_EQ((IQuorza->BIO_vprintf)(IQuorza, b, "%d|%.2f\n", words.data()), 9);
  EXPECT_EQ(IQuorza->BIO_vprintf_variadic(IQuorza, b, "%d|%.2f\n", -12, 2.5), 9);
  EXPECT_EQ(contents(b), "-12|2.50\n-12|2.50\n");
  BIO_free(b);
}

TEST_F(BioPrint, VsnprintfInBothForms) {
  char buf[16];
  std::vector<uintptr_t> words = int_then_double(7, -0.125);
  EXPECT_EQ((IQuorza->BIO_vsnprintf)(IQuorza, buf, sizeof(buf), "%03d %g", words.data()), 10);
  EXPECT_STREQ(buf, "007 -0.125");
  EXPECT_EQ(IQuorza->BIO_vsnprintf_variadic(IQuorza, buf, sizeof(buf), "%03d %g", 7, -0.125), 10);
  EXPECT_STREQ(buf, "007 -0.125");
  // Four bytes hold three characters and the NUL; the cut shows as -1, not as a length.
  EXPECT_EQ(IQuorza->BIO_vsnprintf_variadic(IQuorza, buf, 4, "%s", "truncated"), -1);
  EXPECT_STREQ(buf, "tru");
}

TEST_F(BioPrint, MemoryBioAndDumpThroughTheInterface) {
  BIO* b = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_dump(b, "AB", 2), 60);
  EXPECT_EQ(contents(b).substr(0, 13), "0000 - 41 42 ");
  char line[80];
  EXPECT_EQ(BIO_gets(b, line, sizeof(line)), 60);
  // The dump's only line is used up, so the empty memory BIO asks for a retry.
  EXPECT_EQ(BIO_read(b, line, 1), -1);
  EXPECT_NE(BIO_test_flags(b, BIO_FLAGS_SHOULD_RETRY), 0);
  BIO_free(b);
}

}  // namespace
