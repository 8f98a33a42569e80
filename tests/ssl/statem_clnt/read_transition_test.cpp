// Which server message the client accepts in each state, the size limits,
// the dispatch and a HelloRequest.
#include "ssl/session_local.h"
#include "tests/ssl/statem_clnt/clnt_fixture.h"

namespace {

using clnt_test::bytes;
using clnt_test::ClientTest;

// Stands in the expected column in place of a new state; run compares against it before it looks
// at hand_state.
constexpr int refused = -1;

// One step of the state machine: the state before, the message type that arrives and the state
// after. The three flags default to false, so a row names them only when they matter. Type 0x101
// stands for ChangeCipherSpec, which is a record type of its own; the value does not fit the
// one-byte handshake type and so cannot collide with a real message.
struct read_case {
  const char* what;
  int state;
  const unsigned char* suite;
  int mt;
  int expected;  // new state, or refused
  bool hit = false;
  bool ticket_expected = false;
  bool status_expected = false;
};

// Plays one row on the fixture's connection. Rows share that connection, so run rewrites the state
// and all three flags each time instead of relying on what the last row left.
class ReadTransitionTest : public ClientTest {
 protected:
  void run(const read_case& c) {
    SCOPED_TRACE(c.what);
    // A refused row leaves a fatal alert and an error behind; without this the next row would be
    // judged by them.
    reset_failure();
    s()->statem.hand_state = c.state;
    s()->hit = c.hit;
    s()->ext.ticket_expected = c.ticket_expected;
    s()->ext.status_expected = c.status_expected;
    // A null suite changes nothing: the connection keeps whatever suite an earlier row chose.
    if (c.suite != nullptr) chosen_suite(c.suite);
    const int ok = tolv_statem_client_read_transition(s(), c.mt);
    if (c.expected == refused) {
      // A refusal has to be reported twice over, by the return value and by the unexpected_message
      // alert.
      EXPECT_EQ(ok, 0);
      expect_fatal(SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(s()->statem.hand_state, c.expected);
      expect_no_failure();
    }
  }
};

TEST_F(ReadTransitionTest, ClassicFlowBySuite) {
  using namespace clnt_test;
  // Pairs of rows differ in one input to show what decides the outcome. From HS_READ_SERVER_HELLO,
  // type 11 is accepted for suite_ecdhe_rsa and refused for suite_aecdh. With hit set, 0x101 is
  // accepted until ticket_expected is set too; then the ticket has to come first. An announced
  // status is different: with status_expected set, both 22 and 12 are accepted.
  const read_case cases[] = {
      {"server hello", HS_WRITE_CLIENT_HELLO, nullptr, 2, HS_READ_SERVER_HELLO},
      {"no HelloVerifyRequest on TLS", HS_WRITE_CLIENT_HELLO, nullptr, 3, refused},
      {"early data, then server hello", HS_EARLY_DATA, nullptr, 2, HS_READ_SERVER_HELLO},
      {"certificate suite needs a certificate", HS_READ_SERVER_HELLO, suite_ecdhe_rsa, 11,
       HS_READ_SERVER_CERTIFICATE},
      {"certificate suite refuses key exchange first", HS_READ_SERVER_HELLO, suite_ecdhe_rsa, 12,
       refused},
      {"anonymous ECDHE: key exchange", HS_READ_SERVER_HELLO, suite_aecdh, 12,
       HS_READ_SERVER_KEY_EXCHANGE},
      {"anonymous ECDHE: no certificate", HS_READ_SERVER_HELLO, suite_aecdh, 11, refused},
      {"anonymous ECDHE: key exchange required", HS_READ_SERVER_HELLO, suite_aecdh, 14, refused},
      {"PSK: identity hint", HS_READ_SERVER_HELLO, suite_psk, 12, HS_READ_SERVER_KEY_EXCHANGE},
      {"PSK: no hint", HS_READ_SERVER_HELLO, suite_psk, 14, HS_READ_SERVER_DONE},
      {"PSK: no certificate request", HS_READ_SERVER_HELLO, suite_psk, 13, refused},
      {"SRP: key exchange", HS_READ_SERVER_HELLO, suite_srp, 12, HS_READ_SERVER_KEY_EXCHANGE},
      {"SRP: no certificate request", HS_READ_SERVER_KEY_EXCHANGE, suite_srp, 13, refused},
      {"resumption: ChangeCipherSpec", HS_READ_SERVER_HELLO, suite_ecdhe_rsa, 0x101,
       HS_CLIENT_READ_CHANGE_CIPHER_SPEC, true},
      {"resumption: announced ticket first", HS_READ_SERVER_HELLO, suite_ecdhe_rsa, 4,
       HS_READ_SESSION_TICKET, true, true},
      {"resumption: announced ticket required", HS_READ_SERVER_HELLO, suite_ecdhe_rsa, 0x101,
       refused, true, true},
      {"status when announced", HS_READ_SERVER_CERTIFICATE, suite_ecdhe_rsa, 22,
       HS_READ_CERTIFICATE_STATUS, false, false, true},
      {"status may be left out", HS_READ_SERVER_CERTIFICATE, suite_ecdhe_rsa, 12,
       HS_READ_SERVER_KEY_EXCHANGE, false, false, true},
      {"status not announced", HS_READ_SERVER_CERTIFICATE, suite_ecdhe_rsa, 22, refused},
      {"ECDHE needs its key exchange", HS_READ_SERVER_CERTIFICATE, suite_ecdhe_rsa, 14, refused},
      {"certificate request", HS_READ_SERVER_KEY_EXCHANGE, suite_ecdhe_rsa, 13,
       HS_READ_CERTIFICATE_REQUEST},
      {"done after key exchange", HS_READ_SERVER_KEY_EXCHANGE, suite_ecdhe_rsa, 14,
       HS_READ_SERVER_DONE},
      {"done after request", HS_READ_CERTIFICATE_REQUEST, suite_ecdhe_rsa, 14, HS_READ_SERVER_DONE},
      {"ticket after our Finished", HS_CLIENT_WRITE_FINISHED, suite_ecdhe_rsa, 4,
       HS_READ_SESSION_TICKET, false, true},
      {"ticket not announced", HS_CLIENT_WRITE_FINISHED, suite_ecdhe_rsa, 4, refused},
      {"ChangeCipherSpec after ticket", HS_READ_SESSION_TICKET, suite_ecdhe_rsa, 0x101,
       HS_CLIENT_READ_CHANGE_CIPHER_SPEC},
      {"Finished after ChangeCipherSpec", HS_CLIENT_READ_CHANGE_CIPHER_SPEC, suite_ecdhe_rsa, 20,
       HS_CLIENT_READ_FINISHED},
      {"HelloRequest when done", HS_OK, nullptr, 0, HS_READ_HELLO_REQUEST},
      {"no HelloRequest inside a handshake", HS_READ_SERVER_DONE, nullptr, 0, refused},
  };
  for (const read_case& c : cases) run(c);
}

TEST_F(ReadTransitionTest, TicketResumptionWithoutSessionId) {
  // The callback is registered but supplies no secret. Together with a ticket in the session it is
  // what lets a bare ChangeCipherSpec count as resumption.
  s()->ext.session_secret_cb = [](SSL*, void*, int*, STACK_OF(SSL_CIPHER)*, const SSL_CIPHER**,
                                  void*) { return 1; };
  ASSERT_EQ(ssl_get_new_session(s(), 0), 1);
  // The session needs a ticket, whose content plays no part here; eight zero bytes are enough. It
  // is added after ssl_get_new_session, which creates the session that holds it.
  s()->session->ext.tick = static_cast<unsigned char*>(CRYPTO_zalloc(8, __FILE__, __LINE__));
  s()->session->ext.ticklen = 8;
  negotiated(tlsv1_2_client_method());
  // The row leaves hit at false, so run clears it first. The 1 seen afterwards must have been set
  // by the transition itself.
  run({"ChangeCipherSpec resumes", HS_READ_SERVER_HELLO, clnt_test::suite_ecdhe_rsa, 0x101,
       HS_CLIENT_READ_CHANGE_CIPHER_SPEC});
  EXPECT_EQ(s()->hit, 1);
}

TEST_F(ReadTransitionTest, Tls13Flow) {
  using namespace clnt_test;
  // Must come before the rows run, since the negotiated version selects the TLS 1.3 transitions.
  negotiated(tlsv1_3_client_method());
  // No row names a suite; after EncryptedExtensions it is hit that picks the path. With hit false,
  // type 11 is accepted and 20 refused; with hit true it is the other way round. The last row has
  // no state for ChangeCipherSpec under TLS 1.3, where the classic flow does.
  const read_case cases[] = {
      {"second server hello", HS_WRITE_CLIENT_HELLO, nullptr, 2, HS_READ_SERVER_HELLO},
      {"encrypted extensions", HS_READ_SERVER_HELLO, nullptr, 8, HS_READ_ENCRYPTED_EXTENSIONS},
      {"no certificate first", HS_READ_SERVER_HELLO, nullptr, 11, refused},
      {"certificate request", HS_READ_ENCRYPTED_EXTENSIONS, nullptr, 13,
       HS_READ_CERTIFICATE_REQUEST},
      {"certificate", HS_READ_ENCRYPTED_EXTENSIONS, nullptr, 11, HS_READ_SERVER_CERTIFICATE},
      {"full handshake needs a certificate", HS_READ_ENCRYPTED_EXTENSIONS, nullptr, 20, refused},
      {"resumption: Finished", HS_READ_ENCRYPTED_EXTENSIONS, nullptr, 20, HS_CLIENT_READ_FINISHED,
       true},
      {"resumption: no certificate", HS_READ_ENCRYPTED_EXTENSIONS, nullptr, 11, refused, true},
      {"certificate after request", HS_READ_CERTIFICATE_REQUEST, nullptr, 11,
       HS_READ_SERVER_CERTIFICATE},
      {"certificate verify", HS_READ_SERVER_CERTIFICATE, nullptr, 15,
       HS_READ_SERVER_CERTIFICATE_VERIFY},
      {"Finished", HS_READ_SERVER_CERTIFICATE_VERIFY, nullptr, 20, HS_CLIENT_READ_FINISHED},
      {"ticket", HS_OK, nullptr, 4, HS_READ_SESSION_TICKET},
      {"key update", HS_OK, nullptr, 24, HS_READ_SERVER_KEY_UPDATE},
      {"no HelloRequest", HS_OK, nullptr, 0, refused},
      {"no unasked post-handshake request", HS_OK, nullptr, 13, refused},
      {"no ChangeCipherSpec as a message", HS_READ_SERVER_HELLO, nullptr, 0x101, refused},
  };
  for (const read_case& c : cases) run(c);
}

TEST_F(ReadTransitionTest, PostHandshakeRequestWithoutTranscriptCopyFailsOnce) {
  negotiated(tlsv1_3_client_method());
  s()->statem.hand_state = HS_OK;
  // The client is marked as willing to authenticate after the handshake, but this test sets up no
  // saved transcript, which the request needs.
  s()->post_handshake_auth = 1;
  EXPECT_EQ(tolv_statem_client_read_transition(s(), 13), 0);
  // The state has moved from 1 to 4 although the call returned 0.
  EXPECT_EQ(s()->post_handshake_auth, 4);
  EXPECT_EQ(s()->statem.state, 1);
  // The first error has to be the one about the real cause. Reporting the message as unexpected as
  // well would be a second failure for the same event.
  EXPECT_NE(qz_test::first_raised_error().reason, SSL_R_UNEXPECTED_MESSAGE);
}

TEST_F(ReadTransitionTest, DtlsDropsStrayChangeCipherSpec) {
  s_->method = DTLS_client_method();
  s()->statem.hand_state = HS_READ_SERVER_DONE;
  // Any nonzero count would do; it makes the reset to 0 below visible.
  s()->init_num = 5;
  // Returns 0 as a refusal does, but without an alert. The caller tells the two apart by the
  // read-retry marks on the connection and the BIO, and the handshake state stays where it was, so
  // reading can go on.
  EXPECT_EQ(tolv_statem_client_read_transition(s(), 0x101), 0);
  EXPECT_EQ(s()->init_num, 0u);
  EXPECT_EQ(s()->rwstate, SSL_READING);
  EXPECT_TRUE(BIO_should_read(s()->rbio));
  EXPECT_EQ(s()->statem.hand_state, HS_READ_SERVER_DONE);
  expect_no_failure();
}

TEST_F(ReadTransitionTest, MaxMessageSizes) {
  struct size_case {
    int state;
    const SSL_METHOD* (*method)();
    std::size_t limit;
  };
  // An odd value, so that the certificate rows can only pass if the limit is taken from this
  // setting.
  s()->max_cert_list = 12345;
  // The same state can have different limits: a session ticket may take 131338 bytes under TLS 1.3
  // but 65541 under TLS 1.2 and DTLS. Messages with no body have a limit of 0.
  const size_case cases[] = {
      {HS_READ_HELLO_VERIFY_REQUEST, TLS_client_method, 258},
      {HS_READ_SERVER_HELLO, TLS_client_method, 20000},
      {HS_READ_ENCRYPTED_EXTENSIONS, tlsv1_3_client_method, 20000},
      {HS_READ_SERVER_CERTIFICATE, tlsv1_2_client_method, 12345},
      {HS_READ_CERTIFICATE_REQUEST, tlsv1_3_client_method, 12345},
      {HS_READ_CERTIFICATE_STATUS, tlsv1_2_client_method, 16384},
      {HS_READ_SERVER_CERTIFICATE_VERIFY, tlsv1_3_client_method, 16384},
      {HS_READ_SERVER_KEY_EXCHANGE, tlsv1_2_client_method, 102400},
      {HS_READ_SESSION_TICKET, tlsv1_3_client_method, 131338},
      {HS_READ_SESSION_TICKET, tlsv1_2_client_method, 65541},
      {HS_READ_SESSION_TICKET, DTLS_client_method, 65541},
      {HS_CLIENT_READ_CHANGE_CIPHER_SPEC, tlsv1_2_client_method, 1},
      {HS_CLIENT_READ_FINISHED, tlsv1_2_client_method, 64},
      {HS_READ_SERVER_KEY_UPDATE, tlsv1_3_client_method, 1},
      {HS_READ_SERVER_DONE, tlsv1_2_client_method, 0},
      {HS_READ_HELLO_REQUEST, tlsv1_2_client_method, 0},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.state);
    s_->method = c.method();
    // Kept at one value for all rows, so the differences between them come from the method and the
    // state.
    s()->version = 0x303;
    s()->statem.hand_state = c.state;
    EXPECT_EQ(tolv_statem_client_max_message_size(s()), c.limit);
  }
  // The pre-standard DTLS ChangeCipherSpec carries a sequence number.
  s_->method = DTLS_client_method();
  // The version makes the difference here: the limit is 3, the usual single byte plus two for the
  // sequence number.
  s()->version = 0x100;
  s()->statem.hand_state = HS_CLIENT_READ_CHANGE_CIPHER_SPEC;
  EXPECT_EQ(tolv_statem_client_max_message_size(s()), 3u);
}

TEST_F(ReadTransitionTest, DispatchAndPostProcessRefuseOtherStates) {
  PACKET pkt;
  PACKET_null_init(&pkt);
  // A state in which the client writes, so there is no server message to dispatch. The empty
  // packet is never the reason for the error.
  s()->statem.hand_state = HS_WRITE_CLIENT_HELLO;
  EXPECT_EQ(tolv_statem_client_process_message(s(), &pkt), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Clears the first failure, since otherwise the second check could pass on the alert and error
  // left by the first.
  reset_failure();
  // ServerHello can be processed but has no follow-up work, so the post-process step has to refuse
  // it.
  s()->statem.hand_state = HS_READ_SERVER_HELLO;
  EXPECT_EQ(tolv_statem_client_post_process_message(s(), WORK_MORE_A), WORK_ERROR);
  expect_fatal(SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
}

// Starts each test just after a HelloRequest was accepted. SetUp goes through the read transition
// from HS_OK, which leaves the state at HS_READ_HELLO_REQUEST, so that process reaches the handler
// for that message.
class HelloRequestTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    negotiated(tlsv1_2_client_method());
    s()->statem.hand_state = HS_OK;
    ASSERT_EQ(tolv_statem_client_read_transition(s(), 0), 1);
  }
  MSG_PROCESS_RETURN process(const bytes& body) {
    PACKET pkt;
    PACKET_buf_init(&pkt, body.data(), body.size());
    return tolv_statem_client_process_message(s(), &pkt);
  }
};

TEST_F(HelloRequestTest, WithABodyIsADecodeError) {
  // {0} is a body of one zero byte, while {} in the tests below is an empty body, the only valid
  // form.
  EXPECT_EQ(process({0}), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
}

TEST_F(HelloRequestTest, RefusedWithAWarningUnderNoRenegotiation) {
  s()->options |= SSL_OP_NO_RENEGOTIATION;
  // The message counts as handled: the refusal goes out as a warning, and the connection is not in
  // error.
  EXPECT_EQ(process({}), MSG_PROCESS_FINISHED_READING);
  EXPECT_EQ(s()->s3->send_alert[0], SSL3_AL_WARNING);
  EXPECT_EQ(s()->s3->send_alert[1], SSL_AD_NO_RENEGOTIATION);
  EXPECT_EQ(s()->renegotiate, 0);
  expect_no_failure();
}

TEST_F(HelloRequestTest, AsksForAnAbbreviatedRenegotiation) {
  EXPECT_EQ(process({}), MSG_PROCESS_FINISHED_READING);
  // The handler only records the request; the flags tell the later handshake what to do.
  EXPECT_NE(s()->renegotiate, 0);
  EXPECT_EQ(s()->new_session, 0);  // the session is resumed
}

}  // namespace
