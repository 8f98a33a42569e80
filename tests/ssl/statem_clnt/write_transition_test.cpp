// What the client sends next in each state, and the builder of each
// message.
#include <cstring>

#include "ssl/session_local.h"
#include "tests/ssl/statem_clnt/clnt_fixture.h"

namespace {

using clnt_test::ClientTest;

// Puts the client's state machine into a given handshake state, calls one of its write-side
// functions and checks the outcome. Two tables, one for TLS 1.2 and one for TLS 1.3, list state,
// connection fields and expected next state, and run() plays each row on the same connection. The
// remaining tests cover the neighbouring steps: which builder and message type belong to a state,
// the work before a message is written, and the work after it, where ChangeCipherSpec installs the
// write keys. Every test sets hand_state directly, so no row depends on the one before it.
constexpr int finished = -1;  // WRITE_TRAN_FINISHED, state unchanged
// These two values share the expected field with the HS_ states and are told apart by comparison,
// so neither may equal a state that a row expects.
constexpr int error = -2;     // WRITE_TRAN_ERROR after internal_error

// The connection fields the transitions read.
struct flags {
  // In the rows 1 leads to a certificate followed by CertificateVerify, while 2 leads to an empty
  // certificate and no verify.
  int cert_req = 0;
  int early_data_state = SSL_EARLY_DATA_NONE;
  bool middlebox = false;
  int hello_retry_request = 0;
  bool hit = false;
  int renegotiate = 0;
  // The TLS 1.3 rows use 2 for early data the server accepted, which has to be closed with
  // EndOfEarlyData; with 0 that message is left out.
  int early_data = 0;
  int key_update = SSL_KEY_UPDATE_NONE;
  int post_handshake_auth = 0;
  int shutdown = 0;
  int s3_flags = 0;
  int npn_seen = 0;
};

// The rows fill f with designated initialisers, which C++ requires in declaration order. A field
// left out keeps its default from flags, so {} means a connection with nothing special going on.
struct write_case {
  const char* what;
  int state;
  flags f;
  int expected;
};

class WriteTransitionTest : public ClientTest {
 protected:
  // Writes every field of flags to the connection, not only those a row names, because the
  // connection is reused and a value from an earlier row would otherwise steer this one. A field
  // added to flags has to be copied here as well, or its rows would test nothing.
  void run(const write_case& c) {
    SCOPED_TRACE(c.what);
    // An error row leaves a failure recorded, which must be gone before the next row is judged.
    reset_failure();
    SSL* ssl = s();
    ssl->statem.hand_state = c.state;
    ssl->s3->tmp.cert_req = c.f.cert_req;
    ssl->early_data_state = c.f.early_data_state;
    // This assigns the whole option word, so options set earlier on the connection do not survive
    // into a row.
    ssl->options = c.f.middlebox ? SSL_OP_ENABLE_MIDDLEBOX_COMPAT : 0;
    ssl->hello_retry_request = c.f.hello_retry_request;
    ssl->hit = c.f.hit;
    ssl->renegotiate = c.f.renegotiate;
    ssl->ext.early_data = c.f.early_data;
    ssl->key_update = c.f.key_update;
    ssl->post_handshake_auth = c.f.post_handshake_auth;
    ssl->shutdown = c.f.shutdown;
    ssl->s3->flags = c.f.s3_flags;
    ssl->s3->npn_seen = c.f.npn_seen;
    const WRITE_TRAN r = tolv_statem_client_write_transition(ssl);
    if (c.expected == finished) {
      EXPECT_EQ(r, WRITE_TRAN_FINISHED);
      // FINISHED means that the client stops writing and waits for the server, so the state has to
      // stay where it was.
      EXPECT_EQ(ssl->statem.hand_state, c.state);
    } else if (c.expected == error) {
      EXPECT_EQ(r, WRITE_TRAN_ERROR);
      expect_fatal(SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    } else {
      EXPECT_EQ(r, WRITE_TRAN_CONTINUE);
      EXPECT_EQ(ssl->statem.hand_state, c.expected);
    }
  }
};

TEST_F(WriteTransitionTest, ClassicFlow) {
  negotiated(tlsv1_2_client_method());
  // Following cert_req = 2 through the rows: ServerHelloDone leads to the certificate, then to the
  // key exchange, then straight to ChangeCipherSpec. ChangeCipherSpec has several exits, to
  // Finished, NextProto, a second hello or early data, so its rows differ only in the field that
  // picks the exit. A full handshake stops after the client's Finished to wait for the server's;
  // in a resumption the server's came first, so the client's Finished ends in HS_OK.
  const write_case cases[] = {
      {"first hello", HS_BEFORE, {}, HS_WRITE_CLIENT_HELLO},
      {"hello again after HelloVerifyRequest",
       HS_READ_HELLO_VERIFY_REQUEST,
       {},
       HS_WRITE_CLIENT_HELLO},
      {"hello sent: the server speaks", HS_WRITE_CLIENT_HELLO, {}, finished},
      {"early data with the hello",
       HS_WRITE_CLIENT_HELLO,
       {.early_data_state = SSL_EARLY_DATA_CONNECTING},
       HS_EARLY_DATA},
      {"compatibility ChangeCipherSpec before early data",
       HS_WRITE_CLIENT_HELLO,
       {.early_data_state = SSL_EARLY_DATA_CONNECTING, .middlebox = true},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"early data: the server speaks", HS_EARLY_DATA, {}, finished},
      {"after HelloRetryRequest", HS_READ_SERVER_HELLO, {}, HS_WRITE_CLIENT_HELLO},
      {"after HelloRetryRequest, compatibility mode",
       HS_READ_SERVER_HELLO,
       {.middlebox = true},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"one compatibility ChangeCipherSpec only",
       HS_READ_SERVER_HELLO,
       {.early_data_state = SSL_EARLY_DATA_FINISHED_WRITING, .middlebox = true},
       HS_WRITE_CLIENT_HELLO},
      {"done: key exchange", HS_READ_SERVER_DONE, {}, HS_WRITE_CLIENT_KEY_EXCHANGE},
      {"done: certificate asked",
       HS_READ_SERVER_DONE,
       {.cert_req = 2},
       HS_WRITE_CLIENT_CERTIFICATE},
      {"certificate, key exchange", HS_WRITE_CLIENT_CERTIFICATE, {}, HS_WRITE_CLIENT_KEY_EXCHANGE},
      {"key exchange, verify",
       HS_WRITE_CLIENT_KEY_EXCHANGE,
       {.cert_req = 1},
       HS_WRITE_CLIENT_CERTIFICATE_VERIFY},
      {"empty certificate: no verify",
       HS_WRITE_CLIENT_KEY_EXCHANGE,
       {.cert_req = 2},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"verify skipped",
       HS_WRITE_CLIENT_KEY_EXCHANGE,
       {.cert_req = 1, .s3_flags = 0x10},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"verify, ChangeCipherSpec",
       HS_WRITE_CLIENT_CERTIFICATE_VERIFY,
       {},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"ChangeCipherSpec, Finished",
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC,
       {},
       HS_CLIENT_WRITE_FINISHED},
      {"ChangeCipherSpec, next protocol",
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC,
       {.npn_seen = 1},
       HS_WRITE_NEXT_PROTO},
      {"ChangeCipherSpec before second hello",
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC,
       {.hello_retry_request = 1},
       HS_WRITE_CLIENT_HELLO},
      {"ChangeCipherSpec before early data",
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC,
       {.early_data_state = SSL_EARLY_DATA_CONNECTING},
       HS_EARLY_DATA},
      {"next protocol, Finished", HS_WRITE_NEXT_PROTO, {}, HS_CLIENT_WRITE_FINISHED},
      {"Finished of a full handshake", HS_CLIENT_WRITE_FINISHED, {}, finished},
      {"Finished of a resumption", HS_CLIENT_WRITE_FINISHED, {.hit = true}, HS_OK},
      {"server Finished, resumption",
       HS_CLIENT_READ_FINISHED,
       {.hit = true},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"server Finished, full", HS_CLIENT_READ_FINISHED, {}, HS_OK},
      {"idle", HS_OK, {}, finished},
      {"renegotiation", HS_OK, {.renegotiate = 1}, HS_WRITE_CLIENT_HELLO},
      {"no rule", HS_READ_SERVER_CERTIFICATE, {}, error},
  };
  for (const write_case& c : cases) run(c);
}

TEST_F(WriteTransitionTest, Tls13Flow) {
  negotiated(tlsv1_3_client_method());
  // After the server's Finished, early data is looked at first, then the compatibility
  // ChangeCipherSpec, then the certificate. An accepted early-data run with an empty certificate
  // goes from HS_PENDING_EARLY_DATA_END through EndOfEarlyData and Certificate to Finished.
  // HS_READ_CERTIFICATE_REQUEST has three outcomes: a certificate after a post-handshake request,
  // HS_OK once close_notify was sent, and otherwise an error. The last row fails because TLS 1.3
  // has no ClientKeyExchange.
  const write_case cases[] = {
      {"Finished", HS_CLIENT_READ_FINISHED, {}, HS_CLIENT_WRITE_FINISHED},
      {"certificate asked", HS_CLIENT_READ_FINISHED, {.cert_req = 1}, HS_WRITE_CLIENT_CERTIFICATE},
      {"compatibility ChangeCipherSpec",
       HS_CLIENT_READ_FINISHED,
       {.middlebox = true},
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC},
      {"none again after HelloRetryRequest",
       HS_CLIENT_READ_FINISHED,
       {.middlebox = true, .hello_retry_request = 1},
       HS_CLIENT_WRITE_FINISHED},
      {"early data was written",
       HS_CLIENT_READ_FINISHED,
       {.early_data_state = SSL_EARLY_DATA_FINISHED_WRITING},
       HS_PENDING_EARLY_DATA_END},
      {"early data still being written",
       HS_CLIENT_READ_FINISHED,
       {.early_data_state = SSL_EARLY_DATA_WRITE_RETRY},
       HS_PENDING_EARLY_DATA_END},
      {"accepted early data ends",
       HS_PENDING_EARLY_DATA_END,
       {.early_data = 2},
       HS_WRITE_END_OF_EARLY_DATA},
      {"rejected early data", HS_PENDING_EARLY_DATA_END, {}, HS_CLIENT_WRITE_FINISHED},
      {"end of early data, certificate",
       HS_WRITE_END_OF_EARLY_DATA,
       {.cert_req = 2},
       HS_WRITE_CLIENT_CERTIFICATE},
      {"ChangeCipherSpec, Finished",
       HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC,
       {},
       HS_CLIENT_WRITE_FINISHED},
      {"certificate, verify",
       HS_WRITE_CLIENT_CERTIFICATE,
       {.cert_req = 1},
       HS_WRITE_CLIENT_CERTIFICATE_VERIFY},
      {"empty certificate, Finished",
       HS_WRITE_CLIENT_CERTIFICATE,
       {.cert_req = 2},
       HS_CLIENT_WRITE_FINISHED},
      {"verify, Finished", HS_WRITE_CLIENT_CERTIFICATE_VERIFY, {}, HS_CLIENT_WRITE_FINISHED},
      {"Finished, done", HS_CLIENT_WRITE_FINISHED, {}, HS_OK},
      {"ticket read", HS_READ_SESSION_TICKET, {}, HS_OK},
      {"key update read", HS_READ_SERVER_KEY_UPDATE, {}, HS_OK},
      {"key update sent", HS_WRITE_CLIENT_KEY_UPDATE, {}, HS_OK},
      {"idle", HS_OK, {}, finished},
      {"key update asked",
       HS_OK,
       {.key_update = SSL_KEY_UPDATE_REQUESTED},
       HS_WRITE_CLIENT_KEY_UPDATE},
      {"post-handshake request",
       HS_READ_CERTIFICATE_REQUEST,
       {.post_handshake_auth = 4},
       HS_WRITE_CLIENT_CERTIFICATE},
      {"request after close_notify",
       HS_READ_CERTIFICATE_REQUEST,
       {.shutdown = SSL_SENT_SHUTDOWN},
       HS_OK},
      {"request out of place", HS_READ_CERTIFICATE_REQUEST, {}, error},
      {"no rule", HS_WRITE_CLIENT_KEY_EXCHANGE, {}, error},
  };
  for (const write_case& c : cases) run(c);
}

TEST_F(WriteTransitionTest, ConstructTable) {
  struct construct_case {
    int state;
    confunc_f builder;
    // 1 and 20 are the TLS handshake types of ClientHello and Finished. ChangeCipherSpec is not a
    // handshake message, and its 0x101 lies above what the one-byte type field can hold, so it
    // cannot clash with a real type.
    int mt;
  };
  const construct_case cases[] = {
      {HS_WRITE_CLIENT_HELLO, tls_construct_client_hello, 1},
      {HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC, tls_construct_change_cipher_spec, 0x101},
      {HS_CLIENT_WRITE_FINISHED, tls_construct_finished, 20},
      {HS_PENDING_EARLY_DATA_END, nullptr, SSL3_MT_NONE},
  };
  for (const construct_case& c : cases) {
    SCOPED_TRACE(c.state);
    s()->statem.hand_state = c.state;
    // Starting from a non-null builder makes the last row meaningful: its nullptr has to be
    // written by the call. That state sends no message, yet the lookup still succeeds.
    confunc_f fn = tls_construct_client_hello;
    int mt = 0;
    EXPECT_EQ(tolv_statem_client_construct_message(s(), nullptr, &fn, &mt), 1);
    EXPECT_EQ(fn, c.builder);
    EXPECT_EQ(mt, c.mt);
  }
  // A read state has nothing to build, so the lookup returns 0 and raises a fatal error instead of
  // leaving the caller with a builder from elsewhere.
  s()->statem.hand_state = HS_READ_SERVER_HELLO;
  confunc_f fn = nullptr;
  int mt = 0;
  EXPECT_EQ(tolv_statem_client_construct_message(s(), nullptr, &fn, &mt), 0);
  expect_fatal(SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_STATE);
}

TEST_F(WriteTransitionTest, PreWorkClearsShutdownBeforeHello) {
  // The flag stands for a close_notify sent earlier on this connection; the pre-work for
  // ClientHello has to drop it so that the new handshake starts with a clean shutdown state.
  s()->shutdown = SSL_SENT_SHUTDOWN;
  s()->statem.hand_state = HS_WRITE_CLIENT_HELLO;
  EXPECT_EQ(tolv_statem_client_pre_work(s(), WORK_MORE_A), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(s()->shutdown, 0);
  // Nothing written yet: press on with the handshake.
  s()->statem.hand_state = HS_PENDING_EARLY_DATA_END;
  s()->early_data_state = SSL_EARLY_DATA_NONE;
  EXPECT_EQ(tolv_statem_client_pre_work(s(), WORK_MORE_A), WORK_FINISHED_CONTINUE);
}

TEST_F(WriteTransitionTest, ChangeCipherSpecSwitchesTheWriteKeys) {
  negotiated(tlsv1_2_client_method());
  // The session has to exist before the suite and the master key can be put in place, and both are
  // needed because the write keys are derived from them.
  ASSERT_EQ(ssl_get_new_session(s(), 0), 1);
  chosen_suite(clnt_test::suite_ecdhe_rsa);
  // Any fixed value will do, as only the presence of the keys is checked; 48 bytes is the length
  // of a TLS 1.2 master secret.
  std::memset(s()->session->master_key, 0x21, 48);
  s()->session->master_key_length = 48;
  s()->statem.hand_state = HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC;
  // A non-zero count makes the reset to 0 below visible.
  s()->init_num = 6;
  EXPECT_EQ(tolv_statem_client_post_work(s(), WORK_MORE_A), WORK_FINISHED_CONTINUE);
  expect_no_failure();
  EXPECT_EQ(s()->init_num, 0u);
  EXPECT_EQ(s()->session->cipher, s()->s3->tmp.new_cipher);
  EXPECT_EQ(s()->session->compress_meth, 0u);
  EXPECT_NE(s()->enc_write_ctx, nullptr);
  // Only the writing direction changes here; the read keys wait for the server's own
  // ChangeCipherSpec.
  EXPECT_EQ(s()->enc_read_ctx, nullptr);

  // Before a second ClientHello the compatibility ChangeCipherSpec changes
  // no keys.
  EVP_CIPHER_CTX* keys = s()->enc_write_ctx;
  // hand_state is still ChangeCipherSpec, so this flag alone makes the second call leave the write
  // context as it is.
  s()->hello_retry_request = 1;
  EXPECT_EQ(tolv_statem_client_post_work(s(), WORK_MORE_A), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(s()->enc_write_ctx, keys);
}

}  // namespace
