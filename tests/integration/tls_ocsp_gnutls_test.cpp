// OCSP stapling against GnuTLS on loopback: our client asks gnutls-serv
// for the status of its certtool leaf and judges the response it staples
// (the CertificateStatus message of TLS 1.2, the Certificate entry of TLS
// 1.3); our server staples an application's response, which gnutls-cli
// saves, verifies and must get byte for byte.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "support/verified_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/ssl/handshake/ocsp_staples.h"

namespace {

using namespace qz_test;
using ocsp_staple::bytes;

using x509_test::kLeafHost;

class TlsOcspGnutls : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    ca_ = fixture_certificate("rsa-ca");
    ASSERT_NE(ca_, nullptr);
  }
  void TearDown() override {
    X509_free(ca_);
    GnutlsPeerTest::TearDown();
  }

  static std::string fixture_der(const std::string& name) {
    return x509_test::fixture_dir() + name + ".der";
  }

  // The RSA CA's response on the RSA leaf, in the test's folder.
  bytes response(const std::string& status) {
    const bytes made = ocsp_staple::make_response(fixture_der("rsa-ca"), fixture_der("rsa-ca-key"),
                                                  fixture_der("rsa-leaf"), status,
                                                  folder_ + "/" + status + ".der");
    EXPECT_FALSE(made.empty()) << "the OCSP response generator failed";
    return made;
  }

  // A server presents the RSA leaf, a client verifies against its CA.
  static SSL_CTX* context(bool server, int version) {
    return certificate_context(server, version, nullptr, server ? "rsa-leaf" : nullptr,
                               server ? nullptr : "rsa", SSL_VERIFY_PEER);
  }

  X509* ca_ = nullptr;
};

// gnutls-serv staples a file it is given; the callback's verdict decides
// the handshake: a revoked leaf ends it with bad_certificate_status_response.
TEST_F(TlsOcspGnutls, OurClientJudgesGnutlsServStaples) {
  struct {
    const char* status;  // of the stapled response; null: none configured
    bool connects;
    int seen_status;
  } const kStaples[] = {
      {"good", true, V_OCSP_CERTSTATUS_GOOD},
      {"revoked", false, V_OCSP_CERTSTATUS_REVOKED},
      {nullptr, false, -1},
  };
  for (const VersionCase& v : kTls12And13) {
    for (const auto& staple : kStaples) {
      SCOPED_TRACE(std::string(v.name) + " " + (staple.status ? staple.status : "no staple"));
      std::vector<std::string> more = {"--x509certfile", fixture_pem("rsa-leaf"), "--x509keyfile",
                                       fixture_pem("rsa-leaf-key")};
      bytes stapled;
      if (staple.status != nullptr) {
        stapled = response(staple.status);
        ASSERT_FALSE(stapled.empty());
        // gnutls-serv refuses to serve a revoked status otherwise.
        more.insert(more.end(), {"--ocsp-response", folder_ + "/" + staple.status + ".der",
                                 "--ignore-ocsp-response-errors"});
      }
      const int port = free_loopback_port();
      PeerProcess server;
      ASSERT_TRUE(start_server(server, port, v.priority, more)) << server.output();
      SSL_CTX* ctx = context(false, v.version);
      SSL* s = SSL_new(ctx);
      ASSERT_EQ(SSL_set1_host(s, kLeafHost), 1);
      ocsp_staple::StapleCheck check;
      check.ca = ca_;
      ocsp_staple::request_and_judge(ctx, s, &check);
      const int fd = connect_loopback(port);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(SSL_set_fd(s, fd), 1);
      const int rc = SSL_connect(s);
      EXPECT_TRUE(check.seen.called);
      EXPECT_EQ(check.seen.response, stapled);
      EXPECT_EQ(check.seen.status, staple.seen_status);
      EXPECT_EQ(check.seen.signature_verified, staple.status != nullptr);
      if (staple.connects) {
        ASSERT_EQ(rc, 1) << first_error() << "\n" << server.output();
        EXPECT_EQ(SSL_get_verify_result(s), 0);
        echo_line(s, "hello from quorza\n");
        SSL_shutdown(s);
      } else {
        EXPECT_NE(rc, 1);
        EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_INVALID_STATUS_RESPONSE) << first_error();
      }
      ERR_clear_error();
      SSL_free(s);
      SSL_CTX_free(ctx);
      BIO_closesocket(fd);
    }
  }
}

// gnutls-cli asks for the status by default and checks the staple against
// the CA it trusts before it calls the chain trusted.
TEST_F(TlsOcspGnutls, GnutlsCliSavesOurStaple) {
  const bytes good = response("good");
  ASSERT_FALSE(good.empty());
  for (const VersionCase& v : kTls12And13) {
    SCOPED_TRACE(v.name);
    const std::string saved = folder_ + "/saved-" + std::to_string(v.version) + ".der";
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_client(client, port, v.version, v.priority,
                 {"--x509cafile", fixture_pem("rsa-ca"), "--verify-hostname", kLeafHost,
                  "--save-ocsp=" + saved});
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context(true, v.version);
    ocsp_staple::staple_from(ctx, &good);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    talk_and_close(s, client);
    EXPECT_NE(client.output().find("The certificate is trusted"), std::string::npos)
        << client.output();
    EXPECT_EQ(ocsp_staple::read_file(saved), good) << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

}  // namespace
