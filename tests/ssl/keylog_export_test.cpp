// Key-log lines, the exporter entry points, a session's master key,
// ClientHello inspection and the certificate/key check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ssl/cert_local.h"
#include "ssl/ssl_keylog.h"
#include "ssl/statem/statem_clienthello.h"
#include "support/counting_allocator.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/ssl/keysched_fixture.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using ssl_test::keylog_lines;

// The value that statem.state is expected to hold once a fatal error has stopped the handshake.
constexpr int flow_error = 1;

class KeylogTest : public ssl_test::KeyschedTest {
 protected:
  // The tests below drive this allocator through two counters: allocations_left set to 0 makes the
  // next allocation fail and -1 lifts the limit, while live_blocks counts what has not been freed.
  void prepare() override { ASSERT_TRUE(qz_test::counting_allocator::install()); }
};

TEST_F(KeylogTest, LinesAreLabelAndLowerCaseHex) {
  for (std::size_t i = 0; i < SSL3_RANDOM_SIZE; ++i) {
    s3()->client_random[i] = static_cast<unsigned char>(0xa0 + i);
  }
  unsigned char master[48];
  std::memset(master, 0xAB, sizeof master);
  ASSERT_EQ(ssl_log_secret(s(), "CLIENT_RANDOM", master, sizeof master), 1);
  ASSERT_EQ(keylog_lines.size(), 1u);
  const std::string& line = keylog_lines[0];
  // The label has 13 characters, the 32 random bytes give 64 hex digits and the 48 secret bytes
  // give 96; with the two spaces that is 175 in all.
  EXPECT_EQ(line.size(), 13u + 1 + 64 + 1 + 96);
  std::string secret_hex;
  for (int i = 0; i < 48; ++i) secret_hex += "ab";
  EXPECT_EQ(line, "CLIENT_RANDOM " + hex(s3()->client_random, 32) + " " + secret_hex);

  const unsigned char encrypted[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const unsigned char premaster[2] = {0xfe, 0x01};
  ASSERT_EQ(ssl_log_rsa_client_key_exchange(s(), encrypted, sizeof encrypted, premaster, 2), 1);
  // Only the first 8 of the 10 encrypted bytes identify the exchange in the line, while the
  // premaster secret is written in full.
  EXPECT_EQ(keylog_lines.back(), "RSA 0102030405060708 fe01");
}

TEST_F(KeylogTest, NothingWithoutCallback) {
  SSL_CTX_set_keylog_callback(ctx_.get(), nullptr);
  const int before = qz_test::counting_allocator::live_blocks;
  // With no allocation allowed, a result of 1 shows that the function returns before it builds a
  // line when there is nobody to receive it.
  qz_test::counting_allocator::allocations_left = 0;
  EXPECT_EQ(ssl_log_secret(s(), "EXPORTER_SECRET", s3()->client_random, 32), 1);
  qz_test::counting_allocator::allocations_left = -1;
  EXPECT_EQ(qz_test::counting_allocator::live_blocks, before);
  EXPECT_TRUE(keylog_lines.empty());
}

TEST_F(KeylogTest, FailuresAreFatal) {
  // One byte short of the 8 that an RSA line takes from the encrypted secret, so the call has to
  // fail before reading them.
  const unsigned char seven[7] = {};
  EXPECT_EQ(ssl_log_rsa_client_key_exchange(s(), seven, sizeof seven, seven, 7), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_LOG_RSA_CLIENT_KEY_EXCHANGE,
                                   ERR_R_INTERNAL_ERROR, "ssl/ssl_keylog"}));
  EXPECT_EQ(s_->statem.state, flow_error);

  ERR_clear_error();
  // Here a callback is set, so the line needs a buffer; the refused allocation has to surface as
  // an error instead of a silently missing line.
  qz_test::counting_allocator::allocations_left = 0;
  EXPECT_EQ(ssl_log_secret(s(), "EXPORTER_SECRET", seven, 7), 0);
  qz_test::counting_allocator::allocations_left = -1;
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_NSS_KEYLOG_INT, ERR_R_MALLOC_FAILURE,
                                   "ssl/ssl_keylog"}));
  EXPECT_TRUE(keylog_lines.empty());
}

