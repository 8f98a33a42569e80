// The server's first-flight messages, byte for byte, and the failures of
// ServerKeyExchange.
#include <cstring>
#include <functional>
#include <iterator>

#include "ssl/s3_local.h"
#include "ssl/t1_enc_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "support/hello_retry_random.h"
#include "tests/ssl/srvr_msg_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace srvr_test {
namespace {

// Builds the server's first-flight messages on a prepared connection and compares each body with
// bytes worked out by hand. Fields with a fixed value are filled with a distinct pattern, so a
// wrong source shows in the comparison; fresh keys are read back from the connection after the
// build. ServerHelloTest also seeds the transcript, because building a ServerHello decides what
// becomes of the recorded messages. The ServerKeyExchange tests select a suite, set what its key
// exchange needs and build, and the last table leaves one need out per row.
const bytes hello_retry_random(std::begin(qz_test::kHelloRetryRandom),
                               std::end(qz_test::kHelloRetryRandom));

bytes sha256(const bytes& in) {
  bytes out(32);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(in.data(), in.size(), out.data(), &len, EVP_sha256(), nullptr), 1);
  return out;
}

class ServerHelloTest : public ServerMsgTest {
 protected:
  void SetUp() override {
    ServerMsgTest::SetUp();
    use_suite("TLS_PSK_WITH_AES_128_GCM_SHA256");
    // The server random is all 0x11 and the session id all 0x22, so the expected bodies show where
    // each field came from.
    std::memset(s_->s3->server_random, 0x11, sizeof(s_->s3->server_random));
    std::memset(s_->session->session_id, 0x22, 32);
    s_->session->session_id_length = 32;
    // The transcript must be started before the ClientHello can be added; the retry and buffer
    // tests depend on that recorded message.
    ASSERT_EQ(ssl3_init_finished_mac(s_.get()), 1);
    ASSERT_EQ(ssl3_finish_mac(s_.get(), client_hello.data(), client_hello.size()), 1);
  }

  // A minimal handshake message: type 1, the three-byte length 2, then two arbitrary body bytes.
  const bytes client_hello = {0x01, 0x00, 0x00, 0x02, 0xAB, 0xCD};
};

// A session that cannot be resumed by id is announced without one. The
// secure-renegotiation answer is the only extension owed.
TEST_F(ServerHelloTest, Tls12SessionIdFollowsTheCacheAndResumability) {
  struct row {
    long cache_mode;
    int hit;
    int not_resumable;
    std::size_t id_len;
  };
  // A fresh session's id is sent when the server cache is on and left out when it is off. A
  // resumed session keeps its id even with the cache off, and a session marked not resumable loses
  // it despite the cache.
  for (const row& r : {row{SSL_SESS_CACHE_SERVER, 0, 0, 32}, row{SSL_SESS_CACHE_OFF, 0, 0, 0},
                       row{SSL_SESS_CACHE_OFF, 1, 0, 32}, row{SSL_SESS_CACHE_SERVER, 0, 1, 0}}) {
    // One number identifies the row: cache mode times 100, the hit flag in the tens, not_resumable
    // in the units.
    SCOPED_TRACE(r.cache_mode * 100 + r.hit * 10 + r.not_resumable);
    s_->session_ctx->session_cache_mode = static_cast<std::uint32_t>(r.cache_mode);
    s_->hit = r.hit;
    s_->session->not_resumable = r.not_resumable;
    // The rows share one connection, so the length is restored each time; otherwise a row could
    // inherit a length changed by the build before it.
    s_->session->session_id_length = 32;
    s_->s3->send_connection_binding = 1;
    const bytes body = build(tls_construct_server_hello);
    ASSERT_EQ(built_, 1);
    // After the id come suite 0x00A8, null compression and a five-byte extension block: type
    // 0xFF01, length 1, and a zero for the empty renegotiation data. The body is 77 bytes with an
    // id and 45 without.
    EXPECT_EQ(body, cat({{0x03, 0x03},
                         bytes(32, 0x11),
                         {static_cast<unsigned char>(r.id_len)},
                         bytes(r.id_len, 0x22),
                         {0x00, 0xA8, 0x00},
                         {0x00, 0x05, 0xFF, 0x01, 0x00, 0x01, 0x00}}));
  }
}

