// The server role's read and write transitions and its dispatch tables.
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "tests/ssl/srvr/srvr_fixture.h"
#include "tolvane/bio.h"

namespace srvr_test {
namespace {

constexpr int mt_client_hello = 1;
constexpr int mt_end_of_early_data = 5;
constexpr int mt_certificate = 11;
constexpr int mt_certificate_verify = 15;
constexpr int mt_client_key_exchange = 16;
constexpr int mt_finished = 20;
constexpr int mt_key_update = 24;
constexpr int mt_next_proto = 67;
// ChangeCipherSpec is a record type and has no handshake number. 0x101 does not fit in the one
// byte of a handshake type, so it cannot collide with a real one.
constexpr int mt_ccs = 0x101;

// Finds a suite by its two wire bytes. An unknown pair gives null, so most callers assert the
// result before a transition reads it.
const SSL_CIPHER* suite(unsigned char hi, unsigned char lo) {
  const unsigned char id[2] = {hi, lo};
  return ssl3_get_cipher_by_char(id);
}

class TransitionTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The transitions look at the session's peer certificate, so a session has to exist before any
    // row runs.
    s()->session = SSL_SESSION_new();
    ASSERT_NE(s()->session, nullptr);
  }

  // A peer certificate only has to be there for the transitions.
  void with_peer(bool yes) {
    // The address of an int serves as the certificate. That works as long as the pointer is only
    // compared with null; it must never be dereferenced or released.
    s()->session->peer = yes ? reinterpret_cast<X509*>(&peer_marker_) : nullptr;
  }
  void TearDown() override {
    // Detached before the base class tears the connection down, because releasing the session
    // would treat the marker as a real X509. The null checks cover a set-up that stopped early.
    if (s() != nullptr && s()->session != nullptr) s()->session->peer = nullptr;
    ServerTest::TearDown();
  }

  int peer_marker_ = 0;
};

// One read transition: the current state, the arriving message, the three conditions that steer
// the choice, and the state expected next. A row with next at -1 expects the message to be
// refused.
struct read_row {
  int state;
  int mt;
  int cert_request;
  bool peer;
  int npn_seen;
  int next;  // -1: refused
};

