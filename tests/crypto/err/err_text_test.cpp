/*
 * Checks how packed error codes turn into text. Most tests first call load_all to fill the text
 * tables, then look up the library, function or reason part, or have ERR_error_string_n join all
 * three into one line, where a part without a text appears as its number. Tables can also be
 * loaded and removed singly, and they belong to one opener. Printing drains the queue through a
 * callback that can stop it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

class ErrTextTest : public qz_test::OpenerTest {
 protected:
  // Called by the tests that need it, not from SetUp, so the others start without a full load. A
  // failed ASSERT in here leaves just this function, not the calling test.
  void load_all() { ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1); }
};

TEST_F(ErrTextTest, FullTextOfALoadedCode) {
  load_all();
  char text[256];
  // The hex number joins 8 bits of library and 12 each of function and reason: 0F, 073 and 041.
  ERR_error_string_n(ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE), text,
                     sizeof text);
  EXPECT_STREQ(text, "error:0F073041:common crypto routines:CRYPTO_memdup:malloc failure");
}

TEST_F(ErrTextTest, NumbersStandInForMissingTexts) {
  load_all();
  char text[256];
  ERR_error_string_n(ERR_PACK(127, 291, 1110), text, sizeof text);
  EXPECT_STREQ(text, "error:7F123456:lib(127):func(291):reason(1110)");
}

TEST_F(ErrTextTest, AFullBufferGetsTheShortForm) {
  load_all();
  const unsigned long c = ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE);
  // These 66 characters need 67 bytes with the terminator, but a buffer filled to its last byte
  // cannot be told from a cut text. So 67 bytes still get the short form, and 68 is the first size
  // with the full text.
  const std::string full = "error:0F073041:common crypto routines:CRYPTO_memdup:malloc failure";
  struct {
    size_t size;
    const char* expected;
  } cases[] = {
      {full.size() + 1, "err:f073041:f:73:41"},  // filled exactly
      {30, "err:f073041:f:73:41"},
      {10, "err:f0730"},
      {1, ""},
  };
  for (auto& c_case : cases) {
    std::vector<char> buffer(c_case.size, 'x');
    ERR_error_string_n(c, buffer.data(), buffer.size());
    EXPECT_STREQ(buffer.data(), c_case.expected) << c_case.size;
  }
  char untouched = 'x';
  ERR_error_string_n(c, &untouched, 0);
  EXPECT_EQ(untouched, 'x');

  std::vector<char> roomy(full.size() + 2);
  ERR_error_string_n(c, roomy.data(), roomy.size());
  EXPECT_EQ(std::string(roomy.data()), full);
}

TEST_F(ErrTextTest, ReasonFallsBackToTheGenericText) {
  load_all();
  // The library has no text of its own for reason 7, so the text shared by all libraries is used.
  // With neither, as for 4000, the answer is null.
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CRYPTO, 0, 7)), "BUF lib");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CRYPTO, 0, CRYPTO_R_ILLEGAL_HEX_DIGIT)),
               "illegal hex digit");
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_BUF, 5, 5)), "memory buffer routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_BUF, BUF_F_BUF_MEM_GROW_CLEAN, 0)),
               "BUF_MEM_grow_clean");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_SYS, SYS_F_FSTAT, 0)), "fstat");
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CRYPTO, 0, 4000)), nullptr);
}

TEST_F(ErrTextTest, SystemReasonsAreTheRunTimesTexts) {
  load_all();
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SYS, SYS_F_FOPEN, ENOENT)),
               std::strerror(ENOENT));
  for (int i = 1; i <= 127; ++i) {
    const char* text = ERR_reason_error_string(ERR_PACK(ERR_LIB_SYS, 0, i));
    ASSERT_NE(text, nullptr) << i;
    size_t length = std::strlen(text);
    ASSERT_GT(length, 0u);
    EXPECT_NE(text[length - 1], ' ') << i;
  }
}

// Not const, because ERR_load_strings writes the library number into its entries. second_table
// goes through the const loader, so its codes must hold the library already. A zero code ends
// both.
ERR_STRING_DATA first_table[] = {{ERR_PACK(0, 5, 0), "first"}, {0, nullptr}};
const ERR_STRING_DATA second_table[] = {{ERR_PACK(ERR_LIB_USER, 5, 0), "second"}, {0, nullptr}};

TEST_F(ErrTextTest, LoadingTablesTwiceAndReplacingTexts) {
  int lib = ERR_get_next_error_library();
  EXPECT_EQ(lib, ERR_LIB_USER);
  EXPECT_EQ(ERR_get_next_error_library(), ERR_LIB_USER + 1);
  ASSERT_EQ(ERR_load_strings(lib, first_table), 1);
  EXPECT_EQ(first_table[0].error, ERR_PACK(lib, 5, 0));  // the library was ORed in
  ASSERT_EQ(ERR_load_strings(lib, first_table), 1);
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(lib, 5, 0)), "first");
  ASSERT_EQ(ERR_load_strings_const(second_table), 1);
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(lib, 5, 0)), "second");
  // Removal goes by code: the text that came from second_table goes too, and "first" is not
  // brought back.
  ERR_unload_strings(lib, first_table);
  EXPECT_EQ(ERR_func_error_string(ERR_PACK(lib, 5, 0)), nullptr);
}

TEST_F(ErrTextTest, TextsAndLibraryNumbersArePerOpener) {
  ASSERT_EQ(ERR_load_strings_const(second_table), 1);
  EXPECT_EQ(ERR_get_next_error_library(), ERR_LIB_USER);
  other_opener().run_in_task([] {
    EXPECT_EQ(ERR_func_error_string(ERR_PACK(ERR_LIB_USER, 5, 0)), nullptr);
    EXPECT_EQ(ERR_get_next_error_library(), ERR_LIB_USER);
  });
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_USER, 5, 0)), "second");
}

TEST_F(ErrTextTest, FirstQueueLoadsEveryLibrarysTexts) {
  // No load_all here: creating the queue for this raise loads the texts, also those of libraries
  // other than the one raised.
  ERR_put_error(ERR_LIB_BUF, BUF_F_BUF_MEM_NEW, ERR_R_MALLOC_FAILURE, "crypto/buffer/buffer", 1);
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_BUF, BUF_F_BUF_MEM_NEW, 0)), "BUF_MEM_new");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_SK_RESERVE, 0)),
               "sk_reserve");
}

TEST_F(ErrTextTest, ErrorStringUsesTheSharedBufferWithoutOne) {
  load_all();
  const unsigned long c = ERR_PACK(ERR_LIB_BUF, BUF_F_BUF_MEM_GROW, ERR_R_MALLOC_FAILURE);
  char* shared = ERR_error_string(c, nullptr);
  EXPECT_STREQ(shared, "error:07064041:memory buffer routines:BUF_MEM_grow:malloc failure");
  // The same buffer is handed out again, so a later call overwrites the earlier text and a caller
  // must copy what it keeps.
  EXPECT_EQ(ERR_error_string(c, nullptr), shared);
  char own[256];
  EXPECT_EQ(ERR_error_string(1, own), own);
}

struct printed {
  std::vector<std::string> lines;
  int answer;
};
// u carries the printed record through the callback interface. Its answer goes back to
// ERR_print_errors_cb, where 0 ends the printing.
int collect(const char* text, size_t length, void* u) {
  auto* out = static_cast<printed*>(u);
  EXPECT_EQ(std::strlen(text), length);
  out->lines.emplace_back(text, length);
  return out->answer;
}

TEST_F(ErrTextTest, PrintingStopsWhenTheCallbackSaysSo) {
  load_all();
  ERR_put_error(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE, "crypto/o_str", 12);
  ERR_add_error_data(1, "extra");
  ERR_put_error(ERR_LIB_BUF, BUF_F_BUF_MEM_GROW, ERR_R_MALLOC_FAILURE, "crypto/buffer/buffer", 7);
  printed out{{}, 0};
  // The entry leaves the queue before the callback is asked, so stopping uses up the printed one
  // and keeps the second for later.
  ERR_print_errors_cb(collect, &out);
  ASSERT_EQ(out.lines.size(), 1u);
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "%lu:error:0F073041:common crypto routines:CRYPTO_memdup:malloc failure:"
                "crypto/o_str:12:extra\n",
                static_cast<unsigned long>(CRYPTO_THREAD_get_current_id()));
  EXPECT_EQ(out.lines[0], expected);
  EXPECT_EQ(ERR_peek_error(), ERR_PACK(ERR_LIB_BUF, BUF_F_BUF_MEM_GROW, ERR_R_MALLOC_FAILURE));

  out = {{}, 1};
  ERR_print_errors_cb(collect, &out);
  ASSERT_EQ(out.lines.size(), 1u);
  // Without added data the last field is empty, but its colon stays.
  EXPECT_NE(out.lines[0].find(":crypto/buffer/buffer:7:\n"), std::string::npos);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
