/*
 * Tests memory BIOs, both growing ones and read-only ones over the caller's bytes, and the null
 * sink. The central rule is how reads and writes share one buffer: reads advance through it,
 * writes append, and the unread rest is moved to the front only now and then. Two tests check this
 * against a plain string used as a model. Others cover what an empty buffer returns, what a reset
 * restores and who frees an attached buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace {

using MemBioTest = qz_test::OpenerTest;

TEST_F(MemBioTest, EmptyWritableBioAsksForRetry) {
  for (const BIO_METHOD* method : {BIO_s_mem(), BIO_s_secmem()}) {
    BIO* b = BIO_new(method);
    char buf[10];
    // A writable BIO may still receive data, so being empty is a reason to retry and not an end.
    EXPECT_EQ(BIO_read(b, buf, 10), -1);
    EXPECT_EQ(BIO_get_retry_flags(b), BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
    EXPECT_EQ(BIO_eof(b), 1);
    EXPECT_EQ(BIO_pending(b), 0);
    EXPECT_EQ(BIO_wpending(b), 0);
    // From here on an empty read returns 0, which callers take as end of data, and the retry flags
    // stay clear.
    BIO_set_mem_eof_return(b, 0);
    EXPECT_EQ(BIO_read(b, buf, 10), 0);
    EXPECT_EQ(BIO_get_retry_flags(b), 0);
    BIO_free(b);
  }
}

TEST_F(MemBioTest, ReadsAdvanceAndWritesCompact) {
  BIO* b = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_write(b, "12345", 5), 5);
  char buf[8];
  EXPECT_EQ(BIO_read(b, buf, 2), 2);
  EXPECT_EQ(BIO_pending(b), 3);
  char* data = nullptr;
  EXPECT_EQ(BIO_get_mem_data(b, &data), 3);
  EXPECT_EQ(std::memcmp(data, "345", 3), 0);
  BUF_MEM* bm = nullptr;
  EXPECT_EQ(BIO_get_mem_ptr(b, &bm), 1);
  ASSERT_NE(bm, nullptr);
  // The BUF_MEM handed out shows just the unread bytes: the two already read no longer count in
  // its length or at its start.
  EXPECT_EQ(bm->length, 3u);
  EXPECT_EQ(std::memcmp(bm->data, "345", 3), 0);
  EXPECT_EQ(BIO_write(b, "67", 2), 2);
  // Asking for 8 gives the 5 there are: the 3 left over, then the 2 new ones.
  EXPECT_EQ(BIO_read(b, buf, 8), 5);
  EXPECT_EQ(std::string(buf, 5), "34567");
  BIO_free(b);
}

// A write moves the unread rest to the front only once the reads have
// consumed more than is left, so interleaved small reads and writes stay
// linear: the unread data keeps its place between such moves.
TEST_F(MemBioTest, SmallWritesDoNotMoveTheUnreadRestEachTime) {
  BIO* b = BIO_new(BIO_s_mem());
  std::string held(1000, 'a');
  for (int i = 0; i < 1000; ++i) held[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(BIO_write(b, held.data(), 1000), 1000);
  int moves = 0;
  char c;
  for (int i = 0; i < 3000; ++i) {
    char* before = nullptr;
    BIO_get_mem_data(b, &before);
    ASSERT_EQ(BIO_read(b, &c, 1), 1);
    ASSERT_EQ(c, held[0]);
    held.erase(0, 1);
    char next = static_cast<char>('A' + i % 26);
    ASSERT_EQ(BIO_write(b, &next, 1), 1);
    held += next;
    char* after = nullptr;
    ASSERT_EQ(BIO_get_mem_data(b, &after), 1000);
    // One byte was read, so data that stayed in place now starts one further on. Any other address
    // means it was moved or the buffer was reallocated.
    if (after != before + 1) ++moves;
  }
  // With 1000 bytes unread, a move needs more than 1000 reads before it, so 3000 rounds cause only
  // a few. Moving on each write would give about 3000.
  EXPECT_LT(moves, 16);
  BUF_MEM* bm = nullptr;
  ASSERT_EQ(BIO_get_mem_ptr(b, &bm), 1);
  EXPECT_EQ(std::string(bm->data, bm->length), held);
  BIO_free(b);
}

// Reads and writes of mixed sizes against a plain string.
TEST_F(MemBioTest, InterleavedReadsAndWritesKeepTheOrder) {
  BIO* b = BIO_new(BIO_s_mem());
  // The fixed seed makes a failure repeatable.
  std::mt19937 gen(7);
  std::string model;
  char buf[700];
  for (int i = 0; i < 2000; ++i) {
    // n runs from 0 to 699, so operations of length zero are covered too.
    int n = static_cast<int>(gen() % sizeof buf);
    if (gen() % 2) {
      for (int j = 0; j < n; ++j) buf[j] = static_cast<char>(gen());
      ASSERT_EQ(BIO_write(b, buf, n), n > 0 ? n : 0);
      model.append(buf, static_cast<size_t>(n));
    } else {
      int got = BIO_read(b, buf, n);
      int want = std::min<int>(n, static_cast<int>(model.size()));
      // A length of 0 and an empty BIO give different results, so neither is compared; the model
      // has nothing to remove either.
      if (want == 0) continue;
      ASSERT_EQ(got, want);
      ASSERT_EQ(std::string(buf, static_cast<size_t>(got)), model.substr(0, static_cast<size_t>(got)));
      model.erase(0, static_cast<size_t>(got));
    }
    ASSERT_EQ(BIO_pending(b), static_cast<int>(model.size()));
  }
  BIO_free(b);
}

TEST_F(MemBioTest, ReadOnlyBufferOverCallerBytes) {
  const char text[] = "abcd";
  // Length -1 measures the string, so 4 bytes are pending and the terminator is left out.
  BIO* b = BIO_new_mem_buf(text, -1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_pending(b), 4);
  char buf[10];
  EXPECT_EQ(BIO_read(b, buf, 10), 4);
  // Nothing can be added to a read-only BIO, so its end is final: 0 and no retry flag.
  EXPECT_EQ(BIO_read(b, buf, 10), 0);
  EXPECT_EQ(BIO_get_retry_flags(b), 0);
  EXPECT_EQ(BIO_write(b, "x", 1), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_MEM_WRITE, BIO_R_WRITE_TO_READ_ONLY_BIO));
  // Here a reset rewinds to the first byte, since the data is not the BIO's to clear.
  EXPECT_EQ(BIO_reset(b), 1);
  EXPECT_EQ(BIO_read(b, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  BIO_free(b);
  EXPECT_STREQ(text, "abcd");

  EXPECT_EQ(BIO_new_mem_buf(nullptr, 3), nullptr);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NEW_MEM_BUF, BIO_R_NULL_PARAMETER));
}

TEST_F(MemBioTest, GetsStopsAtNewlineOrSize) {
  // The size counts the terminator: size 3 yields "ab", size 1 only an empty string, and 64 stops
  // after the newline.
  struct {
    int size;
    int result;
    const char* line;
  } cases[] = {{5, 4, "abc\n"}, {3, 2, "ab"}, {1, 0, ""}, {64, 4, "abc\n"}};
  for (const auto& c : cases) {
    BIO* b = BIO_new_mem_buf("abc\nd", -1);
    char buf[64];
    // The filler makes a missing terminator show in the string comparison.
    std::memset(buf, 'z', sizeof(buf));
    EXPECT_EQ(BIO_gets(b, buf, c.size), c.result) << c.size;
    EXPECT_STREQ(buf, c.line) << c.size;
    BIO_free(b);
  }
  BIO* b = BIO_new(BIO_s_mem());
  char buf[4];
  EXPECT_EQ(BIO_gets(b, buf, 0), 0);
  EXPECT_EQ(BIO_gets(b, buf, 4), 0);
  EXPECT_STREQ(buf, "");
  BIO_free(b);
}

TEST_F(MemBioTest, ResetClearsOrRewinds) {
  for (bool keep : {false, true}) {
    BIO* b = BIO_new(BIO_s_mem());
    // With this flag a reset makes the 3 bytes already read available again, giving 5. Without it
    // the 2 unread ones are dropped as well.
    if (keep) BIO_set_flags(b, BIO_FLAGS_NONCLEAR_RST);
    BIO_write(b, "hello", 5);
    char buf[8];
    BIO_read(b, buf, 3);
    EXPECT_EQ(BIO_reset(b), 1);
    EXPECT_EQ(BIO_pending(b), keep ? 5 : 0) << keep;
    BIO_free(b);
  }
  // A non-clearing reset after a write rewinds to where the reads stood at
  // that write, however little was read before it.
  for (int first_read : {1, 3}) {
    BIO* b = BIO_new(BIO_s_mem());
    BIO_set_flags(b, BIO_FLAGS_NONCLEAR_RST);
    BIO_write(b, "hello", 5);
    char buf[8];
    BIO_read(b, buf, first_read);
    BIO_write(b, "xy", 2);
    BIO_read(b, buf, 1);
    EXPECT_EQ(BIO_reset(b), 1);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    // With first_read 1, the write happens when "ello" is unread and makes it "elloxy". The next
    // read takes the e, and the reset brings it back, but not the h. With 3 the result is "loxy".
    EXPECT_EQ(std::string(data, static_cast<size_t>(n)), std::string("helloxy").substr(first_read)) << first_read;
    BIO_free(b);
  }
}

TEST_F(MemBioTest, AttachedBufferAndCloseFlag) {
  BUF_MEM* bm = BUF_MEM_new();
  BUF_MEM_grow(bm, 3);
  std::memcpy(bm->data, "xyz", 3);
  BIO* b = BIO_new(BIO_s_mem());
  // BIO_NOCLOSE leaves the buffer with the caller, who can still read it after BIO_free and has to
  // free it.
  EXPECT_EQ(BIO_set_mem_buf(b, bm, BIO_NOCLOSE), 1);
  EXPECT_EQ(BIO_get_close(b), BIO_NOCLOSE);
  EXPECT_EQ(BIO_pending(b), 3);
  // A null buffer is refused, and the attached one stays in use, as the write below shows.
  EXPECT_EQ(BIO_set_mem_buf(b, nullptr, BIO_CLOSE), 0);
  EXPECT_EQ(BIO_write(b, "!", 1), 1);
  BIO_free(b);
  EXPECT_EQ(std::string(bm->data, bm->length), "xyz!");
  BUF_MEM_free(bm);

}

TEST_F(MemBioTest, NullSink) {
  BIO* b = BIO_new(BIO_s_null());
  char data[100] = {};
  char buf[8];
  EXPECT_EQ(BIO_write(b, data, 100), 100);
  EXPECT_EQ(BIO_read(b, buf, 8), 0);
  EXPECT_EQ(BIO_puts(b, "hello"), 5);
  EXPECT_EQ(BIO_gets(b, buf, 8), 0);
  EXPECT_EQ(BIO_pending(b), 0);
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_SET, 0, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_INFO, 0, nullptr), 0);
  // Bytes sent by puts count as written: 100 + 5.
  EXPECT_EQ(BIO_number_written(b), 105u);
  BIO_free(b);
}

TEST_F(MemBioTest, WriteOfNullDataFails) {
  BIO* b = BIO_new(BIO_s_mem());
  // Null data with a length above zero is an error, not an empty write.
  EXPECT_EQ(BIO_write(b, nullptr, 3), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_MEM_WRITE, BIO_R_NULL_PARAMETER));
  BIO_free(b);
}

}  // namespace
