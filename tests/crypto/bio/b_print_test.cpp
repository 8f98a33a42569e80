#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/arglist_operations.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

using PrintTest = qz_test::OpenerTest;

template <class... A>
std::string format(const char* fmt, A... args) {
  char buf[512];
  int n = BIO_snprintf(buf, sizeof(buf), fmt, args...);
  if (n < 0) return "<fail>";
  return std::string(buf, static_cast<size_t>(n));
}

TEST_F(PrintTest, IntegerDirectives) {
  struct {
    std::string got;
    const char* want;
  } cases[] = {
      {format("%05d", -42), "-0042"},
      {format("%+d", 5), "+5"},
      {format("% d", 5), " 5"},
      {format("%.0d", 0), "0"},
      {format("%-05d", 42), "00042"},
      {format("%8.3d|", 7), "     007|"},
      {format("%-6d|", 12), "12    |"},
      {format("%#o", 8), "010"},
      {format("%#x", 255), "0xff"},
      {format("%#X", 255), "0xFF"},
      {format("%x", -1), "ffffffff"},
      {format("%u", 4000000000u), "4000000000"},
      {format("%hd", 65535), "-1"},
      {format("%hu", 65537), "1"},
      {format("%ld", -7), "-7"},
      {format("%zu", 123u), "123"},
      {format("%lld", static_cast<long long>(-9000000000LL)), "-9000000000"},
      {format("%llx", static_cast<unsigned long long>(0x123456789abcULL)), "123456789abc"},
      {format("%jd|%qd", static_cast<long long>(1) << 40, static_cast<long long>(-1)), "1099511627776|-1"},
      {format("%*d|", 5, 1), "    1|"},
      {format("%*d|", -5, 1), "1|"},
      {format("%.*d", 3, 1), "001"},
      {format("%+u", 3u), "3"},
      {format("%p", reinterpret_cast<void*>(0x1000)), "0x1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(PrintTest, TextAndOtherDirectives) {
  int count = -1;
  struct {
    std::string got;
    const char* want;
  } cases[] = {
      {format("%5s", "abc"), "  abc"},
      {format("%-5s|", "abc"), "abc  |"},
      {format("%.2s", "abc"), "ab"},
      {format("%s", static_cast<const char*>(nullptr)), "<NULL>"},
      {format("%.s", "abc"), "abc"},
      {format("%.1s|", "abc"), "a|"},
      {format("%6.2s|", "abc"), "    ab|"},
      {format("%c%c", 'h', 0x169), "hi"},
      {format("%5c|", 'x'), "x|"},
      {format("100%%"), "100%"},
      {format("%5%|"), "%|"},
      {format("a%wdb"), "ab"},
      {format("a%F%a%Ab"), "ab"},
      {format("abcd%n.", &count), "abcd."},
      {format("end%w"), "end"},
      {format("tail%"), "tail"},
      {format("%-+ #0d", 1), "+1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(count, 4);
}

TEST_F(PrintTest, FloatDirectives) {
  struct {
    std::string got;
    const char* want;
  } cases[] = {
      {format("%f", 3.14159), "3.141590"},
      {format("%.0f", 2.5), "3"},
      {format("%.10f", 0.5), "0.500000000"},
      {format("%f", 5e9), "<fail>"},
      {format("%e", 1234.5), "1.234500e+03"},
      {format("%E", 0.00012), "1.200000E-04"},
      {format("%e", -2.0), "-2.000000e+00"},
      {format("%e", 9.9999999), "10.000000e+00"},
      {format("%e", 0.0), "0.000000e+00"},
      {format("%g", 0.5), "0.5"},
      {format("%g", 100000.0), "100000"},
      {format("%g", 1000000.0), "1e+06"},
      {format("%g", 0.00001), "1e-05"},
      {format("%g", -0.5), "-0.5"},
      {format("%g", 0.0), "0"},
      {format("%G", 1e-10), "1E-10"},
      {format("%Lf", 1.5), "1.500000"},
      {format("%8.2f|", 3.14159), "    3.14|"},
      {format("%-8.2f|", -3.14159), "-3.14   |"},
      {format("%08.2f", -3.14159), "-0003.14"},
      {format("%+.1f", 2.25), "+2.3"},
      {format("%#.0f", 2.0), "2."},
      {format("%f", 1.0 / 0.0), "<fail>"},
      {format("%e", 0.0 / 0.0), "<fail>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(PrintTest, FixedBufferLimits) {
  char buf[8];
  std::memset(buf, 'z', sizeof(buf));
  EXPECT_EQ(BIO_snprintf(buf, 0, "hello"), -1);
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(BIO_snprintf(buf, 4, "hello"), -1);
  EXPECT_STREQ(buf, "hel");
  EXPECT_EQ(BIO_snprintf(buf, 6, "hello"), 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(BIO_snprintf(buf, 6, "%2147483647d", 1), -1);
  EXPECT_STREQ(buf, "     ");
  // A run that gives up still leaves a terminated text behind.
  std::memset(buf, 'z', sizeof(buf));
  EXPECT_EQ(BIO_snprintf(buf, sizeof(buf), "ab%fcd", 1e300), -1);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(BIO_snprintf(nullptr, 0, "x"), -1);
}

TEST_F(PrintTest, PrintfGrowsIntoTheHeapAndWritesOnce) {
  BIO* b = BIO_new(BIO_s_mem());
  std::string text(5000, 'q');
  EXPECT_EQ(BIO_printf(b, "%s", text.c_str()), 5000);
  EXPECT_EQ(BIO_printf(b, "%s<%d>", text.c_str(), 7), 5003);
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  ASSERT_EQ(n, 10003);
  EXPECT_EQ(std::string(data + 5000, 5), "qqqqq");
  EXPECT_EQ(std::string(data + 9999, 4), "q<7>");
  EXPECT_EQ(BIO_printf(b, "%f", 1e10), -1);
  EXPECT_EQ(BIO_pending(b), 10003);
  BIO_free(b);
}

// The formatter's heap buffer grows by doubling: a long text costs a few
// reallocations, not one per kilobyte.
int printer_reallocs = 0;
void* plain_malloc(size_t size, const char*, int) { return std::malloc(size); }
void* counting_realloc(void* block, size_t size, const char* file, int) {
  if (file != nullptr && std::strcmp(file, "crypto/bio/b_print") == 0) ++printer_reallocs;
  return std::realloc(block, size);
}
void plain_free(void* block, const char*, int) { std::free(block); }

TEST_F(PrintTest, PrintfGrowsItsBufferGeometrically) {
  ASSERT_EQ(CRYPTO_set_mem_functions(plain_malloc, counting_realloc, plain_free), 1);
  BIO* b = BIO_new(BIO_s_mem());
  std::string text(3 << 20, 'q');
  printer_reallocs = 0;
  ASSERT_EQ(BIO_printf(b, "<%s>", text.c_str()), (3 << 20) + 2);
  EXPECT_LT(printer_reallocs, 24);
  char* data = nullptr;
  ASSERT_EQ(BIO_get_mem_data(b, &data), (3 << 20) + 2);
  EXPECT_EQ(std::string(data, 3), "<qq");
  EXPECT_EQ(std::string(data + (3 << 20) - 1, 3), "qq>");
  BIO_free(b);
}

// A growable run refuses fields that ask for more than a megabyte of
// padding or digits, one field or all together; a precision that only
// limits a text stays unbounded, and a fixed buffer just fills up.
TEST_F(PrintTest, PrintfRefusesHugeFields) {
  BIO* b = BIO_new(BIO_s_mem());
  for (const char* fmt : {"%200000000d", "%.200000000d", "%-1048577s", "%1048577f", "%2147483647x",
                          "%600000d%600000d", "%.600000d%600000x"}) {
    ERR_clear_error();
    EXPECT_EQ(BIO_printf(b, fmt, 1), -1) << fmt;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), BIO_R_INVALID_ARGUMENT) << fmt;
    EXPECT_EQ(BIO_pending(b), 0) << fmt;
  }
  EXPECT_EQ(BIO_printf(b, "%*d", 200000000, 1), -1);
  EXPECT_EQ(BIO_pending(b), 0);
  EXPECT_EQ(BIO_printf(b, "%1048576d", 1), 1048576);
  EXPECT_EQ(BIO_printf(b, "%524288d%524288.524288d", 1, 2), 1048576);
  EXPECT_EQ(BIO_printf(b, "%.200000000s|%1000000000c|%2000000000%", "abc", 'x'), 7);
  char buf[8];
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%200000000d", 1), -1);
  EXPECT_STREQ(buf, "       ");
  ERR_clear_error();
  BIO_free(b);
}

// The array form: words as wide as a pointer, 64-bit values in two words
// high first where a word holds 32 bits.
std::vector<uintptr_t> words_of(std::initializer_list<uint64_t> wide_values, bool wide) {
  std::vector<uintptr_t> words;
  for (uint64_t v : wide_values) {
    if (wide && sizeof(uintptr_t) == 4) {
      words.push_back(static_cast<uintptr_t>(v >> 32));
      words.push_back(static_cast<uintptr_t>(v));
    } else {
      words.push_back(static_cast<uintptr_t>(v));
    }
  }
  return words;
}

std::string array_format(const char* fmt, const std::vector<uintptr_t>& words) {
  ArgListRecord record{};
  record.list.array = words.data();
  record.mode = ARGLIST_ARRAY;
  char buf[128];
  int n = BIO_vsnprintf_arglist(buf, sizeof(buf), fmt, &record);
  EXPECT_EQ(record.list.array, words.data()) << "the caller's record is not advanced";
  return n < 0 ? "<fail>" : std::string(buf, static_cast<size_t>(n));
}

TEST_F(PrintTest, ArrayFormReadsPointerWideWords) {
  std::vector<uintptr_t> words = words_of({static_cast<uint64_t>(-9000000000LL)}, true);
  words.push_back(17);
  EXPECT_EQ(array_format("%lld %d", words), "-9000000000 17");

  double d = 2.5;
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof(bits));
  std::vector<uintptr_t> mixed{42};
  for (uintptr_t w : words_of({bits}, true)) mixed.push_back(w);
  mixed.push_back(reinterpret_cast<uintptr_t>("txt"));
  EXPECT_EQ(array_format("%d %.1f %s", mixed), "42 2.5 txt");
  EXPECT_EQ(array_format("%lx %zu", {0xdeadbeef, 9}), "deadbeef 9");
}

// Where the two sets of rules agree, the result equals the C library's.
TEST_F(PrintTest, AgreesWithTheCLibrary) {
  std::mt19937 rng(7);
  const char* flag_sets[] = {"", "-", "+", " ", "+-", " -"};
  const char conversions[] = {'d', 'u', 'x', 'X', 'o'};
  for (int i = 0; i < 3000; ++i) {
    char conv = conversions[rng() % 5];
    int value = static_cast<int>(rng()) >> (rng() % 31);
    if (value == 0) value = 1;  // a zero differs under "#" and precision 0
    std::string spec = "%";
    spec += flag_sets[rng() % 6];
    if (rng() % 2) spec += std::to_string(rng() % 20);
    if (rng() % 2) spec += "." + std::to_string(rng() % 15);
    spec += conv;
    spec += "|";
    char want[128];
    std::snprintf(want, sizeof(want), spec.c_str(), value);
    EXPECT_EQ(format(spec.c_str(), value), want) << spec << " " << value;
  }
  for (int i = 0; i < 1000; ++i) {
    const char* texts[] = {"", "a", "hello", "a longer text here"};
    const char* text = texts[rng() % 4];
    std::string spec = std::string("%") + ((rng() % 2) ? "-" : "") + std::to_string(rng() % 25);
    if (rng() % 2) spec += "." + std::to_string(rng() % 20);
    spec += "s|";
    char want[128];
    std::snprintf(want, sizeof(want), spec.c_str(), text);
    EXPECT_EQ(format(spec.c_str(), text), want) << spec;
  }
  for (int i = 0; i < 1000; ++i) {
    // Sixteenths are exact in binary: no rounding question arises.
    double value = static_cast<double>(rng() % 100000) + static_cast<double>(rng() % 16) / 16.0;
    if (rng() % 2) value = -value;
    std::string spec = std::string("%") + flag_sets[rng() % 6] + std::to_string(rng() % 20) + "." +
                       std::to_string(4 + rng() % 6) + "f|";
    char want[128];
    std::snprintf(want, sizeof(want), spec.c_str(), value);
    EXPECT_EQ(format(spec.c_str(), value), want) << spec << " " << value;
  }
}

}  // namespace
