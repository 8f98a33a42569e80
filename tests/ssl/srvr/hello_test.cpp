// The server's parsing of ClientHello and the decisions of its first
// stages.
#include <cstring>

#include "frame/callback.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_version.h"
#include "tests/ssl/srvr/srvr_fixture.h"

namespace srvr_test {
namespace {

// Tests call the handler directly through process(), so no read transition runs. The fixture
// therefore sets HS_READ_CLIENT_HELLO by hand, the state in which the connection would be when a
// ClientHello body is handed over.
class HelloTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    s()->statem.hand_state = HS_READ_CLIENT_HELLO;
  }
  // The form is told by the record, not by the body: with this mark on record 0 the same process()
  // call reads its bytes in the SSLv2 layout. The mark stays for the rest of the test, so one call
  // covers a whole table of rows.
  void as_sslv2_record() { s()->rlayer.rrec[0].rec_version = SSL2_VERSION_MARK; }
};

TEST_F(HelloTest, ParsesTheRegularForm) {
  hello_fields f;
  f.session_id = bytes(32, 0x11);
  f.compressions = {1, 0};
  // One extension of type 0x0017 with a zero length: four bytes in all, the count checked below.
  f.extensions = {0x00, 0x17, 0x00, 0x00};
  ASSERT_EQ(process(client_hello_body(f)), MSG_PROCESS_CONTINUE_PROCESSING);
  const CLIENTHELLO_MSG* h = s()->clienthello;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->isv2, 0);
  EXPECT_EQ(h->legacy_version, 0x0303u);
  EXPECT_EQ(h->random[0], 0xA5);
  EXPECT_EQ(h->session_id_len, 32u);
  // The two default suites take two bytes each; the length prefix in front of them is not part of
  // the packet.
  EXPECT_EQ(PACKET_remaining(&h->ciphersuites), 4u);
  EXPECT_EQ(h->compressions_len, 2u);
  EXPECT_EQ(PACKET_remaining(&h->extensions), 4u);
  // tls_collect_extensions allocates the slot array even when it keeps nothing, as with type
  // 0x0017 here, so a non-null pointer shows that the block went through collection.
  EXPECT_NE(h->pre_proc_exts, nullptr);
}

// Without the block the body ends right after the compression list. That differs from an empty
// block, which would still write two zero length bytes.
TEST_F(HelloTest, AcceptsAHelloWithoutExtensionBlock) {
  hello_fields f;
  f.has_extensions = false;
  ASSERT_EQ(process(client_hello_body(f)), MSG_PROCESS_CONTINUE_PROCESSING);
  EXPECT_EQ(PACKET_remaining(&s()->clienthello->extensions), 0u);
}

// Each row breaks one length of an otherwise well-formed body. The reasons are compared as well as
// the alerts, because every row ends in the same decode_error.
TEST_F(HelloTest, RefusesBadFraming) {
  hello_fields base;
  base.extensions = {0x00, 0x17, 0x00, 0x00};
  const bytes good = client_hello_body(base);
  struct row {
    const char* what;
    bytes body;
    int alert;
    int reason;
  };
  std::vector<row> rows;
  // A single byte cannot hold the two-byte version; this is the one row with a reason of its own.
  rows.push_back({"one byte", bytes(1, 3), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT});
  bytes extra = good;
  // The block length still says 4, so the added byte is left over after the last field.
  extra.push_back(0);
  rows.push_back({"byte after the extensions", extra, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH});
  bytes short_ext = good;
  // Here the length says 4 and only 3 bytes follow.
  short_ext.pop_back();
  rows.push_back({"extensions cut", short_ext, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH});
  bytes lone = client_hello_body(hello_fields{.has_extensions = false});
  lone.push_back(0);
  rows.push_back(
      {"one byte for the block length", lone, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH});
  hello_fields long_id;
  // One byte over the 32 that a session id may have. The bytes are all there, so it is the limit
  // that refuses it and not a short read.
  long_id.session_id = bytes(33, 1);
  rows.push_back(
      {"session id of 33", client_hello_body(long_id), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH});
  // Twenty bytes are the version and 18 of the 32 random bytes.
  rows.push_back({"random cut", bytes(good.begin(), good.begin() + 20), SSL_AD_DECODE_ERROR,
                  SSL_R_LENGTH_MISMATCH});
  bytes suites_over = client_hello_body(hello_fields{.has_extensions = false});
  // Version, random and the length byte of the empty session id fill offsets 0 to 34, so the suite
  // length is at 35 and 36. Writing the low byte turns 4 into 0x40: 64 bytes announced with 6
  // left.
  suites_over[2 + 32 + 1 + 1] = 0x40;  // suite vector longer than the message
  rows.push_back({"suite length", suites_over, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH});
  for (const row& r : rows) {
    // last_reason() reads the oldest queued error, so without this each row would see the reason
    // of the first one.
    reset_error();
    EXPECT_EQ(process(r.body), MSG_PROCESS_ERROR) << r.what;
    EXPECT_EQ(sent_alert(), r.alert) << r.what;
    EXPECT_EQ(last_reason(), r.reason) << r.what;
    // A failed parse must not leave a partly filled message attached to the connection.
    EXPECT_EQ(s()->clienthello, nullptr) << r.what;
  }
}