// Without a client certificate to come, the raw messages are not kept.
TEST_F(ServerHelloTest, HandshakeBufferEndsUnlessAClientCertificateMayFollow) {
  // The keeping case has to run first: the second build drops the buffer, and both work on the
  // same connection.
  s_->verify_mode = SSL_VERIFY_PEER;
  build(tls_construct_server_hello);
  ASSERT_EQ(built_, 1);
  EXPECT_NE(s_->s3->handshake_buffer, nullptr);
  s_->verify_mode = SSL_VERIFY_NONE;
  build(tls_construct_server_hello);
  ASSERT_EQ(built_, 1);
  EXPECT_EQ(s_->s3->handshake_buffer, nullptr);
}

TEST_F(ServerHelloTest, HelloRetryRequestRestartsTheTranscriptWithoutSession) {
  use_tls13();
  use_suite("TLS_AES_128_GCM_SHA256");
  s_->hello_retry_request = 1;
  // The hit flag is set, and SetUp supplied a session, so that the checks below prove the builder
  // cleared both.
  s_->hit = 1;
  // The echoed id must come from here: 0x33 differs from the 0x22 in the session.
  std::memset(s_->tmp_session_id, 0x33, 32);
  s_->tmp_session_id_len = 32;
  s_->s3->group_id = 0x001D;
  const bytes body = build(tls_construct_server_hello);
  // The 12 extension bytes are two entries of six: supported_versions with 0x0304, and key_share
  // holding only group 0x001D, with no key.
  ASSERT_EQ(built_, 1);
  // The version and the group the second ClientHello is to share a key for.
  EXPECT_EQ(body, cat({{0x03, 0x03},
                       hello_retry_random,
                       {0x20},
                       bytes(32, 0x33),
                       {0x13, 0x01, 0x00},
                       {0x00, 0x0C, 0x00, 0x2B, 0x00, 0x02, 0x03, 0x04},
                       {0x00, 0x33, 0x00, 0x02, 0x00, 0x1D}}));
  EXPECT_EQ(s_->session, nullptr);
  EXPECT_EQ(s_->hit, 0);
  // There is room here for a digest of up to 64 bytes; the vector is cut to the real length before
  // the comparison.
  bytes hash(64);
  std::size_t hash_len = 0;
  // The restarted transcript is still held as raw messages, so it is fed into a digest before the
  // hash can be read.
  ASSERT_EQ(ssl3_digest_cached_records(s_.get(), 0), 1);
  ASSERT_EQ(ssl_handshake_hash(s_.get(), hash.data(), hash.size(), &hash_len), 1);
  hash.resize(hash_len);
  // A retry replaces the first ClientHello by a synthetic message: type 254, the three-byte length
  // 32, then the SHA-256 of that ClientHello. The retry's own bytes are absent from the expected
  // hash, since the test only builds the body.
  EXPECT_EQ(hash, sha256(cat({{254, 0, 0, 32}, sha256(client_hello)})));
}

TEST_F(ServerHelloTest, Tls13ServerHelloEchoesTheClientsSessionId) {
  use_tls13();
  use_suite("TLS_CHACHA20_POLY1305_SHA256");
  // The session still carries a 32-byte id, so the single zero expected in the body proves that
  // the client's length is the one used.
  s_->tmp_session_id_len = 0;
  s_->s3->group_id = 0x001D;
  // A generated key plays the client's share, which the server needs before it can answer with its
  // own.
  s_->s3->peer_tmp = ssl_generate_pkey_group(s_.get(), 0x001D);
  ASSERT_NE(s_->s3->peer_tmp, nullptr);
  const bytes body = build(tls_construct_server_hello);
  ASSERT_EQ(built_, 1);
  // The server's share replaces the temporary key.
  ASSERT_NE(s_->s3->tmp.pkey, nullptr);
  unsigned char* point = nullptr;
  // The encoded point is allocated for the caller, hence the copy and the CRYPTO_free that follow.
  const std::size_t point_len = EVP_PKEY_get1_tls_encodedpoint(s_->s3->tmp.pkey, &point);
  ASSERT_EQ(point_len, 32u);
  const bytes share(point, point + point_len);
  CRYPTO_free(point, __FILE__, __LINE__);
  // The extension block is 0x2E = 46 bytes: six for the version and 40 for the key share, whose 36
  // bytes of data are group, length 32 and the point.
  EXPECT_EQ(body, cat({{0x03, 0x03},
                       bytes(32, 0x11),
                       {0x00},
                       {0x13, 0x03, 0x00},
                       {0x00, 0x2E, 0x00, 0x2B, 0x00, 0x02, 0x03, 0x04},
                       {0x00, 0x33, 0x00, 0x24, 0x00, 0x1D, 0x00, 0x20},
                       share}));
}

