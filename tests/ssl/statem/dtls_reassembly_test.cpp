// Receiving DTLS handshake messages: fragments in any order reassemble
// into one message delivered once, early messages wait their turn, stale
// and repeated ones are read away, and the transcript sees each message
// unfragmented.
#include "tests/ssl/statem/dtls_fixture.h"

namespace dtls_test {
namespace {

constexpr unsigned char mt_certificate = 11;
constexpr unsigned char mt_server_done = 14;
constexpr unsigned char mt_finished = 20;
constexpr unsigned char mt_hello_request = 0;

bytes unfragmented(unsigned char type, std::uint16_t seq, const bytes& body) {
  bytes out = hm_header_bytes(type, body.size(), seq, 0, body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

using DtlsReassemblyTest = DtlsMessageTest;

TEST_F(DtlsReassemblyTest, FragmentsInAnyOrderReassembleOnce) {
  struct order_case {
    const char* name;
    std::size_t msg_len;
    // (offset, length) of each fragment in arrival order.
    std::vector<std::pair<std::size_t, std::size_t>> slices;
  };
  const order_case cases[] = {
      {"in order", 3000, {{0, 975}, {975, 975}, {1950, 975}, {2925, 75}}},
      {"last first", 3000, {{2925, 75}, {0, 975}, {1950, 975}, {975, 975}}},
      {"overlapping", 3000, {{1000, 2000}, {0, 1500}}},
      {"repeated slice", 3000, {{0, 1500}, {0, 1500}, {1500, 1500}}},
      {"unaligned", 100, {{3, 97}, {0, 3}}},
      {"bytes", 20, {{17, 3}, {14, 3}, {11, 3}, {8, 3}, {5, 3}, {2, 3}, {0, 2}}},
      {"one bit each side", 17, {{9, 8}, {1, 8}, {0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const bytes body = message_body(c.msg_len);
    for (const auto& [off, len] : c.slices) {
      feed(fragment_record({mt_certificate, 0, c.msg_len, off, len}, body));
    }
    // A repeat of a slice after completion is read away.
    feed(fragment_record({mt_certificate, 0, c.msg_len, 0, c.slices.back().second}, body));
    feed(whole_message(mt_server_done, 1, {}));

    const delivered cert = get_message();
    ASSERT_EQ(cert.result, 1);
    EXPECT_EQ(cert.mt, mt_certificate);
    EXPECT_EQ(cert.body, body);
    EXPECT_EQ(s()->s3->tmp.message_size, c.msg_len);
    const delivered done = get_message();
    ASSERT_EQ(done.result, 1);
    EXPECT_EQ(done.mt, mt_server_done);
    EXPECT_EQ(get_message().result, 0);

    bytes expected = unfragmented(mt_certificate, 0, body);
    const bytes done_msg = unfragmented(mt_server_done, 1, {});
    expected.insert(expected.end(), done_msg.begin(), done_msg.end());
    EXPECT_EQ(transcript(), expected);
    EXPECT_EQ(s()->d1->handshake_read_seq, 2);
    EXPECT_EQ(queued_received(), 0u);
    EXPECT_EQ(alerts_sent, 0);
  }
}

TEST_F(DtlsReassemblyTest, EarlyMessagesWaitAndOthersAreReadAway) {
  s()->d1->handshake_read_seq = 5;
  const bytes b15 = message_body(30, 15);
  feed({
      whole_message(mt_certificate, 16, message_body(30, 16)),  // 11 ahead: dropped
      whole_message(mt_certificate, 15, b15),                   // 10 ahead: kept
      whole_message(mt_certificate, 15, message_body(30, 99)),  // a second copy: dropped
      whole_message(mt_certificate, 4, message_body(30, 4)),    // delivered before: dropped
      // A fragment of a kept message goes to reassembly and is read away
      // there, since its message is whole already.
      fragment_record({mt_certificate, 15, 30, 0, 10}, message_body(30, 98)),
  });
  EXPECT_EQ(get_message().result, 0);
  EXPECT_TRUE(all_records_read());
  EXPECT_EQ(queued_received(), 1u);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // Its turn comes: delivered from the queue without another read.
  s()->d1->handshake_read_seq = 15;
  const delivered d = get_message();
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.body, b15);
  EXPECT_EQ(queued_received(), 0u);
  EXPECT_EQ(s()->d1->handshake_read_seq, 16);
}

TEST_F(DtlsReassemblyTest, DuplicatesAndStaleFinishedAreDeliveredNever) {
  const bytes b0 = message_body(40, 1);
  const bytes b1 = message_body(50, 2);
  feed({
      // A Finished of the previous handshake, retransmitted by the peer.
      whole_message(mt_finished, 3, message_body(12)),
      whole_message(mt_certificate, 1, b1),
      whole_message(mt_certificate, 1, b1),
      whole_message(mt_certificate, 0, b0),
      whole_message(mt_certificate, 0, b0),
      whole_message(mt_certificate, 1, b1),
  });
  const delivered first = get_message();
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.body, b0);
  const delivered second = get_message();
  ASSERT_EQ(second.result, 1);
  EXPECT_EQ(second.body, b1);
  EXPECT_EQ(get_message().result, 0);
  EXPECT_TRUE(all_records_read());
  EXPECT_EQ(queued_received(), 0u);
  EXPECT_EQ(s()->d1->handshake_read_seq, 2);
}

// An empty fragment of a non-empty message carries nothing: it is ignored
// rather than delivered as an empty body under the message's length.
TEST_F(DtlsReassemblyTest, EmptyFragmentOfAMessageIsIgnored) {
  const bytes body = message_body(10);
  feed(fragment_record({mt_certificate, 0, 10, 0, 0}, body));
  feed(fragment_record({mt_certificate, 0, 10, 10, 0}, body));
  EXPECT_EQ(get_message().result, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(s()->d1->handshake_read_seq, 0);
  EXPECT_EQ(transcript(), bytes{});

  feed(whole_message(mt_certificate, 0, body));
  const delivered d = get_message();
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.body, body);
  EXPECT_EQ(transcript(), unfragmented(mt_certificate, 0, body));
}

TEST_F(DtlsReassemblyTest, BadFragmentsFailTheHandshake) {
  struct bad_case {
    const char* name;
    record rec;
    int reason;
  };
  bytes long_claim = hm_header_bytes(mt_certificate, 100, 0, 0, 100);
  long_claim.resize(12 + 60);
  const bad_case cases[] = {
      {"ends beyond its message",
       fragment_record({mt_certificate, 0, 120, 100, 50}, message_body(150)),
       SSL_R_EXCESSIVE_MESSAGE_SIZE},
      {"early, ends beyond its message",
       fragment_record({mt_certificate, 3, 120, 100, 50}, message_body(150)),
       SSL_R_EXCESSIVE_MESSAGE_SIZE},
      {"larger than any message",
       fragment_record({mt_certificate, 0, 20000, 0, 100}, message_body(100)),
       SSL_R_EXCESSIVE_MESSAGE_SIZE},
      // Beyond a whole encrypted record, with the certificate-list limit
      // below that.
      {"whole, larger than any message", whole_message(mt_certificate, 0, message_body(17741)),
       SSL_R_EXCESSIVE_MESSAGE_SIZE},
      {"early, larger than any message", whole_message(mt_certificate, 2, message_body(17741)),
       SSL_R_EXCESSIVE_MESSAGE_SIZE},
      {"longer than its record", {22, long_claim}, SSL_R_BAD_LENGTH},
      {"header cut short", {22, bytes(7, 0)}, SSL_R_UNEXPECTED_MESSAGE},
      {"ChangeCipherSpec of 2", {20, {2}}, SSL_R_BAD_CHANGE_CIPHER_SPEC},
      {"HelloRequest with a body", whole_message(mt_hello_request, 0, {1}),
       SSL_R_UNEXPECTED_MESSAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    s()->max_cert_list = 1000;
    feed(c.rec);
    EXPECT_EQ(get_message().result, 0);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), c.reason);
    EXPECT_EQ(s()->statem.state, FLOW_ERROR);
    EXPECT_EQ(alerts_sent, 1);
    EXPECT_EQ(s()->init_num, 0u);
  }
}

TEST_F(DtlsReassemblyTest, ChangeCipherSpecAndHelloRequests) {
  const bytes body = message_body(8);
  feed({whole_message(mt_hello_request, 0, {}), {20, {1}}, whole_message(mt_certificate, 0, body)});
  const delivered ccs = get_message();
  ASSERT_EQ(ccs.result, 1);
  EXPECT_EQ(ccs.mt, SSL3_MT_CHANGE_CIPHER_SPEC);
  EXPECT_TRUE(ccs.body.empty());
  // Neither the ignored HelloRequest nor the ChangeCipherSpec is a
  // message of the transcript or of the sequence.
  EXPECT_EQ(transcript(), bytes{});
  EXPECT_EQ(s()->d1->handshake_read_seq, 0);
  const delivered cert = get_message();
  ASSERT_EQ(cert.result, 1);
  EXPECT_EQ(cert.body, body);
}

TEST_F(DtlsReassemblyTest, PreStandardVersionHashesBodiesOnly) {
  s()->version = DTLS1_BAD_VER;
  const bytes body = message_body(600);
  feed(fragment_record({mt_certificate, 0, 600, 300, 300}, body));
  feed(fragment_record({mt_certificate, 0, 600, 0, 300}, body));
  ASSERT_EQ(get_message().result, 1);
  EXPECT_EQ(transcript(), body);
}

}  // namespace
}  // namespace dtls_test
