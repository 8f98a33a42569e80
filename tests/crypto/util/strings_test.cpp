/*
 * Checks the library's small text helpers against fixed values: bounded copying, byte comparison,
 * hex conversion, error texts, character classes and version strings. The tests built on
 * StringsTest allocate through the library or read its error queue and run on the OpenerTest
 * fixture; the others need no set-up. No test depends on another.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "crypto/ctype.h"
#include "crypto/strerror.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using StringsTest = qz_test::OpenerTest;

TEST(BoundedStringsTest, Strlcpy) {
  char small[4];
  // The result is the length of the source, not of the copy: 10 is not below the size 4, which
  // tells a caller that the text was cut to 3 characters and a terminator.
  EXPECT_EQ(TOLVANE_strlcpy(small, "abcdefghij", sizeof small), 10u);
  EXPECT_STREQ(small, "abc");
  char untouched[2] = {'x', 'y'};
  // Size 0 writes nothing at all, not even a terminator.
  EXPECT_EQ(TOLVANE_strlcpy(untouched, "abcdefghij", 0), 10u);
  EXPECT_EQ(untouched[0], 'x');
  char roomy[16];
  EXPECT_EQ(TOLVANE_strlcpy(roomy, "abc", sizeof roomy), 3u);
  EXPECT_STREQ(roomy, "abc");
}

TEST(BoundedStringsTest, Strlcat) {
  char text[8] = "ab";
  // The result is the length the joined text would have had, 2 + 8 = 10. Only 8 - 2 - 1 = 5
  // characters fit, so "cdefg" is appended.
  EXPECT_EQ(TOLVANE_strlcat(text, "cdefghij", sizeof text), 10u);
  EXPECT_STREQ(text, "abcdefg");
  char full[3] = {'x', 'y', 'z'};  // no terminator within the size
  // A destination without a terminator counts as full: its size 3 plus the source's 3 gives 6, and
  // nothing is written.
  EXPECT_EQ(TOLVANE_strlcat(full, "abc", sizeof full), 6u);
  EXPECT_EQ(full[2], 'z');
  EXPECT_EQ(TOLVANE_strnlen("abcdef", 3), 3u);
  EXPECT_EQ(TOLVANE_strnlen("ab", 3), 2u);
}

TEST(BoundedStringsTest, MemcmpStopsAtTheFirstDifference) {
  const unsigned char a[] = {1, 2, 200};
  const unsigned char b[] = {1, 2, 100};
  // The bytes count as unsigned: 200 - 100 = 100. Read as signed, 200 would be -56 and the order
  // would turn round.
  EXPECT_EQ(TOLVANE_memcmp(a, b, 3), 100);
  EXPECT_EQ(TOLVANE_memcmp(b, a, 3), -100);
  EXPECT_EQ(TOLVANE_memcmp(a, b, 2), 0);
  EXPECT_EQ(TOLVANE_memcmp(a, b, 0), 0);
}

TEST(HexTest, Digits) {
  EXPECT_EQ(TOLVANE_hexchar2int('0'), 0);
  EXPECT_EQ(TOLVANE_hexchar2int('9'), 9);
  EXPECT_EQ(TOLVANE_hexchar2int('a'), 10);
  EXPECT_EQ(TOLVANE_hexchar2int('F'), 15);
  EXPECT_EQ(TOLVANE_hexchar2int('g'), -1);
  // ':' comes right after '9' in ASCII, as 'g' comes after 'f', so both catch a range that is one
  // too wide.
  EXPECT_EQ(TOLVANE_hexchar2int(':'), -1);
}

TEST_F(StringsTest, BytesToHexText) {
  const unsigned char bytes[] = {1, 171, 0, 255};
  char* text = TOLVANE_buf2hexstr(bytes, 2);
  EXPECT_STREQ(text, "01:AB");
  CRYPTO_free(text, "t", 1);
  text = TOLVANE_buf2hexstr(bytes, 4);
  EXPECT_STREQ(text, "01:AB:00:FF");
  CRYPTO_free(text, "t", 1);
  // No bytes still give an allocated empty string rather than null, and the caller has to free it.
  text = TOLVANE_buf2hexstr(bytes, 0);
  EXPECT_STREQ(text, "");
  CRYPTO_free(text, "t", 1);
}

TEST_F(StringsTest, HexTextToBytes) {
  long count = 0;
  unsigned char* bytes = TOLVANE_hexstr2buf("01:ab", &count);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 171);
  CRYPTO_free(bytes, "t", 1);
  // The count may be null, colons may be left out and the cases may mix. Eight digits make 4
  // bytes, so index 3 holds the "ef".
  bytes = TOLVANE_hexstr2buf("DEADbeef", nullptr);
  EXPECT_EQ(bytes[3], 0xEF);
  CRYPTO_free(bytes, "t", 1);

  // A colon may stand only between pairs: in "0:1" it takes the place of a second digit and is
  // reported as an illegal one. The lone digit "a" has another reason than the odd "abc".
  struct {
    const char* text;
    int reason;
  } bad[] = {{"0g", CRYPTO_R_ILLEGAL_HEX_DIGIT},
             {"abc", CRYPTO_R_ODD_NUMBER_OF_DIGITS},
             {"0:1", CRYPTO_R_ILLEGAL_HEX_DIGIT},
             {"a", ERR_R_MALLOC_FAILURE}};
  for (auto& c : bad) {
    // A count the function would not produce, so any write to it on failure shows.
    count = -7;
    EXPECT_EQ(TOLVANE_hexstr2buf(c.text, &count), nullptr) << c.text;
    EXPECT_EQ(count, -7);
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_TOLVANE_HEXSTR2BUF, c.reason))
        << c.text;
  }
}

TEST(StrerrorTest, RunTimeTexts) {
  char text[64];
  EXPECT_EQ(tolvane_strerror_r(ENOENT, text, sizeof text), 1);
  EXPECT_EQ(std::string(text), std::string(std::strerror(ENOENT)).substr(0, 63));
  EXPECT_EQ(tolvane_strerror_r(ENOENT, text, 1), 0);
  char tiny[4];
  // A text cut to 3 characters still counts as success, while size 1 above, with room for the
  // terminator alone, gives 0.
  EXPECT_EQ(tolvane_strerror_r(ENOENT, tiny, sizeof tiny), 1);
  EXPECT_EQ(std::strlen(tiny), 3u);
}

TEST(CtypeTest, ClassesOfTheAsciiTable) {
  // 200 and -1 lie outside the ASCII table and must match no class, even with the twelve low mask
  // bits set.
  struct {
    int c;
    int mask;
    bool expected;
  } cases[] = {
      {'\t', CTYPE_MASK_blank | CTYPE_MASK_space, true},
      {'\n', CTYPE_MASK_blank, false},
      {'\n', CTYPE_MASK_cntrl, true},
      {' ', CTYPE_MASK_print, true},
      {' ', CTYPE_MASK_graph, false},
      {'+', CTYPE_MASK_base64, true},
      {'=', CTYPE_MASK_asn1print, true},
      {'\'', CTYPE_MASK_asn1print, true},
      {'!', CTYPE_MASK_asn1print, false},
      {'_', CTYPE_MASK_punct, true},
      {'F', CTYPE_MASK_xdigit, true},
      {'G', CTYPE_MASK_xdigit, false},
      {'g', CTYPE_MASK_lower, true},
      {'7', CTYPE_MASK_digit | CTYPE_MASK_base64, true},
      {127, CTYPE_MASK_cntrl, true},
      {127, CTYPE_MASK_print, false},
      {200, 0xFFF, false},
      {-1, 0xFFF, false},
  };
  for (auto& c : cases) EXPECT_EQ(tolv_ctype_check(c.c, c.mask), c.expected) << c.c;
  for (int c = 0; c < 128; ++c) {
    EXPECT_EQ(tolv_isdigit(c), c >= '0' && c <= '9') << c;
    EXPECT_EQ(tolv_ctype_check(c, CTYPE_MASK_space) != 0,
              c == ' ' || (c >= '\t' && c <= '\r')) << c;
  }
  EXPECT_EQ(tolv_tolower('Q'), 'q');
  EXPECT_EQ(tolv_tolower('q'), 'q');
  // '@' comes right before 'A', and 0xC4 is outside ASCII; neither may be changed.
  EXPECT_EQ(tolv_tolower('@'), '@');
  EXPECT_EQ(tolv_tolower(0xC4), 0xC4);
}

TEST(VersionTest, NumberAndTexts) {
  EXPECT_EQ(TOLVANE_version_num(), 0x101010CFul);
  EXPECT_STREQ(TOLVANE_version(0), "Tolvane 1.1.1l  24 Aug 2021");
  // rfind from position 0 can match only at the start, so this tests for the prefix. The next line
  // asks for some text after it, as the compiler's name depends on the build.
  EXPECT_EQ(std::string(TOLVANE_version(1)).rfind("compiler: ", 0), 0u);
  EXPECT_GT(std::strlen(TOLVANE_version(1)), std::strlen("compiler: "));
  EXPECT_STREQ(TOLVANE_version(2), "built on: Wed Aug 25 13:15:03 2021 UTC");
  EXPECT_STREQ(TOLVANE_version(3), "platform: amiga-os4");
  EXPECT_STREQ(TOLVANE_version(4), "TOLVANEDIR: \"Quorza:\"");
  EXPECT_STREQ(TOLVANE_version(5), "ENGINESDIR: \"Quorza:engines\"");
  // 6 and -1 lie just outside the selectors 0 to 5, which have texts of their own.
  EXPECT_STREQ(TOLVANE_version(6), "not available");
  EXPECT_STREQ(TOLVANE_version(-1), "not available");
}

}  // namespace