// Pairs of rows differ in one condition to show what it decides. After ClientKeyExchange, for
// instance, ChangeCipherSpec is accepted without a peer certificate and refused with one, since
// CertificateVerify is then due. In the same way npn_seen makes NextProto mandatory before
// Finished.
TEST_F(TransitionTest, ReadTransitionUpToTls12) {
  const read_row rows[] = {
      {HS_BEFORE, mt_client_hello, 0, false, 0, HS_READ_CLIENT_HELLO},
      {HS_OK, mt_client_hello, 0, false, 0, HS_READ_CLIENT_HELLO},
      {HS_OK, mt_finished, 0, false, 0, -1},
      {HS_WRITE_SERVER_DONE, mt_client_key_exchange, 0, false, 0, HS_READ_CLIENT_KEY_EXCHANGE},
      // Asked for a certificate: the (possibly empty) Certificate must come.
      {HS_WRITE_SERVER_DONE, mt_client_key_exchange, 1, false, 0, -1},
      {HS_WRITE_SERVER_DONE, mt_certificate, 1, false, 0, HS_READ_CLIENT_CERTIFICATE},
      {HS_WRITE_SERVER_DONE, mt_certificate, 0, false, 0, -1},
      {HS_READ_CLIENT_CERTIFICATE, mt_client_key_exchange, 1, false, 0,
       HS_READ_CLIENT_KEY_EXCHANGE},
      {HS_READ_CLIENT_KEY_EXCHANGE, mt_certificate_verify, 0, true, 0,
       HS_READ_CLIENT_CERTIFICATE_VERIFY},
      {HS_READ_CLIENT_KEY_EXCHANGE, mt_ccs, 0, true, 0, -1},
      {HS_READ_CLIENT_KEY_EXCHANGE, mt_ccs, 0, false, 0, HS_SERVER_READ_CHANGE_CIPHER_SPEC},
      {HS_READ_CLIENT_CERTIFICATE_VERIFY, mt_ccs, 0, true, 0, HS_SERVER_READ_CHANGE_CIPHER_SPEC},
      {HS_SERVER_WRITE_FINISHED, mt_ccs, 0, false, 0, HS_SERVER_READ_CHANGE_CIPHER_SPEC},
      {HS_SERVER_READ_CHANGE_CIPHER_SPEC, mt_finished, 0, false, 0, HS_SERVER_READ_FINISHED},
      {HS_SERVER_READ_CHANGE_CIPHER_SPEC, mt_finished, 0, false, 1, -1},
      {HS_SERVER_READ_CHANGE_CIPHER_SPEC, mt_next_proto, 0, false, 1, HS_READ_NEXT_PROTO},
      {HS_READ_NEXT_PROTO, mt_finished, 0, false, 1, HS_SERVER_READ_FINISHED},
  };
  use_version(0x303);
  for (const read_row& r : rows) {
    // A refused row leaves an alert and an error state behind, which would otherwise be read as
    // the result of the next row.
    reset_error();
    s()->statem.hand_state = r.state;
    // Every condition is written for each row, so that no row depends on the one before it.
    s3()->tmp.cert_request = r.cert_request;
    s3()->npn_seen = r.npn_seen;
    with_peer(r.peer);
    const int moved = tolv_statem_server_read_transition(s(), r.mt);
    SCOPED_TRACE(testing::Message() << "state " << r.state << " message " << r.mt);
    if (r.next < 0) {
      EXPECT_EQ(moved, 0);
      // A refusal must not move the state, not even partly.
      EXPECT_EQ(s()->statem.hand_state, r.state);
      EXPECT_EQ(sent_alert(), SSL_AD_UNEXPECTED_MESSAGE);
      EXPECT_EQ(last_reason(), SSL_R_UNEXPECTED_MESSAGE);
    } else {
      EXPECT_EQ(moved, 1);
      EXPECT_EQ(s()->statem.hand_state, r.next);
    }
  }
}

// The TLS 1.3 counterpart of read_row, with more conditions. An early_data of 2 makes
// EndOfEarlyData due before Finished, while 1 lets Finished come directly. A pha of 4 means that a
// post-handshake certificate request is out, so a Certificate is acceptable in HS_OK; with 2 it is
// not.
struct read13_row {
  int state;
  int mt;
  int early_data_state;
  int pha;
  int hrr;
  int early_data;
  int cert_request;
  bool peer;
  int next;
};

