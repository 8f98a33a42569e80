// TLS_AES_256_GCM_SHA384, the one TLS 1.3 suite of SHA-384, against GnuTLS
// with certtool's certificates in both roles: each side allows only that
// suite, verifies the other's chain and host name, and resumes the session
// (binder and resumption secret of SHA-384). Through the interface, over the
// stand-in's socket library.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "support/verified_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

using x509_test::kLeafHost;
constexpr char kSuite[] = "TLS_AES_256_GCM_SHA384";
constexpr char kPriority[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-256-GCM";

class Tls13GnutlsAes256 : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  }

  // A TLS 1.3 context of the suite alone: a server presents the ECDSA
  // leaf, a client verifies against its CA.
  static SSL_CTX* suite_context(bool server) {
    SSL_CTX* ctx = certificate_context(server, kTls13, nullptr, server ? "ecdsa-leaf" : nullptr,
                                       server ? nullptr : "ecdsa", SSL_VERIFY_PEER);
    EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx, kSuite), 1);
    return ctx;
  }
};

TEST_F(Tls13GnutlsAes256, OurClientResumesWithGnutlsServ) {
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_server(server, port, kPriority,
                           {"--x509certfile", fixture_pem("ecdsa-leaf"), "--x509keyfile",
                            fixture_pem("ecdsa-leaf-key")}))
      << server.output();
  SSL_CTX* ctx = suite_context(false);
  SSL_SESSION* session = nullptr;
  for (const bool resuming : {false, true}) {
    SCOPED_TRACE(resuming ? "resumed" : "full");
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, kLeafHost), 1);
    if (resuming) ASSERT_EQ(SSL_set_session(s, session), 1);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), kSuite);
    EXPECT_EQ(SSL_get_verify_result(s), 0);
    EXPECT_EQ(SSL_session_reused(s), resuming ? 1 : 0);
    echo_line(s, "hello from quorza\n");
    if (!resuming) {
      session = SSL_get1_session(s);
      ASSERT_EQ(SSL_SESSION_has_ticket(session), 1);
    }
    SSL_shutdown(s);
    SSL_free(s);
    BIO_closesocket(fd);
  }
  SSL_SESSION_free(session);
  SSL_CTX_free(ctx);
}

TEST_F(Tls13GnutlsAes256, GnutlsCliResumesWithOurServer) {
  int port = 0;
  const int listener = listen_loopback(&port);
  ASSERT_GE(listener, 0);
  PeerProcess client;
  start_client(client, port, kTls13, kPriority,
               {"--x509cafile", fixture_pem("ecdsa-ca"), "--verify-hostname", kLeafHost, "--resume",
                "--waitresumption"});
  if (!peer_running()) return;
  SSL_CTX* ctx = suite_context(true);
  for (const bool resuming : {false, true}) {
    SCOPED_TRACE(resuming ? "resumed" : "full");
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), kSuite);
    EXPECT_EQ(SSL_session_reused(s), resuming ? 1 : 0);
    if (resuming) {
      talk_and_close(s, client);
    } else {
      // gnutls-cli takes its ticket and leaves for the second connection.
      char buffer[64];
      EXPECT_EQ(SSL_read(s, buffer, sizeof buffer), 0) << first_error();
      SSL_shutdown(s);
    }
    SSL_free(s);
    BIO_closesocket(fd);
  }
  EXPECT_NE(client.output().find("The certificate is trusted"), std::string::npos)
      << client.output();
  EXPECT_NE(client.output().find("This is a resumed session"), std::string::npos)
      << client.output();
  SSL_CTX_free(ctx);
  BIO_closesocket(listener);
}

}  // namespace
