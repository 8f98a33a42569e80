/*
 * Tests the filter BIOs that sit in front of another BIO: buffering, line buffering, passing
 * through and simulated non-blocking I/O. The helper chain puts one filter before a memory sink
 * and attaches recorder to the sink, so the list seen shows which writes and flushes really got
 * past the filter. Tests compare that list, or the sink's contents, with what was written at the
 * top. The list is shared, and building a chain clears it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"

namespace {

using FilterTest = qz_test::OpenerTest;

// Records the sizes of the writes and the flushes that reach a BIO.
std::vector<std::string> seen;
// Matching the exact operation code leaves out the after-calls, so each write is noted once.
// Returning ret lets the operation go on.
long recorder(BIO*, int oper, const char* argp, size_t len, int argi, long, int ret, size_t*) {
  if (oper == BIO_CB_WRITE) seen.push_back("write " + std::to_string(len));
  if (oper == BIO_CB_CTRL && argi == BIO_CTRL_FLUSH) seen.push_back("flush");
  (void)argp;
  return ret;
}

// Looks at the unread bytes without taking them, so later reads through the filter still find
// them.
std::string contents(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(n));
}

// Owns both BIOs. With initial text the sink is read-only and ends with 0; without it the sink is
// writable and asks for a retry when empty. The text is used in place, so it has to outlive the
// chain. The destructor takes the recorder off before it frees both BIOs.
struct chain {
  BIO* filter;
  BIO* sink;
  explicit chain(const BIO_METHOD* method, const char* initial = nullptr) {
    filter = BIO_new(method);
    sink = initial != nullptr ? BIO_new_mem_buf(initial, -1) : BIO_new(BIO_s_mem());
    BIO_push(filter, sink);
    seen.clear();
    BIO_set_callback_ex(sink, recorder);
  }
  ~chain() {
    BIO_set_callback_ex(sink, nullptr);
    BIO_free_all(filter);
  }
};

TEST_F(FilterTest, BufferCollectsWritesUntilFlush) {
  chain c(BIO_f_buffer());
  EXPECT_EQ(BIO_write(c.filter, "0123456789", 10), 10);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(BIO_wpending(c.filter), 10);
  EXPECT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"write 10", "flush"}));
  EXPECT_EQ(contents(c.sink), "0123456789");

  seen.clear();
  std::string big(5000, 'b');
  EXPECT_EQ(BIO_write(c.filter, big.data(), 5000), 5000);
  // With the buffer empty, a write too large for it goes to the sink in one piece.
  EXPECT_EQ(seen, std::vector<std::string>{"write 5000"});

  seen.clear();
  std::string part(3000, 'p');
  BIO_write(c.filter, part.data(), 3000);
  // The second write adds 1096 bytes to reach 4096, and 6000 - 4096 = 1904 stay behind.
  BIO_write(c.filter, part.data(), 3000);  // fills the buffer, writes 4096, keeps the rest
  EXPECT_EQ(seen, std::vector<std::string>{"write 4096"});
  EXPECT_EQ(BIO_wpending(c.filter), 1904);
}

TEST_F(FilterTest, BufferReadsAheadAndPeeks) {
  chain c(BIO_f_buffer(), "ab\ncd");
  char peek[3];
  // Peeking fills the buffer from the sink but consumes nothing, so the first gets still returns
  // "ab" with its newline.
  EXPECT_EQ(BIO_ctrl(c.filter, BIO_CTRL_PEEK, 3, peek), 3);
  EXPECT_EQ(std::string(peek, 3), "ab\n");
  EXPECT_EQ(BIO_get_buffer_num_lines(c.filter), 1);
  // All 5 bytes are in the buffer already, though just 3 were asked for.
  EXPECT_EQ(BIO_pending(c.filter), 5);
  char buf[8];
  EXPECT_EQ(BIO_gets(c.filter, buf, sizeof(buf)), 3);
  EXPECT_STREQ(buf, "ab\n");
  // The last line has no newline and is ended by the end of data.
  EXPECT_EQ(BIO_gets(c.filter, buf, sizeof(buf)), 2);
  EXPECT_STREQ(buf, "cd");
  EXPECT_EQ(BIO_gets(c.filter, buf, sizeof(buf)), 0);
  EXPECT_EQ(BIO_eof(c.filter), 1);
}

TEST_F(FilterTest, BufferReadLargerThanTheBufferGoesStraight) {
  std::string text(6000, 'r');
  chain c(BIO_f_buffer(), text.c_str());
  std::vector<char> buf(7000);
  // A single call delivers all 6000 bytes, more than one 4096-byte buffer.
  EXPECT_EQ(BIO_read(c.filter, buf.data(), 7000), 6000);
  EXPECT_EQ(BIO_read(c.filter, buf.data(), 10), 0);
}

TEST_F(FilterTest, BufferPreloadAndSizes) {
  chain c(BIO_f_buffer());
  EXPECT_EQ(BIO_set_buffer_read_data(c.filter, const_cast<char*>("x\ny\n"), 4), 1);
  EXPECT_EQ(BIO_get_buffer_num_lines(c.filter), 2);
  EXPECT_EQ(BIO_set_buffer_size(c.filter, 1024), 1);
  EXPECT_EQ(BIO_pending(c.filter), 4);  // a smaller size replaces nothing
  // Growing to 8192 allocates a new buffer, and the 4 preloaded bytes are lost.
  EXPECT_EQ(BIO_set_buffer_size(c.filter, 8192), 1);
  EXPECT_EQ(BIO_pending(c.filter), 0);
  std::string text(8000, 'q');
  seen.clear();
  EXPECT_EQ(BIO_write(c.filter, text.data(), 8000), 8000);
  // The 8000 bytes fit the enlarged buffer, so the sink sees nothing.
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(BIO_set_buffer_read_data(c.filter, const_cast<char*>("z"), -1), 0);
}

TEST_F(FilterTest, LineBufferPassesCompleteLines) {
  chain c(BIO_f_linebuffer());
  EXPECT_EQ(BIO_write(c.filter, "x\ny", 3), 3);
  EXPECT_EQ(contents(c.sink), "x\n");
  // The info control counts the bytes held back, here the single y.
  EXPECT_EQ(BIO_ctrl(c.filter, BIO_CTRL_INFO, 0, nullptr), 1);
  // All 6 bytes are accepted. The z and its newline complete the waiting y, and "rest" is held
  // until the flush.
  EXPECT_EQ(BIO_puts(c.filter, "z\nrest"), 6);
  EXPECT_EQ(contents(c.sink), "x\nyz\n");
  EXPECT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(contents(c.sink), "x\nyz\nrest");
  char buf[8];
  EXPECT_EQ(BIO_read(c.filter, buf, 2), 2);
}

TEST_F(FilterTest, NullFilterPassesThroughAndCopiesRetry) {
  chain c(BIO_f_null());
  EXPECT_EQ(BIO_puts(c.filter, "abc"), 3);
  char buf[8];
  EXPECT_EQ(BIO_read(c.filter, buf, 8), 3);
  EXPECT_EQ(BIO_read(c.filter, buf, 8), -1);
  // The retry flags are copied up from the empty sink, so a caller need look only at the top of
  // the chain.
  EXPECT_EQ(BIO_get_retry_flags(c.filter), BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
  EXPECT_EQ(BIO_pending(c.filter), 0);
  EXPECT_EQ(BIO_ctrl(c.filter, BIO_CTRL_DUP, 0, nullptr), 0);
}

TEST_F(FilterTest, FiltersWithoutNextBioDoNothing) {
  // With no next BIO, each filter must answer 0 instead of following a null link.
  for (const BIO_METHOD* method : {BIO_f_buffer(), BIO_f_linebuffer(), BIO_f_null()}) {
    BIO* f = BIO_new(method);
    ASSERT_NE(f, nullptr);
    char buf[4];
    EXPECT_EQ(BIO_read(f, buf, 4), 0) << BIO_method_name(f);
    EXPECT_EQ(BIO_write(f, "ab", 2), 0) << BIO_method_name(f);
    EXPECT_EQ(BIO_ctrl(f, BIO_CTRL_FLUSH, 0, nullptr), 0) << BIO_method_name(f);
    EXPECT_EQ(BIO_ctrl(f, BIO_C_DO_STATE_MACHINE, 0, nullptr), 0) << BIO_method_name(f);
    BIO_free(f);
  }
}

TEST_F(FilterTest, DuplicatedChainKeepsBufferSizes) {
  chain c(BIO_f_buffer());
  BIO_set_buffer_size(c.filter, 10000);
  BIO* copy = BIO_dup_chain(c.filter);
  ASSERT_NE(copy, nullptr);
  std::string text(9000, 'd');
  // The copy has a sink of its own, so it needs the recorder too. It is removed again below, as
  // the destructor of c handles just the original chain.
  BIO_set_callback_ex(BIO_next(copy), recorder);
  seen.clear();
  EXPECT_EQ(BIO_write(copy, text.data(), 9000), 9000);
  // 9000 bytes exceed the default 4096, so silence here proves that the size of 10000 was copied.
  EXPECT_TRUE(seen.empty());
  BIO_set_callback_ex(BIO_next(copy), nullptr);
  BIO_free_all(copy);
}

}  // namespace

namespace {

TEST_F(FilterTest, NonBlockingTestFilterMovesAtMostSevenBytes) {
  const std::string text(200, 'q');
  chain c(BIO_f_nbio_test(), text.c_str());
  std::string got;
  char buf[16];
  // The limit on rounds turns a filter that never makes progress into a failed comparison instead
  // of an endless loop.
  for (int i = 0; i < 1000 && got.size() < text.size(); ++i) {
    int n = BIO_read(c.filter, buf, sizeof buf);
    if (n < 0) {
      // A negative result must be marked as a retry for reading; the loop then simply tries again.
      EXPECT_TRUE(BIO_should_retry(c.filter));
      EXPECT_TRUE(BIO_should_read(c.filter));
      continue;
    }
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 7);
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(BIO_pending(c.filter), 0);

  chain w(BIO_f_nbio_test());
  std::size_t sent = 0;
  for (int i = 0; i < 1000 && sent < text.size(); ++i) {
    // Each round offers all that is left, and sent grows only by what was accepted, so no byte is
    // lost or repeated.
    int n = BIO_write(w.filter, text.data() + sent, static_cast<int>(text.size() - sent));
    if (n < 0) {
      EXPECT_TRUE(BIO_should_retry(w.filter));
      EXPECT_TRUE(BIO_should_write(w.filter));
      continue;
    }
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 7);
    sent += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(contents(w.sink), text);
  // The text was drained above, so there is no line left to return.
  EXPECT_EQ(BIO_gets(c.filter, buf, 8), 0);
  EXPECT_STREQ(BIO_method_name(c.filter), "non-blocking IO test filter");
  EXPECT_EQ(BIO_s_log(), nullptr);
}

}  // namespace