// HS_EARLY_DATA is the waiting point after the server's flight, and the conditions select the one
// message allowed there: a second ClientHello after a retry request, EndOfEarlyData, Certificate
// if one was requested, or else Finished. The last row shows that the TLS 1.3 rules do not take a
// first ClientHello in HS_BEFORE.
TEST_F(TransitionTest, ReadTransitionTls13) {
  const read13_row rows[] = {
      {HS_OK, mt_key_update, 0, 0, 0, 0, 0, false, HS_READ_CLIENT_KEY_UPDATE},
      {HS_OK, mt_certificate, 0, 4, 0, 0, 0, false, HS_READ_CLIENT_CERTIFICATE},
      {HS_OK, mt_certificate, 0, 2, 0, 0, 0, false, -1},
      // Still reading early data: neither is acceptable.
      {HS_OK, mt_key_update, SSL_EARLY_DATA_READING, 0, 0, 0, 0, false, -1},
      {HS_OK, mt_certificate, SSL_EARLY_DATA_READING, 4, 0, 0, 0, false, -1},
      {HS_EARLY_DATA, mt_client_hello, 0, 0, 1, 0, 0, false, HS_READ_CLIENT_HELLO},
      {HS_EARLY_DATA, mt_finished, 0, 0, 1, 0, 0, false, -1},
      {HS_EARLY_DATA, mt_end_of_early_data, 0, 0, 0, 2, 0, false, HS_READ_END_OF_EARLY_DATA},
      {HS_EARLY_DATA, mt_finished, 0, 0, 0, 2, 0, false, -1},
      {HS_EARLY_DATA, mt_finished, 0, 0, 0, 1, 0, false, HS_SERVER_READ_FINISHED},
      {HS_EARLY_DATA, mt_certificate, 0, 0, 0, 0, 1, false, HS_READ_CLIENT_CERTIFICATE},
      {HS_EARLY_DATA, mt_finished, 0, 0, 0, 0, 1, false, -1},
      {HS_READ_END_OF_EARLY_DATA, mt_finished, 0, 0, 0, 2, 0, false, HS_SERVER_READ_FINISHED},
      {HS_READ_CLIENT_CERTIFICATE, mt_certificate_verify, 0, 0, 0, 0, 1, true,
       HS_READ_CLIENT_CERTIFICATE_VERIFY},
      {HS_READ_CLIENT_CERTIFICATE, mt_finished, 0, 0, 0, 0, 1, true, -1},
      {HS_READ_CLIENT_CERTIFICATE, mt_finished, 0, 0, 0, 0, 1, false, HS_SERVER_READ_FINISHED},
      {HS_READ_CLIENT_CERTIFICATE_VERIFY, mt_finished, 0, 0, 0, 0, 1, true,
       HS_SERVER_READ_FINISHED},
      {HS_BEFORE, mt_client_hello, 0, 0, 0, 0, 0, false, -1},
  };
  use_version(0x304);
  for (const read13_row& r : rows) {
    reset_error();
    s()->statem.hand_state = r.state;
    // These fields belong to the connection and survive reset_error(), so each row has to set all
    // of them.
    s()->early_data_state = r.early_data_state;
    s()->post_handshake_auth = r.pha;
    s()->hello_retry_request = r.hrr;
    s()->ext.early_data = r.early_data;
    s3()->tmp.cert_request = r.cert_request;
    with_peer(r.peer);
    SCOPED_TRACE(testing::Message() << "state " << r.state << " message " << r.mt);
    const int moved = tolv_statem_server_read_transition(s(), r.mt);
    if (r.next < 0) {
      EXPECT_EQ(moved, 0);
      EXPECT_EQ(sent_alert(), SSL_AD_UNEXPECTED_MESSAGE);
    } else {
      EXPECT_EQ(moved, 1);
      EXPECT_EQ(s()->statem.hand_state, r.next);
    }
  }
}