TEST_F(ServerMsgTest, SmallMessages) {
  use_suite("TLS_PSK_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl3_init_finished_mac(s_.get()), 1);
  const unsigned char client_hello[] = {1, 0, 0, 0};
  // A ClientHello with an empty body is enough to make the handshake buffer exist for the
  // ServerHelloDone checks.
  ASSERT_EQ(ssl3_finish_mac(s_.get(), client_hello, sizeof(client_hello)), 1);

  s_->ext.status_type = 1;
  unsigned char resp[] = {'a', 'b', 'c'};
  s_->ext.ocsp.resp = resp;
  s_->ext.ocsp.resp_len = sizeof(resp);
  // Status type 1, a three-byte length, then the response unchanged.
  EXPECT_EQ(build(tls_construct_cert_status), (bytes{1, 0, 0, 3, 'a', 'b', 'c'}));
  // The response is a local array, and the connection outlives it, so the pointer is taken out
  // again.
  s_->ext.ocsp.resp = nullptr;
  s_->ext.ocsp.resp_len = 0;

  // ServerHelloDone ends the raw messages only when no client certificate
  // was asked for.
  s_->s3->tmp.cert_request = 1;
  EXPECT_EQ(build(tls_construct_server_done), bytes{});
  EXPECT_NE(s_->s3->handshake_buffer, nullptr);
  s_->s3->tmp.cert_request = 0;
  EXPECT_EQ(build(tls_construct_server_done), bytes{});
  EXPECT_EQ(built_, 1);
  EXPECT_EQ(s_->s3->handshake_buffer, nullptr);

  // An empty block is still written; accepted early data is announced here.
  use_tls13();
  EXPECT_EQ(build(tls_construct_encrypted_extensions), (bytes{0, 0}));
  s_->ext.early_data = SSL_EARLY_DATA_ACCEPTED;
  // The block length 4 covers just the type 0x002A and a zero data length.
  EXPECT_EQ(build(tls_construct_encrypted_extensions), (bytes{0, 4, 0, 0x2A, 0, 0}));
}

TEST_F(ServerMsgTest, Tls13CertificateRequestInTheHandshake) {
  use_tls13();
  ASSERT_EQ(SSL_ctrl(s_.get(), SSL_CTRL_SET_CLIENT_SIGALGS_LIST, 0,
                     const_cast<char*>("ECDSA+SHA256:RSA-PSS+SHA256")),
            1);
  // An empty context, then the signature algorithms asked for.
  EXPECT_EQ(build(tls_construct_certificate_request),
            (bytes{0, 0, 0x0A, 0, 0x0D, 0, 6, 0, 4, 0x04, 0x03, 0x08, 0x04}));
  EXPECT_EQ(s_->certreqs_sent, 1);
  EXPECT_EQ(s_->s3->tmp.cert_request, 1);
}

// ServerKeyExchange.

// The groups of the client's supported_groups extension.
void offer_groups(SSL* s, std::initializer_list<std::uint16_t> groups) {
  const std::size_t n = groups.size();
  // The connection keeps this list, so it comes from the library's allocator, the counterpart of
  // the CRYPTO_free used on the previous one.
  auto* list = static_cast<std::uint16_t*>(CRYPTO_malloc(n * 2, __FILE__, __LINE__));
  std::copy(groups.begin(), groups.end(), list);
  CRYPTO_free(s->ext.peer_supportedgroups, __FILE__, __LINE__);
  s->ext.peer_supportedgroups = list;
  // The length counts groups, not bytes: {0x001d} gives 1.
  s->ext.peer_supportedgroups_len = n;
}

using KeyExchangeTest = ServerMsgTest;

TEST_F(KeyExchangeTest, PskHintOnly) {
  use_suite("TLS_PSK_WITH_AES_128_GCM_SHA256");
  // Without a hint the message is still written, as a zero length.
  EXPECT_EQ(build(tls_construct_server_key_exchange), (bytes{0, 0}));
  ASSERT_EQ(SSL_use_psk_identity_hint(s_.get(), "hint"), 1);
  EXPECT_EQ(build(tls_construct_server_key_exchange), (bytes{0, 4, 'h', 'i', 'n', 't'}));
  expect_no_error();
}

TEST_F(KeyExchangeTest, EcdhePskWritesTheNamedGroupAndPoint) {
  use_suite("TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256");
  offer_groups(s_.get(), {0x001d});
  const bytes body = build(tls_construct_server_key_exchange);
  ASSERT_EQ(built_, 1);
  // Two bytes of empty PSK hint, four of curve type, group and point length, then the 32-byte
  // point.
  ASSERT_EQ(body.size(), 2u + 4u + 32u);
  EXPECT_EQ(bytes(body.begin(), body.begin() + 6), (bytes{0, 0, 3, 0, 0x1d, 32}));
  ASSERT_NE(s_->s3->tmp.pkey, nullptr);
  unsigned char* point = nullptr;
  const std::size_t len = EVP_PKEY_get1_tls_encodedpoint(s_->s3->tmp.pkey, &point);
  EXPECT_EQ(bytes(point, point + len), bytes(body.begin() + 6, body.end()));
  CRYPTO_free(point, __FILE__, __LINE__);
}

// The public value is padded to the length of p, whatever its own length.
TEST_F(KeyExchangeTest, DhePskWritesPGAndPaddedPublicValue) {
  use_suite("TLS_DHE_PSK_WITH_AES_128_GCM_SHA256");
  // Lets the server pick the DH parameters itself; the first row of Failures leaves this out and
  // gets the missing-key error.
  s_->cert->dh_tmp_auto = 1;
  const bytes body = build(tls_construct_server_key_exchange);
  ASSERT_EQ(built_, 1);
  ASSERT_NE(s_->s3->tmp.pkey, nullptr);
  const BIGNUM* p = nullptr;
  const BIGNUM* g = nullptr;
  const BIGNUM* pub = nullptr;
  DH* dh = EVP_PKEY_get0_DH(s_->s3->tmp.pkey);
  DH_get0_pqg(dh, &p, nullptr, &g);
  DH_get0_key(dh, &pub, nullptr);
  // Bits are rounded up to whole bytes: 2048 gives 256, and so would 2041.
  const std::size_t plen = static_cast<std::size_t>(BN_num_bits(p) + 7) / 8;
  auto padded = [](const BIGNUM* bn, std::size_t len) {
    bytes out(len);
    EXPECT_EQ(BN_bn2binpad(bn, out.data(), static_cast<int>(len)), static_cast<int>(len));
    return out;
  };
  // The leading zero length is the empty PSK hint. The generator is expected to fit in one byte,
  // while the public value always takes plen bytes.
  EXPECT_EQ(body, cat({u16(0), u16(plen), padded(p, plen), u16(1), padded(g, 1), u16(plen),
                       padded(pub, plen)}));
}

TEST_F(KeyExchangeTest, SrpWritesNGSaltWithOneByteLengthAndB) {
  use_suite("TLS_SRP_SHA_WITH_AES_128_CBC_SHA");
  auto word = [](BN_ULONG w) {
    BIGNUM* b = BN_new();
    BN_set_word(b, w);
    return b;
  };
  // Small numbers suffice because they are only serialized. N is 00 02 01 00 and g is 00 01 02;
  // the salt has a one-byte length, 02 AB CD, and B is 00 01 05.
  s_->srp_ctx.N = word(0x0100);
  s_->srp_ctx.g = word(2);
  s_->srp_ctx.s = word(0xABCD);
  s_->srp_ctx.B = word(5);
  EXPECT_EQ(build(tls_construct_server_key_exchange),
            (bytes{0, 2, 1, 0, 0, 1, 2, 2, 0xAB, 0xCD, 0, 1, 5}));
  expect_no_error();
}

// The signature covers both randoms and the parameters, with the scheme's
// padding.
TEST_F(KeyExchangeTest, EcdheRsaIsSignedWithTheChosenScheme) {
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  BN_set_word(e, 65537);
  // One key serves both schemes; its 1024 bits make each signature 128 bytes.
  ASSERT_EQ(RSA_generate_key_ex(rsa, 1024, e, nullptr), 1);
  BN_free(e);
  // Both schemes hash with SHA-256, so the verification below differs only in the padding.
  for (const std::uint16_t scheme : {std::uint16_t{0x0804}, std::uint16_t{0x0401}}) {
    SCOPED_TRACE(scheme);
    fresh_connection();
    use_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
    offer_groups(s_.get(), {0x001d});
    EVP_PKEY* pkey = EVP_PKEY_new();
    ASSERT_EQ(EVP_PKEY_set1_RSA(pkey, rsa), 1);
    // The certificate slot takes over this reference, so the test does not free pkey; it must be
    // used before the next fresh_connection releases the connection.
    s_->cert->pkeys[SSL_PKEY_RSA].privatekey = pkey;
    s_->s3->tmp.cert = &s_->cert->pkeys[SSL_PKEY_RSA];
    s_->s3->tmp.sigalg = tls1_lookup_sigalg(scheme);
    ASSERT_NE(s_->s3->tmp.sigalg, nullptr);
    // Different fill bytes make the verification fail if the two randoms are signed in the wrong
    // order.
    std::memset(s_->s3->client_random, 0xC1, 32);
    std::memset(s_->s3->server_random, 0x5E, 32);

    const bytes body = build(tls_construct_server_key_exchange);
    ASSERT_EQ(built_, 1);
    const std::size_t params_len = 4 + 32;
    // 36 bytes of parameters, two each for scheme and signature length, and the signature: 168 in
    // all.
    ASSERT_EQ(body.size(), params_len + 4 + 128);
    EXPECT_EQ(bytes(body.begin() + params_len, body.begin() + params_len + 4),
              cat({u16(scheme), u16(128)}));
    const bytes tbs =
        cat({bytes(32, 0xC1), bytes(32, 0x5E), bytes(body.begin(), body.begin() + params_len)});
    EVP_MD_CTX* md_ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    ASSERT_EQ(EVP_DigestVerifyInit(md_ctx, &pctx, EVP_sha256(), nullptr, pkey), 1);
    // PSS has to be selected on the verifying context, whereas 0x0401 verifies with the default
    // RSA padding.
    if (scheme == 0x0804) {
      ASSERT_GT(EVP_PKEY_CTX_set_rsa_padding(pctx, 6), 0);
      ASSERT_GT(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, -1), 0);
    }
    EXPECT_EQ(EVP_DigestVerify(md_ctx, body.data() + params_len + 4, 128, tbs.data(), tbs.size()),
              1);
    EVP_MD_CTX_free(md_ctx);
  }
  RSA_free(rsa);
}

