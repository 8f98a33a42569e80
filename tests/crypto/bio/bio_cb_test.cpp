/*
 * Checks the text that BIO_debug_callback produces for a BIO's operations, and the text of the
 * error and hash table printers. Memory BIOs serve as targets: the code under test writes into
 * one, and contents() gives back what arrived for comparison. Where a callback is attached to a
 * BIO, its target is a second BIO handed over as the callback argument, so it has to stay alive
 * while the callback is set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/lhash.h"

namespace {

using DebugCallbackTest = qz_test::OpenerTest;

// The length comes from the BIO, so no terminator is needed, and looking does not consume: a later
// call still sees the earlier text.
std::string contents(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(n));
}

// The address differs from run to run, so expected lines are built from the live pointer.
std::string prefix_of(const void* bio) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "BIO[0x%llx]: ",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bio)));
  return buf;
}

TEST_F(DebugCallbackTest, TracesEachOperation) {
  BIO* b = BIO_new(BIO_s_mem());
  BIO* trace = BIO_new(BIO_s_mem());
  BIO_set_callback(b, BIO_debug_callback);
  BIO_set_callback_arg(b, reinterpret_cast<char*>(trace));
  char buf[10];
  EXPECT_EQ(BIO_read(b, buf, 10), -1);
  BIO_puts(b, "hi");
  BIO_gets(b, buf, 10);
  BIO_ctrl(b, BIO_CTRL_PENDING, 0, nullptr);
  std::string p = prefix_of(b);
  // The gets takes both bytes of "hi", which is why the pending control after it returns 0.
  EXPECT_EQ(contents(trace), p + "read(-1,10) - memory buffer\n" + p + "read return -1\n" + p +
                                 "puts() - memory buffer\n" + p + "puts return 2\n" + p +
                                 "gets(10) - memory buffer\n" + p + "gets return 2\n" + p +
                                 "ctrl(10) - memory buffer\n" + p + "ctrl return 0\n");
  // A call without BIO_CB_RETURN answers 1, not the 5 passed as the result.
  EXPECT_EQ(BIO_debug_callback(b, 7, nullptr, 0, 0, 5), 1);
  EXPECT_NE(contents(trace).find("bio callback - unknown type (7)\n"), std::string::npos);
  BIO_set_callback(b, nullptr);
  BIO_free(b);
  BIO_free(trace);
}

TEST_F(DebugCallbackTest, WithoutTargetWritesNothing) {
  BIO* b = BIO_new(BIO_s_null());
  EXPECT_EQ(BIO_debug_callback(b, BIO_CB_WRITE, nullptr, 3, 0, 0), 1);
  // With BIO_CB_RETURN set, the result -4 must come back unchanged even though there is no target.
  EXPECT_EQ(BIO_debug_callback(b, BIO_CB_WRITE | BIO_CB_RETURN, nullptr, 3, 0, -4), -4);
  BIO_free(b);
}

TEST_F(DebugCallbackTest, ErrorTextsAndPrinting) {
  EXPECT_EQ(ERR_load_BIO_strings(), 1);
  EXPECT_EQ(ERR_load_BIO_strings(), 1);
  unsigned long code = ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NEW_FILE, BIO_R_NO_SUCH_FILE);
  EXPECT_STREQ(ERR_func_error_string(code), "BIO_new_file");
  EXPECT_STREQ(ERR_reason_error_string(code), "no such file");
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  EXPECT_STREQ(text, "error:2006D080:BIO routines:BIO_new_file:no such file");

  BIO* out = BIO_new(BIO_s_mem());
  BIO_write(nullptr, "", 0);
  BIO_read(nullptr, text, 1);
  ERR_print_errors(out);
  std::string printed = contents(out);
  // The search leaves out the start of the line and the number after the file name, as neither is
  // fixed.
  EXPECT_NE(printed.find(":error:20078079:BIO routines:bio_read_intern:unsupported method:crypto/bio/bio_lib:"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.back(), '\n');
  // Printing also empties the error queue.
  EXPECT_EQ(ERR_peek_error(), 0u);
  BIO_free(out);
}

TEST_F(DebugCallbackTest, HashTableStatistics) {
  TOLVANE_LHASH* lh = TOLVANE_LH_new(nullptr, nullptr);
  char a[] = "a", b[] = "b";
  TOLVANE_LH_insert(lh, a);
  TOLVANE_LH_insert(lh, b);
  BIO* out = BIO_new(BIO_s_mem());
  TOLVANE_LH_stats_bio(lh, out);
  std::string stats = contents(out);
  EXPECT_EQ(stats.substr(0, 26), "num_items             = 2\n");
  EXPECT_NE(stats.find("num_insert            = 2\n"), std::string::npos);
  // The reset drops the first report, so the next contents() holds the new one alone.
  BIO_reset(out);
  TOLVANE_LH_node_usage_stats_bio(lh, out);
  std::string usage = contents(out);
  EXPECT_NE(usage.find("items\n"), std::string::npos);
  EXPECT_NE(usage.find("2 items\n"), std::string::npos);
  BIO_reset(out);
  TOLVANE_LH_node_stats_bio(lh, out);
  // The comparison stops before the item count, which depends on where the two strings hash.
  EXPECT_EQ(contents(out).substr(0, 17), "node      0 ->   ");
  BIO_free(out);
  TOLVANE_LH_free(lh);
}

}  // namespace