TEST_F(TransitionTest, DatagramDropsAStrayChangeCipherSpec) {
  use_version(0xFEFD);
  // use_version() installs a TLS method even for 0xFEFD, so the connection has to be marked as
  // datagram through this flag.
  enc_.enc_flags |= SSL_ENC_FLAG_DTLS;
  BIO* rbio = BIO_new(BIO_s_mem());
  ASSERT_NE(rbio, nullptr);
  // The connection takes over the reference, so the test does not free rbio, though it can still
  // read its flags below.
  SSL_set0_rbio(s(), rbio);
  s()->statem.hand_state = HS_WRITE_SERVER_DONE;
  // Any non-zero count will do; it shows that the dropped message is cleared from the buffer.
  s()->init_num = 7;
  // The result is 0 as for a refusal, but without alert or error. Datagrams can arrive out of
  // order, so the stray message is discarded and the caller is told, through rwstate and the BIO's
  // retry flags, to read again.
  EXPECT_EQ(tolv_statem_server_read_transition(s(), mt_ccs), 0);
  EXPECT_FALSE(in_error());
  EXPECT_EQ(sent_alert(), -1);
  EXPECT_EQ(s()->init_num, 0u);
  EXPECT_EQ(s()->rwstate, SSL_READING);
  EXPECT_TRUE(BIO_should_read(rbio));
  EXPECT_TRUE(BIO_should_retry(rbio));
  // Any other unexpected message still ends the handshake.
  EXPECT_EQ(tolv_statem_server_read_transition(s(), mt_finished), 0);
  EXPECT_EQ(sent_alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

// One step of a write transition: state before, the result and state after.
struct write_step {
  // The target state is compared only when the result is WRITE_TRAN_CONTINUE; rows that finish
  // carry a 0 there that means nothing.
  int from;
  WRITE_TRAN result;
  int to;
};

class WriteTransitionTest : public TransitionTest {
 protected:
  // Sets the starting state for each step instead of relying on the previous one, so a wrong
  // transition fails its own row and does not disturb the rest. Other connection fields persist
  // from step to step, and tests change them between calls of walk().
  void walk(const std::vector<write_step>& steps) {
    for (const write_step& w : steps) {
      s()->statem.hand_state = w.from;
      SCOPED_TRACE(testing::Message() << "from state " << w.from);
      EXPECT_EQ(tolv_statem_server_write_transition(s()), w.result);
      if (w.result == WRITE_TRAN_CONTINUE) EXPECT_EQ(s()->statem.hand_state, w.to);
    }
  }
};

TEST_F(WriteTransitionTest, Tls12FullPskHandshakeWithTicket) {
  use_version(0x303);
  s3()->tmp.new_cipher = suite(0x00, 0xA8);  // PSK-AES128-GCM-SHA256
  ASSERT_NE(s3()->tmp.new_cipher, nullptr);
  // Inserts NewSessionTicket between the client's Finished and the server's ChangeCipherSpec.
  // WRITE_TRAN_FINISHED after ServerHelloDone means that the flight is over and the client's turn
  // has come.
  s()->ext.ticket_expected = 1;
  walk({
      {HS_READ_CLIENT_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_HELLO},
      // No certificate, no hint: nothing before ServerHelloDone.
      {HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_DONE},
      {HS_WRITE_SERVER_DONE, WRITE_TRAN_FINISHED, 0},
      {HS_SERVER_READ_FINISHED, WRITE_TRAN_CONTINUE, HS_WRITE_SESSION_TICKET},
      {HS_WRITE_SESSION_TICKET, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_CHANGE_CIPHER_SPEC},
      {HS_SERVER_WRITE_CHANGE_CIPHER_SPEC, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_FINISHED},
      {HS_SERVER_WRITE_FINISHED, WRITE_TRAN_CONTINUE, HS_OK},
  });
}

TEST_F(WriteTransitionTest, Tls12KeyExchangeAndCertificateFlight) {
  use_version(0x303);
  // ECDHE-PSK: a ServerKeyExchange always.
  s3()->tmp.new_cipher = suite(0xC0, 0x37);
  ASSERT_NE(s3()->tmp.new_cipher, nullptr);
  // A PSK suite sends no certificate, so ServerKeyExchange follows ServerHello at once.
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_KEY_EXCHANGE},
        {HS_WRITE_SERVER_KEY_EXCHANGE, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_DONE}});
  // ECDHE-RSA with a status response and a certificate request.
  s3()->tmp.new_cipher = suite(0xC0, 0x2F);
  // Each of these two settings adds one message to the flight: CertificateStatus straight after
  // the certificate, and CertificateRequest after the key exchange.
  s()->ext.status_expected = 1;
  s()->verify_mode = SSL_VERIFY_PEER;
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_CERTIFICATE},
        {HS_WRITE_SERVER_CERTIFICATE, WRITE_TRAN_CONTINUE, HS_WRITE_CERTIFICATE_STATUS},
        {HS_WRITE_CERTIFICATE_STATUS, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_KEY_EXCHANGE},
        {HS_WRITE_SERVER_KEY_EXCHANGE, WRITE_TRAN_CONTINUE, HS_WRITE_CERTIFICATE_REQUEST},
        {HS_WRITE_CERTIFICATE_REQUEST, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_DONE}});
}

