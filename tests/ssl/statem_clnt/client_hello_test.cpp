// The ClientHello bytes: version, random, legacy session id, suite list
// with its signalling values, compression and extension block.
#include <cstring>

#include "ssl/session_local.h"
#include "tests/ssl/statem_clnt/clnt_fixture.h"

namespace {

using clnt_test::bytes;
using clnt_test::ClientTest;

// The vectors hold contents without their length prefixes, except extensions, which keeps its
// two-byte total length because extension_types reads it.
struct hello_fields {
  unsigned int version = 0;
  bytes random, session_id, suites, compression, extensions;
};

// build writes a hello and copies it to out_, and fields parses that copy, so fields describes the
// last hello that was built successfully.
class ClientHelloTest : public ClientTest {
 protected:
  void TearDown() override {
    BUF_MEM_free(buf_);
    ClientTest::TearDown();
  }

  void max_version(long v) {
    ASSERT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_MAX_PROTO_VERSION, v, nullptr), 1);
  }

  // Builds the message; false when the builder failed.
  bool build() {
    // Frees the buffer of the previous build, so a test can build several hellos. The last one is
    // left to TearDown.
    BUF_MEM_free(buf_);
    buf_ = BUF_MEM_new();
    WPACKET pkt;
    if (!WPACKET_init(&pkt, buf_)) return false;
    const int ok = tls_construct_client_hello(s(), &pkt);
    std::size_t len = 0;
    // The length is read while the packet is still open, and it sets how much of the buffer is
    // copied to out_.
    const bool done = ok && WPACKET_get_total_written(&pkt, &len) && WPACKET_finish(&pkt);
    if (!done) {
      // A packet that was not finished still holds its own bookkeeping, which has to be released
      // before the buffer is replaced.
      WPACKET_cleanup(&pkt);
      return false;
    }
    out_.assign(buf_->data, buf_->data + len);
    return true;
  }

  // Reads in wire order, each call moving pkt past one field. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  hello_fields fields() {
    hello_fields f;
    PACKET pkt, sub;
    PACKET_buf_init(&pkt, out_.data(), out_.size());
    auto take = [](PACKET* p) {
      return bytes(PACKET_data(p), PACKET_data(p) + PACKET_remaining(p));
    };
    EXPECT_TRUE(PACKET_get_net_2(&pkt, &f.version));
    EXPECT_TRUE(PACKET_get_sub_packet(&pkt, &sub, 32));
    f.random = take(&sub);
    EXPECT_TRUE(PACKET_get_length_prefixed_1(&pkt, &sub));
    f.session_id = take(&sub);
    EXPECT_TRUE(PACKET_get_length_prefixed_2(&pkt, &sub));
    f.suites = take(&sub);
    EXPECT_TRUE(PACKET_get_length_prefixed_1(&pkt, &sub));
    f.compression = take(&sub);
    // Whatever follows the compression methods is taken as the extension block, total length
    // included.
    f.extensions = take(&pkt);
    return f;
  }

  // The types of a well-formed extension block, in order.
  static std::vector<unsigned int> extension_types(const bytes& block) {
    std::vector<unsigned int> types;
    PACKET pkt, all, body;
    PACKET_buf_init(&pkt, block.data(), block.size());
    EXPECT_TRUE(PACKET_get_length_prefixed_2(&pkt, &all));
    EXPECT_EQ(PACKET_remaining(&pkt), 0u);
    unsigned int type = 0;
    // Each entry is a two-byte type and a body with a two-byte length. The block 00 04 00 17 00 00
    // has a total of 4 and yields type 23 with an empty body.
    while (PACKET_get_net_2(&all, &type) && PACKET_get_length_prefixed_2(&all, &body)) {
      types.push_back(type);
    }
    EXPECT_EQ(PACKET_remaining(&all), 0u);
    return types;
  }

  // n must not exceed the size of b, or the range would start before its first byte.
  static bytes tail(const bytes& b, std::size_t n) { return bytes(b.end() - n, b.end()); }

  BUF_MEM* buf_ = nullptr;
  bytes out_;
};

TEST_F(ClientHelloTest, Tls12Offer) {
  // The cap at TLS 1.2 is what leaves the session id empty below. LegacySessionIdOfTls13 builds
  // without it and gets 32 bytes.
  max_version(0x303);
  ASSERT_TRUE(build());
  const hello_fields f = fields();
  EXPECT_EQ(f.version, 0x303u);
  EXPECT_EQ(bytes(f.random), bytes(s()->s3->client_random, s()->s3->client_random + 32));
  EXPECT_TRUE(f.session_id.empty());
  // Each suite takes two bytes, so an odd size would mean a broken list.
  EXPECT_EQ(f.suites.size() % 2, 0u);
  EXPECT_EQ(tail(f.suites, 2), (bytes{0x00, 0xFF}));
  EXPECT_EQ(f.compression, (bytes{0}));
  // The TLS 1.2 extensions of the defaults, in table order; none of TLS 1.3
  // (supported_versions, key_share, psk_key_exchange_modes).
  EXPECT_EQ(extension_types(f.extensions), (std::vector<unsigned int>{11, 10, 35, 22, 23, 13}));
  // A new handshake gets a new session.
  ASSERT_NE(s()->session, nullptr);
}

