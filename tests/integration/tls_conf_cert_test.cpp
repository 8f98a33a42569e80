// A configuration file drives real certificate handshakes: the file that
// TOLVANE_CONF names (through the assign table) has a "system_default"
// section, which every new context takes, and application sections that
// load the server's certificate and key and the client's trust store and
// verify mode. GnuTLS is the peer in both roles. Through the interface,
// over the stand-in's socket library.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "platform/standin.h"
#include "support/verified_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

using x509_test::kLeafHost;
constexpr char kSuite[] = "ECDHE-ECDSA-AES256-GCM-SHA384";

constexpr char kConfiguration[] =
    "tolvane_conf = tolvane_init\n"
    "[tolvane_init]\nssl_conf = ssl_sect\n"
    "[ssl_sect]\nsystem_default = system_sect\nserver = server_sect\nclient = client_sect\n"
    "[system_sect]\nMinProtocol = TLSv1.2\nMaxProtocol = TLSv1.2\n"
    "CipherString = ECDHE-ECDSA-AES256-GCM-SHA384\n"
    "[server_sect]\nCertificate = QZCONFCERTS:ecdsa-leaf.pem\n"
    "PrivateKey = QZCONFCERTS:ecdsa-leaf-key.pem\n"
    "[client_sect]\nVerifyCAFile = QZCONFCERTS:ecdsa-ca.pem\nVerifyMode = Peer\n";

class TlsConfCert : public GnutlsPeerTest {
 protected:
  // The library reads the file at its first context of this opener, in
  // the test; the test's own opener comes from the base's set-up.
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    x509_test::write_text(folder_ + "/tls.cnf", kConfiguration);
    standin_set_assign("QZCONF", folder_.c_str());
    standin_set_assign("QZCONFCERTS", x509_test::fixture_dir().c_str());
    standin_set_var("TOLVANE_CONF", "QZCONF:tls.cnf");
  }
  void TearDown() override {
    standin_set_var("TOLVANE_CONF", nullptr);
    GnutlsPeerTest::TearDown();
  }
};

// Our server's certificate and key come from its section, version and
// suite from "system_default"; gnutls-cli, offering TLS 1.3 first,
// verifies it and gets TLS 1.2 with that suite.
TEST_F(TlsConfCert, TheServerSectionGivesTheCertificateGnutlsCliVerifies) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ASSERT_NE(ctx, nullptr) << first_error();
  ASSERT_EQ(SSL_CTX_config(ctx, "server"), 1) << first_error();
  EXPECT_EQ(SSL_CTX_check_private_key(ctx), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_GET_MAX_PROTO_VERSION, 0, nullptr), kTls12);

  int port = 0;
  const int listener = listen_loopback(&port);
  PeerProcess client;
  start_client(client, port, kTls13, "NORMAL",
               {"--x509cafile", fixture_pem("ecdsa-ca"), "--verify-hostname", kLeafHost});
  if (!peer_running()) return;
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  EXPECT_EQ(SSL_version(s), kTls12);
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), kSuite);
  talk_and_close(s, client);
  EXPECT_NE(client.output().find("The certificate is trusted"), std::string::npos)
      << client.output();
  SSL_free(s);
  BIO_closesocket(fd);

  // A TLS 1.3-only client finds no version in common.
  PeerProcess late;
  start_client(late, port, kTls13, "NORMAL:-VERS-ALL:+VERS-TLS1.3",
               {"--x509cafile", fixture_pem("ecdsa-ca")});
  if (!peer_running()) return;
  const int refused_fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(refused_fd, 0);
  SSL* refused = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(refused, refused_fd), 1);
  EXPECT_NE(SSL_accept(refused), 1);
  ERR_clear_error();
  SSL_free(refused);
  BIO_closesocket(refused_fd);
  SSL_CTX_free(ctx);
  BIO_closesocket(listener);
}

// Our client's trust store and verify mode come from its section: it
// verifies gnutls-serv's chain, and refuses one its store does not hold.
TEST_F(TlsConfCert, TheClientSectionVerifiesGnutlsServ) {
  struct Served {
    const char* cert;
    bool verifies;
  };
  for (const Served& served : {Served{"ecdsa-leaf", true}, Served{"rsa-leaf", false}}) {
    SCOPED_TRACE(served.cert);
    const int port = free_loopback_port();
    PeerProcess server;
    const std::string d = x509_test::fixture_dir();
    ASSERT_TRUE(start_server(server, port, "NORMAL",
                             {"--x509certfile", d + served.cert + ".pem", "--x509keyfile",
                              d + served.cert + "-key.pem"}))
        << server.output();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr) << first_error();
    ASSERT_EQ(SSL_CTX_config(ctx, "client"), 1) << first_error();
    EXPECT_EQ(SSL_CTX_get_verify_mode(ctx), SSL_VERIFY_PEER);
    // The system suite is ECDSA-only: the RSA server is met with TLS 1.2's
    // RSA suite of the same strength.
    if (!served.verifies) {
      ASSERT_EQ(SSL_CTX_set_cipher_list(ctx, "ECDHE-RSA-AES256-GCM-SHA384"), 1);
    }
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, kLeafHost), 1);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    if (served.verifies) {
      ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
      EXPECT_EQ(SSL_version(s), kTls12);
      EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), kSuite);
      EXPECT_EQ(SSL_get_verify_result(s), 0);
      echo_line(s, "hello from a configured client\n");
      SSL_shutdown(s);
    } else {
      EXPECT_NE(SSL_connect(s), 1);
      EXPECT_NE(SSL_get_verify_result(s), 0);
      ERR_clear_error();
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

}  // namespace