TEST_F(WriteTransitionTest, Tls12ResumptionAndRefusedRenegotiation) {
  use_version(0x303);
  s3()->tmp.new_cipher = suite(0x00, 0xA8);
  // In a resumption the server finishes first: ServerHello leads straight to ChangeCipherSpec, the
  // flight ends with the server's Finished, and the client's Finished completes the handshake.
  s()->hit = 1;
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_CHANGE_CIPHER_SPEC},
        {HS_SERVER_WRITE_FINISHED, WRITE_TRAN_FINISHED, 0},
        {HS_SERVER_READ_FINISHED, WRITE_TRAN_CONTINUE, HS_OK}});
  // A ClientHello on an established connection that was not accepted as
  // a renegotiation sends nothing.
  s3()->tmp.finish_md_len = 12;
  s3()->tmp.peer_finish_md_len = 12;
  walk({{HS_READ_CLIENT_HELLO, WRITE_TRAN_CONTINUE, HS_OK}});
  s()->renegotiate = 1;
  walk({{HS_READ_CLIENT_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_HELLO}});
  // A renegotiation the application asked for starts with HelloRequest.
  s()->statem.request_state = HS_WRITE_HELLO_REQUEST;
  walk({{HS_OK, WRITE_TRAN_CONTINUE, HS_WRITE_HELLO_REQUEST},
        {HS_WRITE_HELLO_REQUEST, WRITE_TRAN_CONTINUE, HS_OK}});
  // Sending HelloRequest uses up the request; if it stayed set, HS_OK would start another one.
  EXPECT_EQ(s()->statem.request_state, HS_BEFORE);
}

TEST_F(WriteTransitionTest, Tls13FullHandshakeSendsTheTicketCount) {
  use_version(0x304);
  // With compatibility mode on, a ChangeCipherSpec would follow ServerHello; the test for that
  // mode is below.
  s()->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  s3()->tmp.new_cipher = suite(0x13, 0x01);
  s()->ext.ticket_expected = 1;
  s()->num_tickets = 2;
  walk({
      {HS_READ_CLIENT_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_HELLO},
      {HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_ENCRYPTED_EXTENSIONS},
      {HS_WRITE_ENCRYPTED_EXTENSIONS, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_CERTIFICATE},
      {HS_WRITE_SERVER_CERTIFICATE, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_CERTIFICATE_VERIFY},
      {HS_WRITE_SERVER_CERTIFICATE_VERIFY, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_FINISHED},
      {HS_SERVER_WRITE_FINISHED, WRITE_TRAN_CONTINUE, HS_EARLY_DATA},
      {HS_EARLY_DATA, WRITE_TRAN_FINISHED, 0},
      {HS_SERVER_READ_FINISHED, WRITE_TRAN_CONTINUE, HS_WRITE_SESSION_TICKET},
  });
  // The count decides whether the ticket state repeats: with 1 of 2 sent it leads to itself, with
  // 2 of 2 to HS_OK.
  s()->sent_tickets = 1;
  walk({{HS_WRITE_SESSION_TICKET, WRITE_TRAN_CONTINUE, HS_WRITE_SESSION_TICKET}});
  s()->sent_tickets = 2;
  walk({{HS_WRITE_SESSION_TICKET, WRITE_TRAN_CONTINUE, HS_OK}, {HS_OK, WRITE_TRAN_FINISHED, 0}});
  // A resumption sends one; no tickets at all end after the Finished.
  s()->hit = 1;
  s()->sent_tickets = 1;
  // A resumed handshake is authenticated by its PSK, so Certificate and CertificateVerify drop
  // out. One ticket is enough here although num_tickets is still 2.
  walk({{HS_WRITE_ENCRYPTED_EXTENSIONS, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_FINISHED},
        {HS_WRITE_SESSION_TICKET, WRITE_TRAN_CONTINUE, HS_OK}});
  s()->hit = 0;
  s()->sent_tickets = 0;
  // With hit back at 0 and nothing to send, the client's Finished leads directly to HS_OK.
  s()->num_tickets = 0;
  walk({{HS_SERVER_READ_FINISHED, WRITE_TRAN_CONTINUE, HS_OK}});
}

