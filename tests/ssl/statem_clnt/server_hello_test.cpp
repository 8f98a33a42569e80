// The client's processing of ServerHello and HelloRetryRequest after its
// own ClientHello: versions, session ids, suites, compression, resumption,
// and the failure table.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ssl/record/record_local.h"
#include "ssl/session_local.h"
#include "ssl/t1_enc_local.h"
#include "support/hello_retry_random.h"
#include "tests/ssl/statem_clnt/clnt_fixture.h"

namespace {

using clnt_test::bytes;
using clnt_test::ClientTest;

// A ServerHello body from its parts; no_ext leaves the block out.
struct server_hello {
  // The defaults make a valid TLS 1.2 answer of 38 bytes: 2 version, 32 random, 1 id length, 2
  // suite, 1 compression. Tests change one field and leave the rest.
  bytes version = {0x03, 0x03};
  bytes random = bytes(32, 0x42);
  bytes session_id;
  bytes suite = {0xC0, 0x2F};
  // A byte string where the message has a single byte, so that a test can append raw bytes behind
  // it and so forge a broken extension block.
  bytes compression = {0};
  bytes extensions;
  // Leaving the block out is not the same as sending an empty one, which would add the length 00
  // 00.
  bool no_ext = true;

  bytes body() const {
    bytes b = version;
    b.insert(b.end(), random.begin(), random.end());
    // The length is written from the real size and cut to one byte. A length that contradicts the
    // content has to be patched into the finished body, as the failure table does.
    b.push_back(static_cast<unsigned char>(session_id.size()));
    b.insert(b.end(), session_id.begin(), session_id.end());
    b.insert(b.end(), suite.begin(), suite.end());
    b.insert(b.end(), compression.begin(), compression.end());
    if (!no_ext) {
      b.push_back(static_cast<unsigned char>(extensions.size() >> 8));
      b.push_back(static_cast<unsigned char>(extensions.size()));
      b.insert(b.end(), extensions.begin(), extensions.end());
    }
    return b;
  }
};

// Type 0x002B, length 2, then the version 0x0304.
const bytes supported_versions_tls13 = {0x00, 0x2B, 0x00, 0x02, 0x03, 0x04};
// Type 0x002C, length 6: a two-byte inner length of 4 and the four cookie bytes.
const bytes cookie_ext = {0x00, 0x2C, 0x00, 0x06, 0x00, 0x04, 1, 2, 3, 4};

// Each test follows the same path: offer_session if one is wanted, then hello_sent, then process
// with the server's answer. The answer is checked against what the ClientHello offered, so
// hello_sent cannot be left out.
class ServerHelloTest : public ClientTest {
 protected:
  void TearDown() override {
    BUF_MEM_free(hello_buf_);
    ClientTest::TearDown();
  }