TEST_F(ClientHelloTest, LegacySessionIdOfTls13) {
  ASSERT_TRUE(build());
  hello_fields first = fields();
  EXPECT_EQ(first.version, 0x303u);  // the legacy version stays at 1.2
  ASSERT_EQ(first.session_id.size(), 32u);
  EXPECT_EQ(first.session_id, bytes(s()->tmp_session_id, s()->tmp_session_id + 32));

  // The second hello after a HelloRetryRequest repeats random and id.
  s()->hello_retry_request = 1;
  ASSERT_TRUE(build());
  const hello_fields again = fields();
  EXPECT_EQ(again.random, first.random);
  EXPECT_EQ(again.session_id, first.session_id);

  // Without compatibility mode, on the connection made ready for another
  // handshake: no id, and a fresh random.
  ASSERT_EQ(SSL_clear(s()), 1);
  // The option is cleared before the build, since the builder decides there whether to send an id.
  SSL_clear_options(s(), SSL_OP_ENABLE_MIDDLEBOX_COMPAT);
  ASSERT_TRUE(build());
  const hello_fields plain = fields();
  EXPECT_TRUE(plain.session_id.empty());
  EXPECT_NE(plain.random, first.random);
}

TEST_F(ClientHelloTest, ResumedTls12SessionSendsItsId) {
  SSL_SESSION* sess = SSL_SESSION_new();
  ASSERT_NE(sess, nullptr);
  sess->ssl_version = 0x303;
  sess->session_id_length = 5;
  std::memcpy(sess->session_id, "\x01\x02\x03\x04\x05", 5);
  sess->cipher = ssl3_get_cipher_by_char(clnt_test::suite_ecdhe_rsa);
  ASSERT_EQ(SSL_set_session(s(), sess), 1);
  // Drops only the test's reference. The connection holds its own since SSL_set_session, so sess
  // can still be compared below.
  SSL_SESSION_free(sess);
  ASSERT_TRUE(build());
  EXPECT_EQ(s()->session, sess);
  EXPECT_EQ(fields().session_id, (bytes{1, 2, 3, 4, 5}));
  // Kept to compare with a TLS 1.3 server's echo.
  EXPECT_EQ(s()->tmp_session_id_len, 5u);
}

TEST_F(ClientHelloTest, SignallingValuesEndTheSuiteList) {
  max_version(0x303);
  struct scsv_case {
    const char* what;
    int renegotiate;
    unsigned long mode;
    bytes end;
  };
  // The end column is the expected tail of the list. When renegotiating, 00 FF is absent, so the
  // tail of the last case reaches back to the suite itself, C0 2F.
  const scsv_case cases[] = {
      {"first handshake", 0, 0, {0x00, 0xFF}},
      {"fallback", 0, SSL_MODE_SEND_FALLBACK_SCSV, {0x00, 0xFF, 0x56, 0x00}},
      {"renegotiation, fallback", 1, SSL_MODE_SEND_FALLBACK_SCSV, {0xC0, 0x2F, 0x56, 0x00}},
  };
  // A single suite makes the exact size of the list predictable.
  ASSERT_EQ(SSL_set_cipher_list(s(), "ECDHE-RSA-AES128-GCM-SHA256"), 1);
  for (const scsv_case& c : cases) {
    SCOPED_TRACE(c.what);
    s()->renegotiate = c.renegotiate;
    s()->mode = c.mode;
    ASSERT_TRUE(build());
    EXPECT_EQ(tail(fields().suites, c.end.size()), c.end);
    // Adds the two bytes of the suite where the tail does not contain it: 2 + 2 = 4 for the first
    // handshake, 4 + 2 = 6 with fallback, and 4 + 0 = 4 when renegotiating.
    EXPECT_EQ(fields().suites.size(), c.end.size() + (c.renegotiate ? 0 : 2));
  }
}

TEST_F(ClientHelloTest, NoSuiteForTheHighestVersion) {
  // TLS 1.3 enabled, but only a TLS 1.2 suite.
  ASSERT_EQ(SSL_set_ciphersuites(s(), ""), 1);
  ASSERT_EQ(SSL_set_cipher_list(s(), "ECDHE-RSA-AES128-GCM-SHA256"), 1);
  EXPECT_FALSE(build());
  expect_fatal(SSL_AD_INTERNAL_ERROR, SSL_R_NO_CIPHERS_AVAILABLE);
  const char* data = nullptr;
  int flags = 0;
  // Peeking leaves the error in the queue. The text belongs to the queue entry, so it is not freed
  // here.
  ERR_peek_error_line_data(nullptr, nullptr, &data, &flags);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "No ciphers enabled for max supported SSL/TLS version");
}

TEST_F(ClientHelloTest, NoVersionLeftForTheSuiteList) {
  SSL_set_options(s(), SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2 | SSL_OP_NO_TLSv1_3);
  // Calls the suite writer directly with a packet of its own, so the failure comes from that
  // function and not from another step of the hello. TearDown frees the buffer.
  buf_ = BUF_MEM_new();
  WPACKET pkt;
  ASSERT_TRUE(WPACKET_init(&pkt, buf_));
  EXPECT_EQ(ssl_cipher_list_to_bytes(s(), s()->cipher_list, &pkt), 0);
  // The packet is never finished after the failure, so it is cleaned up by hand.
  WPACKET_cleanup(&pkt);
  expect_fatal(SSL_AD_INTERNAL_ERROR, SSL_R_NO_PROTOCOLS_AVAILABLE);
}

}  // namespace
