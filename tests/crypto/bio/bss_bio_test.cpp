/*
 * Tests a BIO pair, in which bytes written to one end are read at the other through a ring buffer
 * of fixed size. The fixture joins two ends with default sizes; the tests then fill, drain, wrap,
 * shut down and re-pair them. A full or empty ring shows up as -1 with a retry flag, while a shut
 * down writer gives a plain end of data. The zero-copy calls work in two steps, a look at the
 * memory and then a commit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

// The base SetUp runs first and the base TearDown last, so the library is open for the whole life
// of both ends. Tests may break the pair but must not free either end.
class PairTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // Size 0 selects the default, which the first test expects to be 17408.
    ASSERT_EQ(BIO_new_bio_pair(&a_, 0, &b_, 0), 1);
  }
  void TearDown() override {
    BIO_free(a_);
    BIO_free(b_);
    OpenerTest::TearDown();
  }
  BIO* a_ = nullptr;
  BIO* b_ = nullptr;
};

TEST_F(PairTest, WrittenBytesArriveAtThePeer) {
  EXPECT_EQ(BIO_get_write_buf_size(a_, 0), 17408u);
  EXPECT_EQ(BIO_write(a_, "hello", 5), 5);
  EXPECT_EQ(BIO_pending(b_), 5);
  // The same 5 bytes count as pending at the reader and as unsent at the writer.
  EXPECT_EQ(BIO_wpending(a_), 5);
  char buf[8];
  EXPECT_EQ(BIO_read(b_, buf, 8), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(BIO_read(b_, buf, 8), -1);
  EXPECT_EQ(BIO_get_retry_flags(b_), BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
  // The failed read of 8 is remembered as a request that the writing end can query.
  EXPECT_EQ(BIO_ctrl_get_read_request(a_), 8u);
  EXPECT_EQ(BIO_ctrl_reset_read_request(a_), 1);
  EXPECT_EQ(BIO_ctrl_get_read_request(a_), 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(PairTest, FullBufferAsksTheWriterToRetry) {
  std::vector<char> block(17408, 'f');
  EXPECT_EQ(BIO_write(a_, block.data(), 17408), 17408);
  EXPECT_EQ(BIO_write(a_, "x", 1), -1);
  EXPECT_EQ(BIO_get_retry_flags(a_), BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a_), 0u);
  std::vector<char> big(20000);
  EXPECT_EQ(BIO_read(b_, big.data(), 20000), 17408);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a_), 17408u);
}

TEST_F(PairTest, ZeroCopyStopsAtTheRingsEnd) {
  std::vector<char> block(17000, 'w');
  BIO_write(a_, block.data(), 17000);
  std::vector<char> drain(17000);
  BIO_read(b_, drain.data(), 17000);  // the ring is empty again, at its start
  BIO_write(a_, block.data(), 17000);
  BIO_read(b_, drain.data(), 16900);  // 100 left at offset 16900
  std::string before_end(300, 'r');
  EXPECT_EQ(BIO_write(a_, before_end.data(), 300), 300);  // still before the end
  char* p = nullptr;
  // The 100 left and the 300 new bytes lie in one piece, from offset 16900 to 17300.
  EXPECT_EQ(BIO_nread0(b_, &p), 400);
  std::string more(200, 'm');
  EXPECT_EQ(BIO_write(a_, more.data(), 200), 200);  // 108 to the end, 92 at the start
  // Only the part before the end of the ring is offered: 400 + 108 = 508. The other 92 follow as a
  // second piece.
  EXPECT_EQ(BIO_nread0(b_, &p), 508);
  // BIO_nread consumes what BIO_nread0 merely shows.
  EXPECT_EQ(BIO_nread(b_, &p, 508), 508);
  EXPECT_EQ(p[507], 'm');
  EXPECT_EQ(BIO_nread0(b_, &p), 92);
  EXPECT_EQ(BIO_nread(b_, &p, -1), 92);
  EXPECT_EQ(BIO_nread0(b_, &p), -1);

  char* w = nullptr;
  int space = BIO_nwrite0(a_, &w);
  EXPECT_GT(space, 0);
  // The bytes go into the ring's own memory and become readable only once BIO_nwrite commits them.
  std::memcpy(w, "zc", 2);
  EXPECT_EQ(BIO_nwrite(a_, &w, 2), 2);
  char buf[4];
  EXPECT_EQ(BIO_read(b_, buf, 4), 2);
  EXPECT_EQ(std::string(buf, 2), "zc");
  // Zero-copy reads count too: 508 + 92 = 600.
  EXPECT_EQ(BIO_number_read(b_), 17000u + 16900u + 2u + 600u);
}

TEST_F(PairTest, ShutdownEndsTheStream) {
  BIO_write(a_, "ab", 2);
  EXPECT_EQ(BIO_shutdown_wr(a_), 1);
  EXPECT_EQ(BIO_write(a_, "c", 1), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_WRITE, BIO_R_BROKEN_PIPE));
  char* p = nullptr;
  EXPECT_EQ(BIO_nwrite0(a_, &p), -1);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NWRITE0, BIO_R_BROKEN_PIPE));
  // Shutdown is not yet the end: the 2 unread bytes must be taken first.
  EXPECT_EQ(BIO_eof(b_), 0);
  char buf[4];
  EXPECT_EQ(BIO_read(b_, buf, 4), 2);
  EXPECT_EQ(BIO_eof(b_), 1);
  EXPECT_EQ(BIO_read(b_, buf, 4), 0);
  EXPECT_EQ(BIO_get_retry_flags(b_), 0);
}

TEST_F(PairTest, SizesAndPairing) {
  // A buffer size can be changed only while the BIO is unpaired.
  EXPECT_EQ(BIO_set_write_buf_size(a_, 100), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_CTRL, BIO_R_IN_USE));
  BIO* c = BIO_new(BIO_s_bio());
  EXPECT_EQ(BIO_set_write_buf_size(c, 0), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_CTRL, BIO_R_INVALID_ARGUMENT));
  EXPECT_EQ(BIO_make_bio_pair(c, a_), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_MAKE_PAIR, BIO_R_IN_USE));
  char* p = nullptr;
  EXPECT_EQ(BIO_nread0(c, &p), -2);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NREAD0, BIO_R_UNINITIALIZED));
  EXPECT_EQ(BIO_eof(c), 1);
  BIO_free(c);

  EXPECT_EQ(BIO_destroy_bio_pair(a_), 1);
  // Breaking the pair from one end uninitialises the other as well.
  EXPECT_EQ(BIO_get_init(b_), 0);
  EXPECT_EQ(BIO_set_write_buf_size(a_, 64), 1);
  EXPECT_EQ(BIO_make_bio_pair(a_, b_), 1);
  std::string text(100, 't');
  // The ring now holds 64 bytes, so a write of 100 is cut short.
  EXPECT_EQ(BIO_write(a_, text.data(), 100), 64);
}

}  // namespace