  void max_version(long v) {
    ASSERT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_MAX_PROTO_VERSION, v, nullptr), 1);
  }

  // Our ClientHello went out; the transcript holds it.
  void hello_sent() {
    // Overwrites the pointer, so a test that calls this more than once has to free the old buffer
    // first.
    hello_buf_ = BUF_MEM_new();
    WPACKET pkt;
    ASSERT_TRUE(WPACKET_init(&pkt, hello_buf_));
    // The handshake header: type 1 and a three-byte length, which is filled in when the sub-packet
    // is closed.
    ASSERT_TRUE(WPACKET_put_bytes_u8(&pkt, 1) && WPACKET_start_sub_packet_u24(&pkt));
    ASSERT_EQ(tls_construct_client_hello(s(), &pkt), 1);
    std::size_t len = 0;
    // The length can be final only after the close, and the count is taken before WPACKET_finish
    // ends the writer.
    ASSERT_TRUE(WPACKET_close(&pkt) && WPACKET_get_total_written(&pkt, &len) &&
                WPACKET_finish(&pkt));
    // The transcript has to be started before the ClientHello can be added to it.
    ASSERT_EQ(ssl3_init_finished_mac(s()), 1);
    ASSERT_EQ(ssl3_finish_mac(s(), reinterpret_cast<unsigned char*>(hello_buf_->data), len), 1);
    // The state is set by hand because no read transition runs; the dispatch in process depends on
    // it.
    s()->statem.hand_state = HS_READ_SERVER_HELLO;
  }

  // The message as the driver leaves it: header and body in init_buf.
  MSG_PROCESS_RETURN process(const bytes& body) {
    if (s()->init_buf == nullptr) s()->init_buf = BUF_MEM_new();
    // Four bytes more than the body, for the header. Growing may move the data, so the pointer is
    // taken afterwards.
    EXPECT_GE(BUF_MEM_grow(s()->init_buf, body.size() + 4), body.size() + 4);
    auto* msg = reinterpret_cast<unsigned char*>(s()->init_buf->data);
    // Type 2 and the length in three bytes; the 38-byte default body gives 02 00 00 26.
    msg[0] = 2;
    msg[1] = static_cast<unsigned char>(body.size() >> 16);
    msg[2] = static_cast<unsigned char>(body.size() >> 8);
    msg[3] = static_cast<unsigned char>(body.size());
    std::memcpy(msg + 4, body.data(), body.size());
    // Counts the body alone, although the buffer holds the header too.
    s()->init_num = body.size();
    PACKET pkt;
    PACKET_buf_init(&pkt, msg + 4, body.size());
    return tolv_statem_client_process_message(s(), &pkt);
  }

  // A TLS 1.3 answer that echoes our legacy id.
  server_hello tls13_hello() {
    server_hello sh;
    // The id is copied from the connection, so this must be called after hello_sent has built the
    // ClientHello that carries it.
    sh.session_id.assign(s()->tmp_session_id, s()->tmp_session_id + s()->tmp_session_id_len);
    sh.suite = {0x13, 0x01};
    sh.extensions = supported_versions_tls13;
    sh.no_ext = false;
    return sh;
  }
  server_hello hello_retry_request() {
    server_hello sh = tls13_hello();
    // A HelloRetryRequest has the form of a ServerHello; this fixed random is what marks it.
    sh.random.assign(std::begin(qz_test::kHelloRetryRandom), std::end(qz_test::kHelloRetryRandom));
    return sh;
  }

  // A TLS 1.2 session to offer, with this id.
  void offer_session(int version, const bytes& id, const unsigned char* suite) {
    SSL_SESSION* sess = SSL_SESSION_new();
    ASSERT_NE(sess, nullptr);
    sess->ssl_version = version;
    sess->session_id_length = static_cast<unsigned>(id.size());
    // Copies without a bound check, so the id must fit the session's array; TLS allows at most 32
    // bytes.
    std::copy(id.begin(), id.end(), sess->session_id);
    sess->cipher = ssl3_get_cipher_by_char(suite);
    sess->master_key_length = 48;
    ASSERT_EQ(SSL_set_session(s(), sess), 1);
    // SSL_set_session took its own reference, so this gives up only the local one.
    SSL_SESSION_free(sess);
  }

  // Owns the encoded ClientHello. TearDown frees it, and tests that loop over connections free it
  // before hello_sent replaces it.
  BUF_MEM* hello_buf_ = nullptr;
};

TEST_F(ServerHelloTest, Tls12FullHandshakeWithoutExtensionBlock) {
  hello_sent();
  server_hello sh;
  sh.session_id = bytes(32, 0x77);
  EXPECT_EQ(process(sh.body()), MSG_PROCESS_CONTINUE_READING);
  expect_no_failure();
  EXPECT_EQ(s()->version, 0x303);
  EXPECT_EQ(s()->hit, 0);
  EXPECT_EQ(s()->s3->tmp.new_cipher, ssl3_get_cipher_by_char(clnt_test::suite_ecdhe_rsa));
  // The range the client offered has narrowed to the one version the server chose.
  EXPECT_EQ(s()->s3->tmp.min_ver, 0x303);
  EXPECT_EQ(s()->s3->tmp.max_ver, 0x303);
  EXPECT_EQ(bytes(s()->s3->server_random, s()->s3->server_random + 32), sh.random);
  // No session was offered, so the id the server sends becomes the id of the new session.
  EXPECT_EQ(bytes(s()->session->session_id, s()->session->session_id + 32), sh.session_id);
  EXPECT_EQ(s()->session->ssl_version, 0x303);
}

