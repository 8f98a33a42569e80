// Handshake messages read from crafted record streams and the checks of
// ChangeCipherSpec and Finished: each failure queues its reason and writes
// one alert record.
#include <cstring>
#include <iterator>

#include "ssl/record/record_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/t1_enc_local.h"
#include "support/hello_retry_random.h"
#include "tests/ssl/statem/statem_fixture.h"

namespace statem_test {
namespace {

// A plaintext record: type 20 is ChangeCipherSpec, 21 an alert and 22 handshake data.
struct record {
  int type;
  bytes body;
};

// Joins the records, each with its five-byte header: type, version 3.3 and length. The high length
// byte is fixed at 0, so a body can have at most 255 bytes. A ChangeCipherSpec becomes {20, 3, 3,
// 0, 1, 1}.
bytes stream_of(const std::vector<record>& records) {
  bytes out;
  for (const auto& r : records) {
    out.insert(out.end(), {static_cast<unsigned char>(r.type), 3, 3, 0,
                           static_cast<unsigned char>(r.body.size())});
    out.insert(out.end(), r.body.begin(), r.body.end());
  }
  return out;
}

class FramingTest : public StatemTest {
 protected:
  // The connection of the role reads `in` and writes into a memory BIO,
  // with its message buffer, record buffers and a fresh transcript.
  SSL* reader(int server, const bytes& in) {
    SSL* s = server ? server_.get() : client_.get();
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    feed(in);
    // Hands both BIOs over to the connection. in_ and out_ are only borrowed from here on and
    // become invalid when the connection is freed, so a test calls reader again after each
    // TearDown and SetUp.
    SSL_set_bio(s, in_, out_);
    s->init_buf = BUF_MEM_new();
    EXPECT_GT(BUF_MEM_grow(s->init_buf, 16384), 0u);
    EXPECT_EQ(ssl3_setup_buffers(s), 1);
    // Creates the empty handshake buffer that transcript() reads; without it there would be no BIO
    // to look into.
    EXPECT_EQ(ssl3_init_finished_mac(s), 1);
    s->init_num = 0;
    // As inside the driver, which the record layer would otherwise start.
    s->statem.in_handshake = 1;
    s->statem.hand_state = server ? HS_BEFORE : HS_WRITE_CLIENT_HELLO;
    return s;
  }
  // Can also be called after reader, to deliver more records to a read that ran dry.
  void feed(const bytes& more) {
    if (!more.empty()) BIO_write(in_, more.data(), static_cast<int>(more.size()));
  }
  static bytes transcript(SSL* s) {
    char* data = nullptr;
    const long len = BIO_get_mem_data(s->s3->handshake_buffer, &data);
    // Copies the bytes, since the pointer refers to the BIO's own memory and the transcript may
    // still grow.
    return bytes(data, data + len);
  }
  // A failure must show up in four places: the error queue, the state machine, the recorded alerts
  // and the output. There must be one fatal alert and nothing else written; for alert 10 the
  // output is {21, 3, 3, 0, 2, 2, 10}.
  void expect_failure(SSL* s, int reason, int alert) {
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), reason);
    EXPECT_EQ(s->statem.state, FLOW_ERROR);
    EXPECT_EQ(side_of(s).alerts, (std::vector<std::pair<int, int>>{{2, alert}}));
    EXPECT_EQ(drain(out_), stream_of({{21, {2, static_cast<unsigned char>(alert)}}}));
  }

  BIO* in_ = nullptr;
  BIO* out_ = nullptr;
};