// Builds the SSLv2 layout: message type 1, version 0x0301, then the three lengths (suites, session
// id, challenge) together, followed by the three fields in that order. Suites take three bytes
// here, so the fixed length 6 means two of them. Challenge bytes count up from 1, which makes
// their position in the random visible.
bytes sslv2_body(std::size_t challenge_len, std::size_t session_id_len = 0) {
  bytes b = {1, 0x03, 0x01, 0x00, 0x06};
  b.push_back(static_cast<unsigned char>(session_id_len >> 8));
  b.push_back(static_cast<unsigned char>(session_id_len));
  b.push_back(static_cast<unsigned char>(challenge_len >> 8));
  b.push_back(static_cast<unsigned char>(challenge_len));
  const unsigned char specs[6] = {0x00, 0x00, 0x2F, 0x00, 0x00, 0xFF};
  b.insert(b.end(), specs, specs + 6);
  b.insert(b.end(), session_id_len, 0x22);
  for (std::size_t i = 0; i < challenge_len; ++i) b.push_back(static_cast<unsigned char>(i + 1));
  return b;
}

TEST_F(HelloTest, SslV2FormFillsTheEndOfTheRandom) {
  as_sslv2_record();
  ASSERT_EQ(process(sslv2_body(16)), MSG_PROCESS_CONTINUE_PROCESSING);
  const CLIENTHELLO_MSG* h = s()->clienthello;
  EXPECT_EQ(h->isv2, 1);
  EXPECT_EQ(h->legacy_version, 0x0301u);
  unsigned char expect[32] = {};
  // A challenge shorter than 32 bytes is right-aligned: its 16 bytes land at offsets 16 to 31 and
  // the first half stays zero.
  for (int i = 0; i < 16; ++i) expect[16 + i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(std::memcmp(h->random, expect, 32), 0);
  // This layout has no compression list, so the parser supplies the single method 0 that later
  // checks look for.
  EXPECT_EQ(h->compressions_len, 1u);
  EXPECT_EQ(h->compressions[0], 0);
  // The suites are kept in their three-byte form, 2 times 3 bytes, and not converted while
  // parsing.
  EXPECT_EQ(PACKET_remaining(&h->ciphersuites), 6u);
  // The first message is released and detached by hand, so that the second parse starts with none
  // attached.
  clienthello_free(s()->clienthello);
  s()->clienthello = nullptr;
  // A 40-byte challenge: its first 32 bytes.
  ASSERT_EQ(process(sslv2_body(40)), MSG_PROCESS_CONTINUE_PROCESSING);
  // All 32 expected bytes are overwritten, the former zeros too; challenge bytes 33 to 40 are
  // dropped.
  for (int i = 0; i < 32; ++i) expect[i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(std::memcmp(s()->clienthello->random, expect, 32), 0);
}

// The session id of 33 is framed correctly, with all its bytes present, so it is an illegal value
// and not a decode error. A wrong message type gives an internal error.
TEST_F(HelloTest, SslV2FormFailures) {
  as_sslv2_record();
  bytes trailing = sslv2_body(16);
  trailing.push_back(0);
  struct row {
    const char* what;
    bytes body;
    int alert;
    int reason;
  } rows[] = {
      {"lengths cut", bytes{1, 3, 1, 0}, SSL_AD_DECODE_ERROR, SSL_R_RECORD_LENGTH_MISMATCH},
      {"session id of 33", sslv2_body(16, 33), SSL_AD_ILLEGAL_PARAMETER, SSL_R_LENGTH_MISMATCH},
      {"bytes after the challenge", trailing, SSL_AD_DECODE_ERROR, SSL_R_RECORD_LENGTH_MISMATCH},
      {"wrong message type", bytes{2, 3, 1}, SSL_AD_INTERNAL_ERROR,
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
  };
  for (const row& r : rows) {
    reset_error();
    EXPECT_EQ(process(r.body), MSG_PROCESS_ERROR) << r.what;
    EXPECT_EQ(sent_alert(), r.alert) << r.what;
    EXPECT_EQ(last_reason(), r.reason) << r.what;
  }
  // Only as the first message of a connection.
  reset_error();
  // This body parsed in the test above; the flag alone turns it into an unexpected message.
  s()->hello_retry_request = 1;
  EXPECT_EQ(process(sslv2_body(16)), MSG_PROCESS_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

TEST_F(HelloTest, UnrequestedRenegotiationIsRefusedWithAWarning) {
  // Non-zero Finished lengths for both sides mark a handshake as completed, so the next
  // ClientHello counts as a renegotiation.
  s3()->tmp.finish_md_len = 12;
  s3()->tmp.peer_finish_md_len = 12;
  const bytes body = client_hello_body(hello_fields{});
  // The peer never sent renegotiation information.
  EXPECT_EQ(process(body), MSG_PROCESS_FINISHED_READING);
  // The refusal is a warning: the message is dropped, the state machine stays out of its error
  // state and the connection goes on.
  EXPECT_FALSE(in_error());
  EXPECT_EQ(s3()->send_alert[0], SSL3_AL_WARNING);
  EXPECT_EQ(s3()->send_alert[1], SSL_AD_NO_RENEGOTIATION);
  EXPECT_EQ(s()->clienthello, nullptr);
  // Allowed: a secure peer, or unsafe legacy renegotiation.
  s3()->alert_dispatch = 0;
  s3()->send_connection_binding = 1;
  EXPECT_EQ(process(body), MSG_PROCESS_CONTINUE_PROCESSING);
  EXPECT_EQ(s()->renegotiate, 1);
  EXPECT_EQ(s()->new_session, 1);
  clienthello_free(s()->clienthello);
  s()->clienthello = nullptr;
  // The accepted hello left this at 1. With it back at 0 the next one is unrequested again, and
  // since the peer still counts as secure, the option alone causes the refusal.
  s()->renegotiate = 0;
  s()->options |= SSL_OP_NO_RENEGOTIATION;
  EXPECT_EQ(process(body), MSG_PROCESS_FINISHED_READING);
}

// Stage A runs from the parsed record.
class EarlyTest : public HelloTest {
 protected:
  // A parse failure also comes back as WORK_ERROR, so tests expecting that value follow it with
  // expect_fatal(), whose reason tells the two apart.
  WORK_STATE run(const hello_fields& f) {
    if (process(client_hello_body(f)) != MSG_PROCESS_CONTINUE_PROCESSING) return WORK_ERROR;
    return tls_post_process_client_hello(s(), WORK_MORE_A);
  }
  void expect_fatal(int alert, int reason) {
    EXPECT_TRUE(in_error());
    EXPECT_EQ(sent_alert(), alert);
    EXPECT_EQ(last_reason(), reason);
    EXPECT_EQ(s()->clienthello, nullptr);
  }
};

TEST_F(EarlyTest, CompressionMethodZeroIsRequired) {
  hello_fields f;
  f.compressions = {1};
  EXPECT_EQ(run(f), WORK_ERROR);
  expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_NO_COMPRESSION_SPECIFIED);
  reset_error();
  // An empty list is framed correctly, so it passes the parser and fails at the same check as a
  // list without 0.
  f.compressions = {};
  EXPECT_EQ(run(f), WORK_ERROR);
  expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_NO_COMPRESSION_SPECIFIED);
}

TEST_F(EarlyTest, SignallingValues) {
  // Renegotiation information during a renegotiation.
  s()->renegotiate = 1;
  // The default suites begin with 0x00FF, the renegotiation signalling value, so plain
  // hello_fields are enough.
  EXPECT_EQ(run(hello_fields{}), WORK_ERROR);
  expect_fatal(SSL_AD_HANDSHAKE_FAILURE, SSL_R_SCSV_RECEIVED_WHEN_RENEGOTIATING);
  // The fallback value on a version below the newest enabled one.
  reset_error();
  s()->renegotiate = 0;
  // TLS 1.2 while TLS 1.3 is enabled.
  hello_fields fallback;
  fallback.suites = {0x5600, 0x002F};
  EXPECT_EQ(run(fallback), WORK_ERROR);
  expect_fatal(SSL_AD_INAPPROPRIATE_FALLBACK, SSL_R_INAPPROPRIATE_FALLBACK);
  // At the newest version this server enables it is accepted; the suite
  // offered is not served here.
  reset_error();
  // The cap now equals the version of the hello, so 0x5600 no longer signals a downgrade. The
  // later, different failure proves that the check was passed.
  s()->max_proto_version = 0x0303;
  EXPECT_EQ(run(fallback), WORK_ERROR);
  expect_fatal(SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
}

int calls = 0;
// A negative result suspends the handshake and 1 lets it go on. The counter outlives a test, so
// its user sets it to 0 first.
int retry_then_go(SSL*, int*, void*) { return ++calls == 1 ? -1 : 1; }
int refuse(SSL*, int* al, void*) {
  *al = SSL_AD_ILLEGAL_PARAMETER;
  return 0;
}

TEST_F(EarlyTest, ClientHelloCallbackRetriesOnTheSameRecord) {
  calls = 0;
  SSL_CTX_set_client_hello_cb(s()->ctx, retry_then_go, nullptr);
  ASSERT_EQ(process(client_hello_body(hello_fields{})), MSG_PROCESS_CONTINUE_PROCESSING);
  // The suspended stage keeps the parsed hello, which the second call needs.
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_A), WORK_MORE_A);
  EXPECT_EQ(s()->rwstate, SSL_CLIENT_HELLO_CB);
  ASSERT_NE(s()->clienthello, nullptr);
  // Resumed: the callback runs again and stage A goes on.
  EXPECT_NE(tls_post_process_client_hello(s(), WORK_MORE_A), WORK_MORE_A);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(s()->clienthello, nullptr);
  reset_error();
  SSL_CTX_set_client_hello_cb(s()->ctx, refuse, nullptr);
  EXPECT_EQ(run(hello_fields{}), WORK_ERROR);
  expect_fatal(SSL_AD_ILLEGAL_PARAMETER, SSL_R_CALLBACK_FAILED);
}

unsigned int psk_server(SSL*, const char*, unsigned char* psk, unsigned int) {
  // The key's value is irrelevant; having the callback set is what makes PSK suites usable.
  std::memset(psk, 0x42, 16);
  return 16;
}

TEST_F(EarlyTest, Tls12ServerRandomCarriesTheDowngradeSentinel) {
  // A server that could run TLS 1.3 (it has PSKs); no suite offered is
  // shared, but the random is made before the suite choice of stage B.
  SSL_set_psk_server_callback(s(), psk_server);
  EXPECT_EQ(run(hello_fields{}), WORK_ERROR);
  expect_fatal(SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
  EXPECT_EQ(s()->version, 0x0303);
  // The sentinel fills the last 8 of the 32 random bytes, hence offset 24.
  EXPECT_EQ(std::memcmp(s3()->server_random + 24, tls12downgrade, 8), 0);
  EXPECT_EQ(std::memcmp(s3()->client_random, std::vector<unsigned char>(32, 0xA5).data(), 32), 0);
}

TEST_F(EarlyTest, PskSuiteIsChosenForANewSession) {
  SSL_set_psk_server_callback(s(), psk_server);
  hello_fields f;
  f.suites = {0x00FF, 0x00A8};
  EXPECT_EQ(run(f), WORK_FINISHED_STOP);
  EXPECT_FALSE(in_error());
  ASSERT_NE(s3()->tmp.new_cipher, nullptr);
  EXPECT_EQ(s3()->tmp.new_cipher->id, 0x030000A8u);
  EXPECT_EQ(s()->hit, 0);
  EXPECT_EQ(s3()->send_connection_binding, 1);
  // Two values were offered, but 0x00FF is a signal and not a suite, so it is left out of the list
  // and sets send_connection_binding instead.
  EXPECT_EQ(sk_SSL_CIPHER_num(s()->peer_ciphers), 1);
  EXPECT_EQ(s()->session->compress_meth, 0u);
  EXPECT_EQ(s()->clienthello, nullptr);
}

// What a TLS 1.3 ClientHello for a full handshake carries: supported_versions
// offering TLS 1.3 and 1.2, supported_groups and signature_algorithms, and an
// X25519 share (the public value of RFC 7748, section 6.1).
const bytes offer_tls13 = {
    0x00, 0x2B, 0x00, 0x05, 0x04, 0x03, 0x04, 0x03, 0x03,        // supported_versions
    0x00, 0x0A, 0x00, 0x04, 0x00, 0x02, 0x00, 0x1D,              // supported_groups
    0x00, 0x0D, 0x00, 0x04, 0x00, 0x02, 0x08, 0x04,              // signature_algorithms
    0x00, 0x33, 0x00, 0x26, 0x00, 0x24, 0x00, 0x1D, 0x00, 0x20,  // key_share
    0x85, 0x20, 0xf0, 0x09, 0x89, 0x30, 0xa7, 0x54, 0x74, 0x8b, 0x7d, 0xdc, 0xb4, 0x3e, 0xf7, 0x5a,
    0x0d, 0xbf, 0x3a, 0x0d, 0x26, 0x38, 0x1a, 0xf4, 0xeb, 0xa4, 0xa9, 0x8e, 0xaa, 0x9b, 0x4e, 0x6a};

TEST_F(EarlyTest, Tls13ChoosesTheSuiteBeforeTheSession) {
  SSL_set_psk_server_callback(s(), psk_server);
  hello_fields f;
  f.session_id = bytes(32, 0x33);
  f.suites = {0x1302, 0x1301, 0x00A8};
  f.extensions = offer_tls13;
  ASSERT_EQ(process(client_hello_body(f)), MSG_PROCESS_CONTINUE_PROCESSING);
  // Called directly rather than through run(), so the checks see the connection right after the
  // early step.
  ASSERT_EQ(tls_early_post_process_client_hello(s()), 1);
  EXPECT_EQ(s()->version, 0x0304);
  ASSERT_NE(s3()->tmp.new_cipher, nullptr);
  // A server with PSKs from the callback only prefers SHA-256 suites.
  EXPECT_EQ(s3()->tmp.new_cipher->id & 0xFFFF, 0x1301u);
  // The legacy session id is echoed.
  EXPECT_EQ(s()->tmp_session_id_len, 32u);
  EXPECT_EQ(s()->tmp_session_id[0], 0x33);
  EXPECT_EQ(sk_SSL_CIPHER_num(s()->peer_ciphers), 3);
}

TEST_F(EarlyTest, Tls13TakesOneCompressionMethod) {
  SSL_set_psk_server_callback(s(), psk_server);
  hello_fields two_methods;
  two_methods.suites = {0x1301};
  // The list contains the required 0 and would satisfy TLS 1.2; TLS 1.3 allows nothing beside it.
  two_methods.compressions = {0, 1};
  two_methods.extensions = offer_tls13;
  EXPECT_EQ(run(two_methods), WORK_ERROR);
  expect_fatal(SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_COMPRESSION_ALGORITHM);
}

TEST_F(EarlyTest, Tls13SecondHelloKeepsTheSuite) {
  SSL_set_psk_server_callback(s(), psk_server);
  // As the first ClientHello left it: TLS 1.3, a HelloRetryRequest sent
  // for TLS_AES_256_GCM_SHA384.
  use_version(0x304);
  s()->hello_retry_request = 1;
  // The retry was sent for 0x1302 while the second hello offers only 0x1301. That suite is usable
  // on a first hello, so the refusal comes from the change of suite.
  const unsigned char aes256[2] = {0x13, 0x02};
  s3()->tmp.new_cipher = ssl3_get_cipher_by_char(aes256);
  hello_fields other_suite;
  other_suite.suites = {0x1301};
  other_suite.extensions = offer_tls13;
  EXPECT_EQ(run(other_suite), WORK_ERROR);
  expect_fatal(SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER);
}

}  // namespace
}  // namespace srvr_test
