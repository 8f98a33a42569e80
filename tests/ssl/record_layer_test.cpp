// The record layer's buffers, queries, sequence numbers and state texts.
#include <string>

#include "tests/ssl/record_fixture.h"

namespace ssl_test {
namespace {

// Checks the record layer's own state without going through a read: buffer allocation and release,
// what RECORD_LAYER_clear keeps, sequence arithmetic, pending counts and state names. Tests write
// the fields of rlayer directly, call one function and look at the fields again. Buffers persist
// between calls on the connection, so a test that wants a new size has to release the old buffer
// first.
class RecordLayerTest : public RecordTest {};

TEST_F(RecordLayerTest, ReadBufferSizes) {
  struct Case {
    const SSL_METHOD* method;
    bool compression;
    std::size_t default_len;
    std::size_t expected;
  } cases[] = {
      {tlsv1_2_method(), false, 0, 16712},     {tlsv1_2_method(), true, 0, 17736},
      {dtlsv1_2_method(), false, 0, 16720},    {dtlsv1_2_method(), true, 0, 17744},
      {tlsv1_2_method(), false, 40000, 40000},
  };
  for (const Case& c : cases) {
    use_method(0x303, c.method);
    // Without the release, set-up would keep the buffer of the previous case and its size.
    ssl3_release_read_buffer(s());
    if (c.compression) {
      s()->options &= ~SSL_OP_NO_COMPRESSION;
    } else {
      s()->options |= SSL_OP_NO_COMPRESSION;
    }
    SSL_set_default_read_buffer_len(s(), c.default_len);
    ASSERT_EQ(ssl3_setup_read_buffer(s()), 1);
    EXPECT_EQ(s()->rlayer.rbuf.len, c.expected) << c.default_len << " " << c.compression;
  }
  // Once allocated, the size stays.
  SSL_set_default_read_buffer_len(s(), 50000);
  ASSERT_EQ(ssl3_setup_read_buffer(s()), 1);
  EXPECT_EQ(s()->rlayer.rbuf.len, 40000u);
}

TEST_F(RecordLayerTest, ContextDefaultReadLengthReachesNewConnections) {
  SSL_CTX_set_default_read_buffer_len(ctx_.get(), 40000);
  ssl_ptr other(SSL_new(ctx_.get()));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->rlayer.rbuf.default_len, 40000u);
}

TEST_F(RecordLayerTest, WriteBuffersKeepWhatFitsAndGrowByPipes) {
  // Compression is switched off so that the expected sum needs no allowance for it.
  s()->options |= SSL_OP_NO_COMPRESSION;
  ASSERT_EQ(ssl3_setup_write_buffer(s(), 1, 0), 1);
  // Fragment, send overhead, header and alignment, twice over for the empty
  // record that may go first.
  EXPECT_EQ(s()->rlayer.wbuf[0].len, 16384u + 80 + 5 + 7 + 5 + 7 + 80);
  unsigned char* first = s()->rlayer.wbuf[0].buf;
  ASSERT_EQ(ssl3_setup_write_buffer(s(), 3, 0), 1);
  // Asking for more pipes must not move a buffer that already fits.
  EXPECT_EQ(s()->rlayer.wbuf[0].buf, first);
  EXPECT_NE(s()->rlayer.wbuf[1].buf, nullptr);
  EXPECT_NE(s()->rlayer.wbuf[2].buf, nullptr);
  EXPECT_EQ(s()->rlayer.numwpipes, 3u);

  s()->options |= SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS;
  ASSERT_EQ(ssl3_setup_write_buffer(s(), 1, 0), 1);
  // Without the empty record its 92 bytes go: 16568 - 92 = 16476.
  EXPECT_EQ(s()->rlayer.wbuf[0].len, 16384u + 80 + 5 + 7);
  ssl3_release_write_buffer(s());
  EXPECT_EQ(s()->rlayer.numwpipes, 0u);
  EXPECT_EQ(s()->rlayer.wbuf[0].buf, nullptr);
  // Pipes 1 and 2 of the earlier set-up were released as well.
  EXPECT_EQ(s()->rlayer.wbuf[1].buf, nullptr);
}

TEST_F(RecordLayerTest, ClearKeepsReadBufferAndReadAheadButFreesWriteBuffers) {
  ASSERT_EQ(ssl3_setup_buffers(s()), 1);
  unsigned char* rbuf = s()->rlayer.rbuf.buf;
  s()->rlayer.read_ahead = 1;
  s()->rlayer.rbuf.left = 3;
  // The two counters are marked at opposite ends, so a reset that misses either end of the eight
  // bytes has a chance to show.
  s()->rlayer.read_sequence[7] = 9;
  s()->rlayer.write_sequence[0] = 1;
  s()->rlayer.rstate = SSL_ST_READ_BODY;
  s()->rlayer.handshake_fragment_len = 2;
  RECORD_LAYER_clear(&s()->rlayer);
  EXPECT_EQ(s()->rlayer.rbuf.buf, rbuf);
  EXPECT_EQ(s()->rlayer.rbuf.left, 0u);
  EXPECT_EQ(s()->rlayer.read_ahead, 1);
  EXPECT_EQ(s()->rlayer.numwpipes, 0u);
  EXPECT_EQ(s()->rlayer.wbuf[0].buf, nullptr);
  EXPECT_EQ(s()->rlayer.read_sequence[7], 0);
  EXPECT_EQ(s()->rlayer.write_sequence[0], 0);
  EXPECT_EQ(s()->rlayer.rstate, SSL_ST_READ_HEADER);
  EXPECT_EQ(s()->rlayer.handshake_fragment_len, 0u);
}

TEST_F(RecordLayerTest, SequenceNumbersCarry) {
  struct Case {
    bytes before, after;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}},
      {{0, 0, 0, 0, 0, 0, 0, 0xFF}, {0, 0, 0, 0, 0, 0, 1, 0}},
      {{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {bytes(8, 0xFF), bytes(8, 0)},
  };
  // Taken by non-const reference because the counter is updated in place.
  for (Case& c : cases) {
    ssl3_record_sequence_update(c.before.data());
    EXPECT_EQ(c.before, c.after);
  }
}

TEST_F(RecordLayerTest, PendingCountsOnlyApplicationData) {
  SSL3_RECORD* rr = s()->rlayer.rrec;
  rr[0].type = SSL3_RT_APPLICATION_DATA;
  rr[0].length = 10;
  rr[1].type = SSL3_RT_APPLICATION_DATA;
  rr[1].length = 5;
  s()->rlayer.numrpipes = 2;
  EXPECT_EQ(ssl3_pending(s()), 15u);
  s()->rlayer.rstate = SSL_ST_READ_BODY;
  // A record whose body is still being read makes the count 0, even though the finished ones are
  // there.
  EXPECT_EQ(ssl3_pending(s()), 0u);
  s()->rlayer.rstate = SSL_ST_READ_HEADER;
  rr[1].type = SSL3_RT_HANDSHAKE;
  // One handshake record among them brings the whole count to 0, not to the 10 bytes of data
  // before it.
  EXPECT_EQ(ssl3_pending(s()), 0u);

  // Unlike ssl3_pending, this query counts unread records of other types too.
  EXPECT_EQ(RECORD_LAYER_processed_read_pending(&s()->rlayer), 1);
  rr[0].read = rr[1].read = 1;
  EXPECT_EQ(RECORD_LAYER_processed_read_pending(&s()->rlayer), 0);
}

TEST_F(RecordLayerTest, ReaderStateTexts) {
  struct Case {
    int rstate;
    const char* shortText;
    const char* longText;
  } cases[] = {{SSL_ST_READ_HEADER, "RH", "read header"},
               {SSL_ST_READ_BODY, "RB", "read body"},
               {SSL_ST_READ_DONE, "RD", "read done"},
               {0, "unknown", "unknown"}};
  for (const Case& c : cases) {
    s()->rlayer.rstate = c.rstate;
    EXPECT_STREQ(SSL_rstate_string(s()), c.shortText);
    EXPECT_STREQ(SSL_rstate_string_long(s()), c.longText);
  }
}

}  // namespace
}  // namespace ssl_test