TEST_F(FramingTest, HeaderRules) {
  struct header_case {
    const char* name;
    int server;
    std::vector<record> records;
    int result;
    int mt;            // with result 1
    int reason;        // with result 0; 0: blocked without error
    std::size_t size;  // announced size, with result 1
  };
  // In the skipping case, eight zero bytes are two empty HelloRequests, and 2, 0, 1, 5 is then
  // type 2 with size 0x105. In the case of three records, the header is put together from 1, then
  // 0 0, then 9, giving type 1 and size 9.
  const header_case cases[] = {
      {"ccs", 0, {{20, {1}}}, 1, SSL3_MT_CHANGE_CIPHER_SPEC, 0, 1},
      {"ccs of two bytes", 0, {{20, {1, 1}}}, 0, 0, SSL_R_BAD_CHANGE_CIPHER_SPEC, 0},
      {"ccs byte 2", 0, {{20, {2}}}, 0, 0, SSL_R_BAD_CHANGE_CIPHER_SPEC, 0},
      {"ccs inside a header", 0, {{22, {2, 0}}, {20, {1}}}, 0, 0, SSL_R_BAD_CHANGE_CIPHER_SPEC, 0},
      {"hello requests skipped", 0, {{22, {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 5}}}, 1, 2, 0, 0x105},
      {"hello request with a length", 0, {{22, {0, 0, 0, 1}}}, 1, 0, 0, 1},
      {"a server keeps hello requests", 1, {{22, {0, 0, 0, 0}}}, 1, 0, 0, 0},
      {"a header over three records", 1, {{22, {1}}, {22, {0, 0}}, {22, {9}}}, 1, 1, 0, 9},
      {"nothing yet", 0, {}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every case a new pair of connections, so that no error, alert or half-read header
    // carries over.
    TearDown();
    SetUp();
    SSL* s = reader(c.server, stream_of(c.records));
    // A type that no row expects, so a call that leaves mt unset is noticed.
    int mt = -2;
    ASSERT_EQ(tls_get_message_header(s, &mt), c.result);
    if (c.result == 1) {
      EXPECT_EQ(mt, c.mt);
      EXPECT_EQ(s->s3->tmp.message_size, c.size);
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else if (c.reason == 0) {
      // Running out of data is not an error: the call returns 0, asks for more input and leaves
      // the error queue empty.
      EXPECT_EQ(s->rwstate, SSL_READING);
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      expect_failure(s, c.reason, SSL_AD_UNEXPECTED_MESSAGE);
    }
    // Skipped hello requests never reach the transcript.
    EXPECT_TRUE(transcript(s).empty());
  }
}

// A body arrives in pieces; the call that ran dry resumes, and the whole
// message enters the transcript once.
TEST_F(FramingTest, ABodyResumesWhereTheRecordsRanDry) {
  // The header announces 6 bytes, but the record brings only the first, A0.
  SSL* s = reader(1, stream_of({{22, {1, 0, 0, 6, 0xA0}}}));
  int mt = 0;
  ASSERT_EQ(tls_get_message_header(s, &mt), 1);
  // Starts at a wrong value to show that a blocked call sets the length to 0.
  std::size_t len = 99;
  EXPECT_EQ(tls_get_message_body(s, &len), 0);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(s->rwstate, SSL_READING);
  // Counts the body bytes held so far, without the header; the next call continues from here.
  EXPECT_EQ(s->init_num, 1u);
  feed(stream_of({{22, {0xA1, 0xA2}}, {22, {0xA3, 0xA4, 0xA5}}}));
  ASSERT_EQ(tls_get_message_body(s, &len), 1);
  EXPECT_EQ(len, 6u);
  EXPECT_EQ(transcript(s), (bytes{1, 0, 0, 6, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
}

// A ServerHello carrying the HelloRetryRequest random stays out of the
// transcript only when it is long enough to hold the random.
TEST_F(FramingTest, TheHelloRetryRequestRule) {
  // The message is built from a version and the random, 34 bytes, and filled up with zeros. 38 is
  // the size of the shortest ServerHello body: version 2, random 32, empty session id 1, suite 2,
  // compression 1. At 37 the message is treated as an ordinary one and enters the transcript.
  for (const std::size_t body_len : {std::size_t{37}, std::size_t{38}}) {
    SCOPED_TRACE(body_len);
    TearDown();
    SetUp();
    bytes msg = {2, 0, 0, static_cast<unsigned char>(body_len), 3, 3};
    msg.insert(msg.end(), std::begin(qz_test::kHelloRetryRandom),
               std::end(qz_test::kHelloRetryRandom));
    msg.resize(4 + body_len, 0);
    SSL* s = reader(0, stream_of({{22, msg}}));
    int mt = 0;
    std::size_t len = 0;
    ASSERT_EQ(tls_get_message_header(s, &mt), 1);
    ASSERT_EQ(tls_get_message_body(s, &len), 1);
    EXPECT_EQ(transcript(s), body_len == 37 ? msg : bytes{});
  }
}

class MessagesTest : public FramingTest {
 protected:
  // A client that expects the 12 bytes `expected` as the server's Finished.
  SSL* finished_reader(bool after_ccs) {
    // No records are needed, since the tests pass the body straight to the processing function.
    SSL* s = reader(0, {});
    s->s3->change_cipher_spec = after_ccs ? 1 : 0;
    // Plants the expected value, so the checks need neither keys nor a real transcript.
    std::memcpy(s->s3->tmp.peer_finish_md, expected_.data(), expected_.size());
    s->s3->tmp.peer_finish_md_len = expected_.size();
    return s;
  }
  MSG_PROCESS_RETURN process_finished(SSL* s, const bytes& body) {
    PACKET pkt;
    PACKET_buf_init(&pkt, body.data(), body.size());
    return tls_process_finished(s, &pkt);
  }

  bytes expected_ = bytes(12, 0x42);
};

TEST_F(MessagesTest, FinishedChecks) {
  struct finished_case {
    const char* name;
    bool after_ccs;
    int body_change;  // 0 as expected, 1 one byte wrong, 2 one byte longer
    int reason;
    int alert;
  };
  const finished_case cases[] = {
      {"one byte wrong", true, 1, SSL_R_DIGEST_CHECK_FAILED, SSL_AD_DECRYPT_ERROR},
      {"one byte longer", true, 2, SSL_R_BAD_DIGEST_LENGTH, SSL_AD_DECODE_ERROR},
      {"no ccs before", false, 0, SSL_R_GOT_A_FIN_BEFORE_A_CCS, SSL_AD_UNEXPECTED_MESSAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SSL* s = finished_reader(c.after_ccs);
    bytes body = expected_;
    // Changes the last byte, so a comparison that stops early would not notice.
    if (c.body_change == 1) body[11] ^= 0x01;
    if (c.body_change == 2) body.push_back(0);
    EXPECT_EQ(process_finished(s, body), MSG_PROCESS_ERROR);
    expect_failure(s, c.reason, c.alert);
    // A rejected Finished must not be stored as the value for a later renegotiation.
    EXPECT_EQ(s->s3->previous_server_finished_len, 0u);
  }

  TearDown();
  SetUp();
  SSL* s = finished_reader(true);
  EXPECT_EQ(process_finished(s, expected_), MSG_PROCESS_FINISHED_READING);
  // The flag is used up by the accepted Finished, so another one needs a ChangeCipherSpec of its
  // own.
  EXPECT_EQ(s->s3->change_cipher_spec, 0);
  EXPECT_EQ(bytes(s->s3->previous_server_finished, s->s3->previous_server_finished + 12),
            expected_);
  EXPECT_TRUE(side_of(s).alerts.empty());
}

TEST_F(MessagesTest, ChangeCipherSpecChecks) {
  const unsigned char one = 1;
  PACKET pkt;

  SSL* s = reader(0, {});
  // The body handed over excludes the type byte, so a correct one is empty and a single leftover
  // byte is an encoding error.
  PACKET_buf_init(&pkt, &one, 1);
  EXPECT_EQ(tls_process_change_cipher_spec(s, &pkt), MSG_PROCESS_ERROR);
  expect_failure(s, SSL_R_BAD_CHANGE_CIPHER_SPEC, SSL_AD_DECODE_ERROR);

  TearDown();
  SetUp();
  s = reader(0, {});
  // The body is right this time, but no cipher has been chosen yet, so there is nothing to switch
  // to.
  PACKET_buf_init(&pkt, &one, 0);
  EXPECT_EQ(tls_process_change_cipher_spec(s, &pkt), MSG_PROCESS_ERROR);
  expect_failure(s, SSL_R_CCS_RECEIVED_EARLY, SSL_AD_UNEXPECTED_MESSAGE);

  TearDown();
  SetUp();
  s = reader(0, {});
  const unsigned char suite[2] = {0xC0, 0x2F};
  // The key switch needs a chosen cipher and a session with a master key; with both in place the
  // same empty body is accepted.
  s->s3->tmp.new_cipher = ssl3_get_cipher_by_char(suite);
  s->session = SSL_SESSION_new();
  s->session->master_key_length = 48;
  PACKET_buf_init(&pkt, &one, 0);
  EXPECT_EQ(tls_process_change_cipher_spec(s, &pkt), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(s->s3->change_cipher_spec, 1);
  EXPECT_EQ(side_of(s).key_switches, (std::vector<int>{0x11}));
}

// After a HelloRetryRequest the transcript restarts with message_hash over
// the given hash, then the rebuilt HelloRetryRequest and the message read.
TEST_F(MessagesTest, TheSyntheticMessageHash) {
  SSL* s = reader(1, stream_of({{22, {1, 0, 0, 2, 0xC1, 0xC2}}}));
  int mt = 0;
  std::size_t len = 0;
  ASSERT_EQ(tls_get_message_header(s, &mt), 1);
  ASSERT_EQ(tls_get_message_body(s, &len), 1);
  const bytes hash(32, 0x77);
  const bytes hrr = {2, 0, 0, 1, 0xEE};
  // The message just read is already in the transcript, so the function has to restart it and add
  // that message again at the end: 36 bytes of message_hash, 5 of HelloRetryRequest and 6 of the
  // message, 47 in all.
  ASSERT_EQ(create_synthetic_message_hash(s, hash.data(), hash.size(), hrr.data(), hrr.size()), 1);
  bytes expected = {254, 0, 0, 32};
  expected.insert(expected.end(), hash.begin(), hash.end());
  expected.insert(expected.end(), hrr.begin(), hrr.end());
  expected.insert(expected.end(), {1, 0, 0, 2, 0xC1, 0xC2});
  EXPECT_EQ(transcript(s), expected);
}

TEST_F(MessagesTest, ThePostHandshakeCopyMustExistToBeRestored) {
  SSL* s = reader(0, {});
  // No copy was saved on this connection, so restoring has to end the handshake with a fatal error
  // instead of going on without a digest.
  EXPECT_EQ(tls13_restore_handshake_digest_for_pha(s), 0);
  expect_failure(s, ERR_GET_REASON(ERR_R_INTERNAL_ERROR), SSL_AD_INTERNAL_ERROR);
}

}  // namespace
}  // namespace statem_test