// Walks through the exporter's refusals in order. A connection without a session and one at
// version 0x300 both give -1, since exporting is not available there. At 0x303 an ordinary label
// succeeds, but "key expansion" gives 0 because the protocol uses that label itself. The early
// exporter gives 0 because this connection is not TLS 1.3.
TEST_F(KeylogTest, ExporterEntryPoints) {
  unsigned char out[16];
  s_->session = nullptr;
  EXPECT_EQ(SSL_export_keying_material(s(), out, 16, "EXPORTER-x", 10, nullptr, 0, 0), -1);
  s_->session = &session_;
  use_suite(0x303, tlsv1_2_method(), "AES128-GCM-SHA256");
  s_->version = 0x300;
  EXPECT_EQ(SSL_export_keying_material(s(), out, 16, "EXPORTER-x", 10, nullptr, 0, 0), -1);
  s_->version = 0x303;
  session_.master_key_length = 48;
  EXPECT_EQ(SSL_export_keying_material(s(), out, 16, "EXPORTER-x", 10, nullptr, 0, 0), 1);
  EXPECT_EQ(SSL_export_keying_material(s(), out, 16, "key expansion", 13, nullptr, 0, 0), 0);
  EXPECT_EQ(SSL_export_keying_material_early(s(), out, 16, "EXPORTER-x", 10, nullptr, 0), 0);
}

// A session holds at most 256 key bytes, and a longer key is refused without disturbing the stored
// one. Reading with a size of 0 only reports the stored length; otherwise the copy is cut to the
// buffer and the number of bytes copied is returned.
TEST_F(KeylogTest, SessionMasterKey) {
  SSL_SESSION sess{};
  unsigned char key[300];
  std::memset(key, 0x5a, sizeof key);
  EXPECT_EQ(SSL_SESSION_set_master_key_bytes(&sess, key, 48), 1);
  EXPECT_EQ(SSL_SESSION_get_master_key(&sess, nullptr, 0), 48u);
  unsigned char out[64] = {};
  EXPECT_EQ(SSL_SESSION_get_master_key(&sess, out, 20), 20u);
  // Byte 20 is still zero, so the short read stopped exactly at the size it was given.
  EXPECT_EQ(out[20], 0);
  EXPECT_EQ(SSL_SESSION_get_master_key(&sess, out, sizeof out), 48u);
  EXPECT_EQ(hex(out, 48), hex(key, 48));
  EXPECT_EQ(SSL_SESSION_set_master_key_bytes(&sess, key, 257), 0);
  EXPECT_EQ(sess.master_key_length, 48u);
  EXPECT_EQ(SSL_SESSION_set_master_key_bytes(&sess, key, 256), 1);
  EXPECT_EQ(SSL_SESSION_get_master_key(&sess, nullptr, 0), 256u);
}