TEST_F(ServerHelloTest, Tls12Resumption) {
  const bytes id = {9, 8, 7, 6};
  offer_session(0x303, id, clnt_test::suite_ecdhe_rsa);
  hello_sent();
  server_hello sh;
  // Returning the offered id is how a TLS 1.2 server says that it resumes.
  sh.session_id = id;
  EXPECT_EQ(process(sh.body()), MSG_PROCESS_CONTINUE_READING);
  expect_no_failure();
  EXPECT_EQ(s()->hit, 1);
}

TEST_F(ServerHelloTest, Tls12ResumptionRefused) {
  struct resume_case {
    const char* what;
    int session_version;
    const unsigned char* session_suite;
    bytes sid_ctx;
    int alert, reason;
  };
  // Each row spoils one property of the session while the server still echoes its id. The answer
  // is always suite C0 2F at version 0x303, so a session with another suite or with version 0x302
  // does not fit it.
  const resume_case cases[] = {
      {"other suite",
       0x303,
       clnt_test::suite_ecdhe_rsa_sha384,
       {},
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_OLD_SESSION_CIPHER_NOT_RETURNED},
      {"other id context",
       0x303,
       clnt_test::suite_ecdhe_rsa,
       {1},
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_ATTEMPT_TO_REUSE_SESSION_IN_DIFFERENT_CONTEXT},
      {"other version",
       0x302,
       clnt_test::suite_ecdhe_rsa,
       {},
       SSL_AD_PROTOCOL_VERSION,
       SSL_R_SSL_SESSION_VERSION_MISMATCH},
  };
  const bytes id = {9, 8, 7, 6};
  for (const resume_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed handshake leaves the connection unusable, so each row starts with a new one.
    s_.reset(SSL_new(ctx_.get()));
    SSL_set_connect_state(s());
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    BUF_MEM_free(hello_buf_);
    offer_session(c.session_version, id, c.session_suite);
    // Changed on the attached session, before the answer is processed. One byte of context differs
    // from the connection's own, which this test leaves unset.
    std::copy(c.sid_ctx.begin(), c.sid_ctx.end(), s()->session->sid_ctx);
    s()->session->sid_ctx_length = static_cast<unsigned>(c.sid_ctx.size());
    hello_sent();
    server_hello sh;
    sh.session_id = id;
    EXPECT_EQ(process(sh.body()), MSG_PROCESS_ERROR);
    expect_fatal(c.alert, c.reason);
    ERR_clear_error();
  }
}