TEST_F(KeyExchangeTest, Failures) {
  struct row {
    const char* suite;
    std::function<void(SSL*)> setup;
    int alert;
    int reason;
  };
  // Each row lists a suite, a setup that leaves one requirement unmet, and the alert and reason
  // expected. The plain RSA suite fails with no special setup, because it has no ServerKeyExchange
  // to build.
  const std::vector<row> rows = {
      {"TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", [](SSL*) {}, SSL_AD_INTERNAL_ERROR,
       SSL_R_MISSING_TMP_DH_KEY},
      {"TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", [](SSL* s) { offer_groups(s, {0x7777}); },
       SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNSUPPORTED_ELLIPTIC_CURVE},
      {"TLS_SRP_SHA_WITH_AES_128_CBC_SHA", [](SSL*) {}, SSL_AD_INTERNAL_ERROR,
       SSL_R_MISSING_SRP_PARAM},
      {"TLS_RSA_WITH_AES_128_GCM_SHA256", [](SSL*) {}, SSL_AD_INTERNAL_ERROR,
       SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE},
      // A signed kind needs the signature algorithm chosen earlier.
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", [](SSL* s) { offer_groups(s, {0x001d}); },
       SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR},
      {"TLS_PSK_WITH_AES_128_GCM_SHA256",
       [](SSL* s) {
         // Longer than the interface lets one set.
         CRYPTO_free(s->cert->psk_identity_hint, __FILE__, __LINE__);
         // The certificate state owns the hint, so the old one is freed and the new one copied
         // with the library's allocator.
         s->cert->psk_identity_hint =
             CRYPTO_strdup(std::string(129, 'h').c_str(), __FILE__, __LINE__);
       },
       SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.suite);
    // A fatal failure leaves its error state and queued reason behind, so no row may reuse the
    // connection of the one before.
    fresh_connection();
    use_suite(r.suite);
    r.setup(s_.get());
    build(tls_construct_server_key_exchange);
    EXPECT_EQ(built_, 0);
    expect_fatal(r.alert, r.reason);
  }
}

}  // namespace
}  // namespace srvr_test