TEST_F(KeylogTest, ClientHelloInspection) {
  const unsigned char* p = nullptr;
  int* present = nullptr;
  // An arbitrary non-zero start value, so that an output written by mistake would be noticed.
  std::size_t n = 7;
  // Outside the callback: nothing, and outputs untouched.
  EXPECT_EQ(SSL_client_hello_isv2(s()), 0);
  EXPECT_EQ(SSL_client_hello_get0_legacy_version(s()), 0u);
  EXPECT_EQ(SSL_client_hello_get0_random(s(), &p), 0u);
  EXPECT_EQ(SSL_client_hello_get0_session_id(s(), &p), 0u);
  EXPECT_EQ(SSL_client_hello_get0_ciphers(s(), &p), 0u);
  EXPECT_EQ(SSL_client_hello_get0_compression_methods(s(), &p), 0u);
  EXPECT_EQ(SSL_client_hello_get0_ext(s(), 0, &p, &n), 0);
  EXPECT_EQ(SSL_client_hello_get1_extensions_present(s(), &present, &n), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(n, 7u);

  CLIENTHELLO_MSG hello{};
  hello.legacy_version = 0x303;
  hello.session_id_len = 3;
  const unsigned char suites[4] = {0x13, 0x01, 0x13, 0x02};
  hello.ciphersuites = PACKET{suites, sizeof suites};
  hello.compressions_len = 1;
  const unsigned char sni[5] = {0, 3, 0, 0, 0};
  RAW_EXTENSION exts[4] = {};
  // Slots in table order; received order supported_groups, server_name,
  // key_share.
  exts[0] = {PACKET{sni, sizeof sni}, 1, 0, 0, 1};
  // The last two values of each slot are the extension type and its position in the received
  // hello. This slot is absent, so its position 0 must not be confused with that of
  // supported_groups below. Sorting the present slots by position gives 10, 0, 51.
  exts[1] = {PACKET{nullptr, 0}, 0, 0, 5, 0};
  exts[2] = {PACKET{nullptr, 0}, 1, 0, 10, 0};
  exts[3] = {PACKET{nullptr, 0}, 1, 0, 51, 2};
  hello.pre_proc_exts = exts;
  hello.pre_proc_exts_len = 4;
  s_->clienthello = &hello;

  EXPECT_EQ(SSL_client_hello_get0_legacy_version(s()), 0x303u);
  EXPECT_EQ(SSL_client_hello_get0_random(s(), &p), 32u);
  EXPECT_EQ(p, hello.random);
  EXPECT_EQ(SSL_client_hello_get0_session_id(s(), nullptr), 3u);
  EXPECT_EQ(SSL_client_hello_get0_ciphers(s(), &p), 4u);
  // The get0 calls hand out pointers into the stored hello rather than copies, so they are good
  // only as long as the hello is.
  EXPECT_EQ(p, suites);
  EXPECT_EQ(SSL_client_hello_get0_compression_methods(s(), nullptr), 1u);
  ASSERT_EQ(SSL_client_hello_get1_extensions_present(s(), &present, &n), 1);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(present[0], 10);
  EXPECT_EQ(present[1], 0);
  EXPECT_EQ(present[2], 51);
  // The array from the get1 call belongs to the caller, who has to free it with the library's own
  // function.
  CRYPTO_free(present, __FILE__, __LINE__);
  EXPECT_EQ(SSL_client_hello_get0_ext(s(), 0, &p, &n), 1);
  EXPECT_EQ(p, sni);
  EXPECT_EQ(n, sizeof sni);
  EXPECT_EQ(SSL_client_hello_get0_ext(s(), 5, &p, &n), 0);  // not present

  // An order outside the count is refused, with nothing handed out.
  exts[3].received_order = 3;
  // Three extensions are present, so only positions 0 to 2 fit the array. The unchanged block
  // count shows that the refused call leaves no array behind.
  const int before = qz_test::counting_allocator::live_blocks;
  present = nullptr;
  EXPECT_EQ(SSL_client_hello_get1_extensions_present(s(), &present, &n), 0);
  EXPECT_EQ(present, nullptr);
  EXPECT_EQ(qz_test::counting_allocator::live_blocks, before);
  // The hello is a local of this test, so the connection must not keep pointing at it once the
  // test returns.
  s_->clienthello = nullptr;
}

// The check is taken through its stages: no connection, no certificate, a certificate without a
// key, and finally a matching pair. Each stage adds just the piece whose absence the previous one
// reported, so the order of the steps matters.
TEST_F(KeylogTest, CertificateAndKeyCheck) {
  const qz_test::raised_error none{ERR_LIB_SSL, SSL_F_SSL_CHECK_PRIVATE_KEY,
                                   SSL_R_NO_CERTIFICATE_ASSIGNED, "ssl/ssl_peer"};
  EXPECT_EQ(SSL_check_private_key(nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CHECK_PRIVATE_KEY,
                                   ERR_R_PASSED_NULL_PARAMETER, "ssl/ssl_peer"}));
  EXPECT_EQ(SSL_check_private_key(s()), 0);
  EXPECT_EQ(qz_test::last_raised_error(), none);
  // A null context is reported as a missing certificate, unlike a null connection, which is
  // reported as a null parameter.
  EXPECT_EQ(SSL_CTX_check_private_key(nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_NO_CERTIFICATE_ASSIGNED);

  const bytes der = x509_test::fixture("ecdsa", "leaf");
  const bytes key_der = x509_test::fixture("ecdsa", "leaf-key");
  ASSERT_FALSE(der.empty());
  // The d2i functions move the pointer past what they have parsed, so they get a separate
  // variable, which is set again before the key is read.
  const unsigned char* p = der.data();
  CERT_PKEY* slot = s_->cert->key;
  slot->x509 = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(slot->x509, nullptr);
  EXPECT_EQ(SSL_check_private_key(s()), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_NO_PRIVATE_KEY_ASSIGNED);
  p = key_der.data();
  slot->privatekey = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key_der.size()));
  ASSERT_NE(slot->privatekey, nullptr);
  EXPECT_EQ(SSL_check_private_key(s()), 1);

  // Peer queries without a session or certificate.
  EXPECT_EQ(SSL_get_peer_certificate(nullptr), nullptr);
  // The connection has its own certificate by now, but these queries concern the peer's, so they
  // still return null.
  EXPECT_EQ(SSL_get_peer_certificate(s()), nullptr);
  EXPECT_EQ(SSL_get_peer_cert_chain(s()), nullptr);
}

}  // namespace