TEST_F(ServerHelloTest, SessionSecretCallbackForATicket) {
  struct secret_case {
    const char* what;
    int result, length;
    MSG_PROCESS_RETURN expected;
  };
  const secret_case cases[] = {
      {"secret given", 1, 48, MSG_PROCESS_CONTINUE_READING},
      {"callback failed", 0, 48, MSG_PROCESS_ERROR},
      {"empty secret", 1, 0, MSG_PROCESS_ERROR},
  };
  // The callback is a lambda turned into a function pointer and so cannot capture; it reads the
  // row through this static, which must be set before process runs.
  static secret_case current;
  const bytes id = {3, 1, 4};
  for (const secret_case& c : cases) {
    SCOPED_TRACE(c.what);
    current = c;
    s_.reset(SSL_new(ctx_.get()));
    SSL_set_connect_state(s());
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    BUF_MEM_free(hello_buf_);
    offer_session(0x303, id, clnt_test::suite_ecdhe_rsa);
    // The ticket is what brings the callback into play; its four zero bytes are never decoded by
    // the test.
    s()->session->ext.tick = static_cast<unsigned char*>(CRYPTO_zalloc(4, __FILE__, __LINE__));
    s()->session->ext.ticklen = 4;
    SSL_set_session_secret_cb(
        s(),
        [](SSL*, void* secret, int* len, STACK_OF(SSL_CIPHER) * peer, const SSL_CIPHER**, void*) {
          // On entry len holds the room for the secret; the callback replaces it with the size it
          // claims. A claim of 0 is an error even when the callback returns 1.
          EXPECT_EQ(*len, 256);
          EXPECT_EQ(peer, nullptr);
          std::memset(secret, 0x33, 48);
          *len = current.length;
          return current.result;
        },
        nullptr);
    hello_sent();
    server_hello sh;
    sh.session_id = id;
    EXPECT_EQ(process(sh.body()), c.expected);
    if (c.expected == MSG_PROCESS_ERROR) {
      // Both failing rows end alike: a refusal by the callback and an empty secret are internal
      // errors, not faults of the server.
      expect_fatal(SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    } else {
      EXPECT_EQ(s()->hit, 1);
      EXPECT_EQ(s()->session->master_key_length, 48u);
      EXPECT_EQ(s()->session->cipher, ssl3_get_cipher_by_char(clnt_test::suite_ecdhe_rsa));
    }
    ERR_clear_error();
  }
}

TEST_F(ServerHelloTest, NewSessionWhenTheOfferedOneIsNotResumed) {
  offer_session(0x303, {1, 2, 3}, clnt_test::suite_ecdhe_rsa);
  hello_sent();
  // Kept only to compare addresses. It must not be dereferenced after process, which may have
  // released the session.
  SSL_SESSION* offered = s()->session;
  // Read beforehand, so that the check covers this handshake alone and not earlier misses on the
  // same context.
  const int misses = s()->session_ctx->stats.sess_miss;
  server_hello sh;
  sh.session_id = {4, 5};
  EXPECT_EQ(process(sh.body()), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(s()->hit, 0);
  EXPECT_NE(s()->session, offered);
  EXPECT_EQ(s()->session_ctx->stats.sess_miss, misses + 1);
  EXPECT_EQ(bytes(s()->session->session_id, s()->session->session_id + 2), (bytes{4, 5}));
}

TEST_F(ServerHelloTest, FailureTable) {
  struct failure_case {
    const char* what;
    bytes body;
    int alert, reason;
  };
  server_hello base;
  // Changes a copy of base, so the rows do not build on each other.
  auto with = [&](auto change) {
    server_hello sh = base;
    change(sh);
    return sh.body();
  };
  const bytes whole = base.body();
  bytes long_id = whole;
  // Offset 34 is the id length, after 2 bytes of version and 32 of random. The id is really 33
  // bytes long, so the body is well formed and only the limit of 32 is broken.
  long_id[34] = 33;
  long_id.insert(long_id.begin() + 35, 33, 0x11);
  bytes short_id = whole;
  // Claims five id bytes, but a body of 37 has just two left after offset 34.
  short_id[34] = 5;
  short_id.resize(37);
  // The truncated bodies end inside successive fields: 36 bytes stop after half the suite, 37 stop
  // before the compression byte. In the oversized block 00 05 announces five bytes and one
  // follows, while a lone stray byte is too short even for the block's length.
  const failure_case cases[] = {
      {"truncated version", {0x03}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"truncated random", bytes(20, 3), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"session id above 32", long_id, SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_SESSION_ID_TOO_LONG},
      {"truncated session id", short_id, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"truncated suite", bytes(whole.begin(), whole.begin() + 36), SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"no compression byte", bytes(whole.begin(), whole.end() - 1), SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"extension block too long", with([](server_hello& sh) {
         sh.compression = {0, 0x00, 0x05, 0x01};
       }),
       SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH},
      {"one stray byte", with([](server_hello& sh) {
         sh.compression = {0, 7};
       }),
       SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH},
      {"unknown suite", with([](server_hello& sh) {
         sh.suite = {0xFE, 0xFD};
       }),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNKNOWN_CIPHER_RETURNED},
      {"suite not offered", with([](server_hello& sh) {
         sh.suite = {0xC0, 0x30};
       }),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CIPHER_RETURNED},
      {"TLS 1.3 suite in TLS 1.2", with([](server_hello& sh) {
         sh.suite = {0x13, 0x01};
       }),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CIPHER_RETURNED},
      {"compression while disabled", with([](server_hello& sh) { sh.compression = {1}; }),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_COMPRESSION_DISABLED},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.reset(SSL_new(ctx_.get()));
    SSL_set_connect_state(s());
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    // Offers a single TLS 1.2 suite. That makes C0 30 a suite the client knows but did not offer,
    // as opposed to FE FD, which it does not know.
    ASSERT_EQ(SSL_set_cipher_list(s(), "ECDHE-RSA-AES128-GCM-SHA256"), 1);
    BUF_MEM_free(hello_buf_);
    hello_sent();
    EXPECT_EQ(process(c.body), MSG_PROCESS_ERROR);
    expect_fatal(c.alert, c.reason);
    ERR_clear_error();
  }
}

// A key share belongs to a TLS 1.3 ServerHello only.
TEST_F(ServerHelloTest, ExtensionOfTheWrongContext) {
  hello_sent();
  server_hello sh;
  // Type 0x0033 with two bytes of content. No supported_versions is present, so the answer stays
  // TLS 1.2.
  sh.extensions = {0x00, 0x33, 0x00, 0x02, 0x00, 0x1D};
  sh.no_ext = false;
  EXPECT_EQ(process(sh.body()), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION);
}

TEST_F(ServerHelloTest, Tls13LegacyFields) {
  struct legacy_case {
    const char* what;
    bool change_id;
    bytes compression;
    int reason;
  };
  const legacy_case cases[] = {
      {"id not echoed", true, {0}, SSL_R_INVALID_SESSION_ID},
      {"compression", false, {1}, SSL_R_INVALID_COMPRESSION_ALGORITHM},
  };
  for (const legacy_case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.reset(SSL_new(ctx_.get()));
    SSL_set_connect_state(s());
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    BUF_MEM_free(hello_buf_);
    hello_sent();
    server_hello sh = tls13_hello();
    // Flipping one bit keeps the length, so the failure comes from comparing the content.
    if (c.change_id) sh.session_id[0] ^= 1;
    sh.compression = c.compression;
    EXPECT_EQ(process(sh.body()), MSG_PROCESS_ERROR);
    // The version is already settled when the legacy fields are checked, and it is what makes
    // these checks apply.
    EXPECT_EQ(s()->version, 0x304);
    expect_fatal(SSL_AD_ILLEGAL_PARAMETER, c.reason);
    ERR_clear_error();
  }
}

TEST_F(ServerHelloTest, Tls13ServerHelloEndsItsRecord) {
  hello_sent();
  s()->rlayer.numrpipes = 1;
  // Plays one record that still has unread data behind the ServerHello. The keys change after this
  // message, so nothing more may follow in the same record.
  s()->rlayer.rrec[0].read = 0;
  EXPECT_EQ(process(tls13_hello().body()), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY);
}

TEST_F(ServerHelloTest, Tls13ResumptionKeepsTheHash) {
  // A TLS 1.3 session resumed through pre_shared_key.
  struct hash_case {
    const char* what;
    bytes suite;
    bool digest_changed;
  };
  // The session was made with suite 13 01, which uses SHA-256. 13 03 shares that hash and may take
  // over the session; 13 02 uses SHA-384 and may not.
  const hash_case cases[] = {
      {"same hash", {0x13, 0x03}, false},
      {"other hash", {0x13, 0x02}, true},
  };
  for (const hash_case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.reset(SSL_new(ctx_.get()));
    SSL_set_connect_state(s());
    SSL_set_bio(s(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    BUF_MEM_free(hello_buf_);
    // The id is empty because a TLS 1.3 session is offered by its ticket, which is added below.
    offer_session(0x304, {}, clnt_test::suite_tls13_aes128);
    s()->session->ext.tick = static_cast<unsigned char*>(CRYPTO_zalloc(4, __FILE__, __LINE__));
    s()->session->ext.ticklen = 4;
    hello_sent();

    server_hello sh = tls13_hello();
    sh.suite = c.suite;
    // Type 0x0029 with the two-byte index 0: the server picks the first identity offered.
    sh.extensions.insert(sh.extensions.end(), {0x00, 0x29, 0x00, 0x02, 0x00, 0x00});
    // The result is not checked here; the row is judged by hit and then by the suite or the alert.
    process(sh.body());
    // Holds in both rows: the session is accepted before the suite's hash is compared, so hit
    // stays 1 even when the handshake then fails.
    EXPECT_EQ(s()->hit, 1);
    if (c.digest_changed) {
      expect_fatal(SSL_AD_ILLEGAL_PARAMETER, SSL_R_CIPHERSUITE_DIGEST_HAS_CHANGED);
    } else {
      EXPECT_EQ(s()->s3->tmp.new_cipher, ssl3_get_cipher_by_char(c.suite.data()));
    }
    ERR_clear_error();
  }
}

TEST_F(ServerHelloTest, HelloRetryRequestNeedsItsExtensionBlock) {
  hello_sent();
  server_hello sh = hello_retry_request();
  // Set after the helper, which turned the block on. A TLS 1.2 ServerHello may lack the block, but
  // here it has to carry the reason for the retry.
  sh.no_ext = true;
  EXPECT_EQ(process(sh.body()), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
}

// Our key share stands and no cookie is asked for.
TEST_F(ServerHelloTest, HelloRetryRequestThatChangesNothing) {
  hello_sent();
  // Makes sure that the ClientHello carried a key share; otherwise the missing change would not be
  // what the test sees.
  ASSERT_NE(s()->s3->tmp.pkey, nullptr);
  EXPECT_EQ(process(hello_retry_request().body()), MSG_PROCESS_ERROR);
  // The retry is recorded before the answer is found to ask for nothing. Going on would mean
  // sending the same ClientHello again.
  EXPECT_EQ(s()->hello_retry_request, 1);
  expect_fatal(SSL_AD_ILLEGAL_PARAMETER, SSL_R_NO_CHANGE_FOLLOWING_HRR);
}

TEST_F(ServerHelloTest, HelloRetryRequestWithACookie) {
  hello_sent();
  server_hello sh = hello_retry_request();
  sh.extensions.insert(sh.extensions.end(), cookie_ext.begin(), cookie_ext.end());
  // Finished, where a ServerHello gives MSG_PROCESS_CONTINUE_READING: the client has to write
  // next.
  EXPECT_EQ(process(sh.body()), MSG_PROCESS_FINISHED_READING);
  expect_no_failure();
  EXPECT_EQ(s()->hello_retry_request, 1);
  EXPECT_EQ(s()->s3->tmp.new_cipher, ssl3_get_cipher_by_char(clnt_test::suite_tls13_aes128));
  // The cookie goes back in the second ClientHello.
  EXPECT_EQ(bytes(s()->ext.tls13_cookie, s()->ext.tls13_cookie + s()->ext.tls13_cookie_len),
            (bytes{1, 2, 3, 4}));
  // The version is chosen by the final ServerHello.
  EXPECT_FALSE(SSL_IS_TLS13(s()));
  // The second ClientHello follows.
  EXPECT_EQ(tolv_statem_client_write_transition(s()), WRITE_TRAN_CONTINUE);
  // The compatibility ChangeCipherSpec goes out first, so the state is not yet that of the
  // ClientHello.
  EXPECT_EQ(s()->statem.hand_state, HS_CLIENT_WRITE_CHANGE_CIPHER_SPEC);
}

}  // namespace