TEST_F(WriteTransitionTest, Tls13MiddleboxAndHelloRetryRequest) {
  use_version(0x304);
  s3()->tmp.new_cipher = suite(0x13, 0x01);
  s()->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  // With 1, the ServerHello just written was a HelloRetryRequest. The compatibility
  // ChangeCipherSpec follows it, and the server then waits in HS_EARLY_DATA for the second
  // ClientHello instead of going on to EncryptedExtensions.
  s()->hello_retry_request = 1;
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_CHANGE_CIPHER_SPEC},
        {HS_SERVER_WRITE_CHANGE_CIPHER_SPEC, WRITE_TRAN_CONTINUE, HS_EARLY_DATA}});
  // After the second ClientHello no second compatibility ChangeCipherSpec.
  s()->hello_retry_request = 2;
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_WRITE_ENCRYPTED_EXTENSIONS}});
  // With no retry the ChangeCipherSpec is sent once, after the real ServerHello, and the flight
  // continues.
  s()->hello_retry_request = 0;
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_SERVER_WRITE_CHANGE_CIPHER_SPEC},
        {HS_SERVER_WRITE_CHANGE_CIPHER_SPEC, WRITE_TRAN_CONTINUE, HS_WRITE_ENCRYPTED_EXTENSIONS}});
  s()->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  // A retry without compatibility mode goes straight to waiting.
  s()->hello_retry_request = 1;
  walk({{HS_WRITE_SERVER_HELLO, WRITE_TRAN_CONTINUE, HS_EARLY_DATA}});
}

TEST_F(WriteTransitionTest, Tls13PostHandshakeRequestsAndKeyUpdate) {
  use_version(0x304);
  s3()->tmp.new_cipher = suite(0x13, 0x01);
  // Zero is a pending update, not the idle value; SSL_KEY_UPDATE_NONE stands for idle.
  s()->key_update = 0;
  walk({{HS_OK, WRITE_TRAN_CONTINUE, HS_WRITE_SERVER_KEY_UPDATE},
        {HS_WRITE_SERVER_KEY_UPDATE, WRITE_TRAN_CONTINUE, HS_OK},
        {HS_READ_CLIENT_KEY_UPDATE, WRITE_TRAN_CONTINUE, HS_OK}});
  // Cleared so that the next step from HS_OK is due to post-handshake authentication alone.
  s()->key_update = SSL_KEY_UPDATE_NONE;
  // The field moves with the exchange: 3 is a request still to be written, 4 one that was sent,
  // and 2 the state after the client's answer, from which another request can be made.
  s()->post_handshake_auth = 3;
  walk({{HS_OK, WRITE_TRAN_CONTINUE, HS_WRITE_CERTIFICATE_REQUEST},
        {HS_WRITE_CERTIFICATE_REQUEST, WRITE_TRAN_CONTINUE, HS_OK}});
  EXPECT_EQ(s()->post_handshake_auth, 4);
  // The client's answer: back to reading, a ticket if one is due.
  s()->num_tickets = 2;
  walk({{HS_SERVER_READ_FINISHED, WRITE_TRAN_CONTINUE, HS_WRITE_SESSION_TICKET}});
  EXPECT_EQ(s()->post_handshake_auth, 2);
}

TEST_F(WriteTransitionTest, StateWithoutARuleIsAnInternalError) {
  use_version(0x304);
  // The client's Certificate is followed by more reading, so TLS 1.3 has no write rule for this
  // state.
  s()->statem.hand_state = HS_READ_CLIENT_CERTIFICATE;
  EXPECT_EQ(tolv_statem_server_write_transition(s()), WRITE_TRAN_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  reset_error();
  use_version(0x303);
  // EncryptedExtensions exists only in TLS 1.3; with the TLS 1.2 method the same state has no
  // rule.
  s()->statem.hand_state = HS_WRITE_ENCRYPTED_EXTENSIONS;
  EXPECT_EQ(tolv_statem_server_write_transition(s()), WRITE_TRAN_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
}

// Checks the two predicates that the write transitions consult. For the certificate request,
// SSL_VERIFY_CLIENT_ONCE counts only once a request was sent: with certreqs_sent at 1 it gives 0,
// and without the flag the same count still gives 1.
TEST_F(TransitionTest, PredicatesFollowVerifyModeAndSuite) {
  struct row {
    unsigned char hi, lo;
    std::uint32_t mode;
    int version;
    int pha;
    int certreqs_sent;
    int expect;
  } rows[] = {
      {0xC0, 0x2F, SSL_VERIFY_NONE, 0x303, 0, 0, 0},
      {0xC0, 0x2F, SSL_VERIFY_PEER, 0x303, 0, 0, 1},
      {0xC0, 0x2F, SSL_VERIFY_PEER | SSL_VERIFY_CLIENT_ONCE, 0x303, 0, 1, 0},
      {0xC0, 0x2F, SSL_VERIFY_PEER, 0x303, 0, 1, 1},
      // Anonymous: only when a certificate is required; PSK never.
      {0xC0, 0x18, SSL_VERIFY_PEER, 0x303, 0, 0, 0},
      {0xC0, 0x18, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, 0x303, 0, 0, 1},
      {0x00, 0xA8, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, 0x303, 0, 0, 0},
      // Post-handshake only: asked once the application requested it.
      {0x13, 0x01, SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE, 0x304, 0, 0, 0},
      {0x13, 0x01, SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE, 0x304, 3, 0, 1},
      {0x13, 0x01, SSL_VERIFY_PEER, 0x304, 0, 0, 1},
  };
  for (const row& r : rows) {
    use_version(r.version);
    s3()->tmp.new_cipher = suite(r.hi, r.lo);
    ASSERT_NE(s3()->tmp.new_cipher, nullptr);
    s()->verify_mode = r.mode;
    s()->post_handshake_auth = r.pha;
    s()->certreqs_sent = r.certreqs_sent;
    EXPECT_EQ(send_certificate_request(s()), r.expect) << int(r.lo) << " mode " << r.mode;
  }
  // For the key exchange, plain PSK (0x00A8) needs the message only to carry an identity hint. The
  // ephemeral suites and SRP (0xC01D) always have parameters to send, and RSA key transport
  // (0x009C) never has.
  struct kx_row {
    unsigned char hi, lo;
    bool hint;
    int expect;
  } kx_rows[] = {
      {0x00, 0xA8, false, 0}, {0x00, 0xA8, true, 1},  {0xC0, 0x37, false, 1},
      {0xC0, 0x2F, false, 1}, {0xC0, 0x1D, false, 1}, {0x00, 0x9C, false, 0},
  };
  use_version(0x303);
  for (const kx_row& r : kx_rows) {
    s3()->tmp.new_cipher = suite(r.hi, r.lo);
    ASSERT_NE(s3()->tmp.new_cipher, nullptr) << int(r.lo);
    // The hint stays on the connection, so rows without one pass null to remove the hint of the
    // row before.
    ASSERT_EQ(SSL_use_psk_identity_hint(s(), r.hint ? "hint" : nullptr), 1);
    EXPECT_EQ(send_server_key_exchange(s()), r.expect) << int(r.lo);
  }
}

TEST_F(TransitionTest, ConstructTableAndSizeLimits) {
  use_version(0x303);
  struct row {
    int state;
    confunc_f builder;
    int mt;
  } rows[] = {
      {HS_SERVER_WRITE_CHANGE_CIPHER_SPEC, tls_construct_change_cipher_spec, mt_ccs},
      {HS_SERVER_WRITE_FINISHED, tls_construct_finished, mt_finished},
      {HS_EARLY_DATA, nullptr, SSL3_MT_NONE},
  };
  for (const row& r : rows) {
    s()->statem.hand_state = r.state;
    confunc_f confunc = nullptr;
    // A value that no row expects, so a table entry that left the type unset would be noticed.
    int mt = 99;
    // HS_EARLY_DATA succeeds with a null builder and SSL3_MT_NONE: the state is valid but has no
    // message to write.
    EXPECT_EQ(tolv_statem_server_construct_message(s(), nullptr, &confunc, &mt), 1);
    EXPECT_EQ(confunc, r.builder);
    EXPECT_EQ(mt, r.mt);
  }
  // HelloRequest has an empty body.
  s()->statem.hand_state = HS_WRITE_HELLO_REQUEST;
  confunc_f confunc = nullptr;
  int mt = 99;
  ASSERT_EQ(tolv_statem_server_construct_message(s(), nullptr, &confunc, &mt), 1);
  EXPECT_EQ(mt, 0);
  ASSERT_NE(confunc, nullptr);
  // The builder takes a null packet, which it can do because it writes nothing.
  EXPECT_EQ(confunc(s(), nullptr), 1);
  s()->statem.hand_state = HS_READ_CLIENT_HELLO;
  // A state that only reads has no entry, and the lookup fails with a fatal alert instead of
  // returning an empty builder.
  EXPECT_EQ(tolv_statem_server_construct_message(s(), nullptr, &confunc, &mt), 0);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), SSL_R_BAD_HANDSHAKE_STATE);

  // The largest body accepted in each reading state. The certificate limit is taken from the
  // connection because it is configurable; HS_OK, which has no entry of its own, gives 0, as does
  // EndOfEarlyData, whose body is empty.
  struct size_row {
    int state;
    std::size_t max;
  } sizes[] = {
      {HS_READ_CLIENT_HELLO, 131396},      {HS_READ_CLIENT_CERTIFICATE, s()->max_cert_list},
      {HS_READ_CLIENT_KEY_EXCHANGE, 2048}, {HS_READ_CLIENT_CERTIFICATE_VERIFY, 16384},
      {HS_READ_NEXT_PROTO, 514},           {HS_SERVER_READ_CHANGE_CIPHER_SPEC, 1},
      {HS_READ_CLIENT_KEY_UPDATE, 1},      {HS_SERVER_READ_FINISHED, 64},
      {HS_READ_END_OF_EARLY_DATA, 0},      {HS_OK, 0},
  };
  for (const size_row& r : sizes) {
    s()->statem.hand_state = r.state;
    EXPECT_EQ(tolv_statem_server_max_message_size(s()), r.max) << r.state;
  }
}

TEST_F(TransitionTest, DispatchWithoutAHandlerIsAnInternalError) {
  use_version(0x303);
  PACKET pkt;
  // An empty packet is enough, since the call has to fail on the state before any content matters.
  PACKET_null_init(&pkt);
  // A state for writing: no incoming message belongs to it, so the dispatcher has no handler to
  // choose.
  s()->statem.hand_state = HS_WRITE_SERVER_DONE;
  EXPECT_EQ(tolv_statem_server_process_message(s(), &pkt), MSG_PROCESS_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  // Cleared so that the alert checked last can come only from the post-processing call.
  reset_error();
  EXPECT_EQ(tolv_statem_server_post_process_message(s(), WORK_MORE_A), WORK_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
}

}  // namespace
}  // namespace srvr_test
