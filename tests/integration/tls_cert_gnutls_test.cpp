// Certificate handshakes against GnuTLS on loopback, in both roles and
// with certtool's certificates: our client verifies gnutls-serv's chain
// and host name, gnutls-cli verifies ours; each signature kind of TLS 1.3,
// the certificate key exchanges below it, client certificates both ways
// and TLS 1.3 post-handshake authentication. Through the interface, over
// the stand-in's socket library.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "crypto/x509/x509_vfy_codes.h"
#include "support/verified_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

using x509_test::kLeafHost;

// One row drives both roles: GnuTLS is configured by its priority string, our side by version and
// cipher list. `negotiated` is compared with SSL_CIPHER_get_name, so it takes our name of the
// suite, not GnuTLS's.
struct CertCase {
  const char* name;
  int version;
  const char* kind;  // of the CA, and of the leaf unless one is named
  const char* gnutls_priority;
  const char* ciphers;  // ours below TLS 1.3; null: the default list
  const char* negotiated;
  const char* leaf = nullptr;  // a special leaf (its key is "<leaf>-key")

  // The "rsa" row without a leaf gives "rsa-leaf" and "rsa-leaf-key"; the row naming
  // "rsa-encipherment" gives that and "rsa-encipherment-key", while its CA stays "rsa-ca", which
  // is built from `kind` alone.
  std::string leaf_name() const { return leaf != nullptr ? leaf : std::string(kind) + "-leaf"; }
  std::string key_name() const { return leaf_name() + "-key"; }
};

// -VERS-ALL empties the version list before one version is added back, so the order within the
// string matters. GnuTLS then has no other version to fall back to, and a mismatch fails the
// handshake.
const char* const kTls13Priority = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
const char* const kTls12Priority = "NORMAL:-VERS-ALL:+VERS-TLS1.2";

const CertCase kCases[] = {
    {"TLS 1.3 RSA", kTls13, "rsa", kTls13Priority, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.3 RSA-PSS key", kTls13, "rsa-pss", kTls13Priority, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.3 ECDSA P-256", kTls13, "ecdsa", kTls13Priority, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.3 ECDSA P-384", kTls13, "ecdsa-p384", kTls13Priority, nullptr,
     "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.3 ECDSA P-521", kTls13, "ecdsa-p521", kTls13Priority, nullptr,
     "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.3 Ed25519", kTls13, "ed25519", kTls13Priority, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.3 Ed448", kTls13, "ed448", kTls13Priority, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"TLS 1.2 ECDHE-RSA", kTls12, "rsa", kTls12Priority, "ECDHE-RSA-AES128-GCM-SHA256",
     "ECDHE-RSA-AES128-GCM-SHA256"},
    {"TLS 1.2 ECDHE-ECDSA", kTls12, "ecdsa", kTls12Priority, "ECDHE-ECDSA-AES256-GCM-SHA384",
     "ECDHE-ECDSA-AES256-GCM-SHA384"},
    {"TLS 1.2 DHE-RSA", kTls12, "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA",
     "DHE-RSA-AES128-GCM-SHA256", "DHE-RSA-AES128-GCM-SHA256"},
    {"TLS 1.2 RSA", kTls12, "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA",
     "AES128-GCM-SHA256", "AES128-GCM-SHA256", "rsa-encipherment"},
    {"TLS 1.2 ECDHE-RSA with an RSA-PSS key", kTls12, "rsa-pss", kTls12Priority,
     "ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256"},
    {"TLS 1.1 ECDHE-RSA", kTls11, "rsa", "NORMAL:-VERS-ALL:+VERS-TLS1.1", "ECDHE-RSA-AES128-SHA",
     "ECDHE-RSA-AES128-SHA"},
    {"TLS 1.0 ECDHE-ECDSA", kTls10, "ecdsa", "NORMAL:-VERS-ALL:+VERS-TLS1.0",
     "ECDHE-ECDSA-AES128-SHA", "ECDHE-ECDSA-AES128-SHA"},
};

class TlsCertGnutls : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  }

  // With the automatic DH parameters of the DHE-RSA case on a server; no
  // leaf when `presented` is empty.
  static SSL_CTX* cert_context(bool server, int version, const char* ciphers,
                               const std::string& presented, const char* trusted, int mode) {
    // The pointer borrows from `presented`; a temporary such as leaf_name() lives until the
    // caller's full expression ends, which covers this call.
    SSL_CTX* ctx = certificate_context(
        server, version, ciphers, presented.empty() ? nullptr : presented.c_str(), trusted, mode);
    // EXPECT rather than ASSERT, here and in connect_ours: googletest's ASSERT returns without a
    // value and compiles only in void functions.
    if (server) EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
    return ctx;
  }

  // gnutls-serv with the kind's leaf and further arguments, echoing.
  bool start_cert_server(PeerProcess& server, int port, const CertCase& c,
                         const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"--x509certfile", fixture_pem(c.leaf_name()),
                                          "--x509keyfile", fixture_pem(c.key_name())};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return start_server(server, port, c.gnutls_priority, arguments);
  }

  // Our client connected to the port, verifying the host name; null when
  // the handshake failed.
  SSL* connect_ours(SSL_CTX* ctx, int port, int* fd) {
    // The handshake is left to the caller, so that one test can expect it to succeed and another
    // to fail. The host name has to be set before it, since the name is checked as part of
    // verifying the chain. The caller owns the SSL and the socket: SSL_free does not close a
    // descriptor given by SSL_set_fd.
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, kLeafHost), 1);
    *fd = connect_loopback(port);
    EXPECT_GE(*fd, 0);
    EXPECT_EQ(SSL_set_fd(s, *fd), 1);
    return s;
  }

  // gnutls-cli towards our port, verifying our chain against the kind's CA.
  void start_cert_client(PeerProcess& client, int port, const CertCase& c,
                         const std::vector<std::string>& more = {}) {
    // The host name is given explicitly because the leaf is issued for kLeafHost, not for the
    // loopback address.
    std::vector<std::string> arguments = {"--x509cafile", fixture_pem(std::string(c.kind) + "-ca"),
                                          "--verify-hostname", kLeafHost};
    arguments.insert(arguments.end(), more.begin(), more.end());
    start_client(client, port, c.version, c.gnutls_priority, arguments);
  }
};

TEST_F(TlsCertGnutls, OurClientVerifiesGnutlsServ) {
  for (const CertCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_cert_server(server, port, c)) << server.output();
    SSL_CTX* ctx = cert_context(false, c.version, c.ciphers, "", c.kind, SSL_VERIFY_PEER);
    int fd = -1;
    SSL* s = connect_ours(ctx, port, &fd);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);
    expect_verified_peer(s, c.leaf_name());
    echo_line(s, "hello from quorza\n");
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

TEST_F(TlsCertGnutls, GnutlsCliVerifiesOurServer) {
  for (const CertCase& c : kCases) {
    SCOPED_TRACE(c.name);
    int port = 0;
    // Listening starts before the client does, so its connection can queue until the accept below.
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_cert_client(client, port, c);
    // start_cert_client returns nothing, so a failed start has to be asked for here; going on
    // would block in the accept.
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    // Mode 0 requests no client certificate, so no trusted CA is needed.
    SSL_CTX* ctx = cert_context(true, c.version, c.ciphers, c.leaf_name(), nullptr, 0);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);
    talk_and_close(s, client);
    // A completed handshake alone does not show that the client checked our chain; its own verdict
    // does.
    EXPECT_NE(client.output().find("The certificate is trusted"), std::string::npos)
        << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

// gnutls-serv insists on a client certificate and verifies ours; our
// server insists on gnutls-cli's.
TEST_F(TlsCertGnutls, ClientCertificatesBothWays) {
  // One TLS 1.3 and one TLS 1.2 row. The client's leaf is Ed25519 in both, under servers with
  // ECDSA and RSA keys, so each side must trust a CA other than its own.
  for (const CertCase& c : {kCases[2], kCases[7]}) {
    SCOPED_TRACE(c.name);
    {
      const int port = free_loopback_port();
      PeerProcess server;
      ASSERT_TRUE(start_cert_server(server, port, c,
                                    {"--require-client-cert", "--verify-client-cert",
                                     "--x509cafile", fixture_pem("ed25519-ca")}))
          << server.output();
      SSL_CTX* ctx =
          cert_context(false, c.version, c.ciphers, "ed25519-leaf", c.kind, SSL_VERIFY_PEER);
      int fd = -1;
      SSL* s = connect_ours(ctx, port, &fd);
      ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
      // In TLS 1.3 SSL_connect returns before the server has judged our certificate; a refusal
      // would only show up in this exchange.
      echo_line(s, "hello from quorza\n");
      SSL_shutdown(s);
      SSL_free(s);
      SSL_CTX_free(ctx);
      BIO_closesocket(fd);
    }
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_cert_client(client, port, c,
                      {"--x509certfile", fixture_pem("ed25519-leaf"), "--x509keyfile",
                       fixture_pem("ed25519-leaf-key")});
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    // SSL_VERIFY_PEER alone would let a client without a certificate through; the second flag
    // makes that fail.
    SSL_CTX* ctx = cert_context(true, c.version, c.ciphers, c.leaf_name(), "ed25519",
                                SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    expect_verified_peer(s, "ed25519-leaf");
    talk_and_close(s, client);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

// Our server asks gnutls-cli for its certificate after a TLS 1.3
// handshake; the answer arrives with the next data.
TEST_F(TlsCertGnutls, PostHandshakeAuthenticationOfGnutlsCli) {
  const CertCase& c = kCases[0];
  int port = 0;
  const int listener = listen_loopback(&port);
  PeerProcess client;
  start_cert_client(client, port, c,
                    {"--post-handshake-auth", "--x509certfile", fixture_pem("ecdsa-leaf"),
                     "--x509keyfile", fixture_pem("ecdsa-leaf-key")});
  if (!peer_running()) return;
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  // SSL_VERIFY_POST_HANDSHAKE keeps the certificate request out of the first handshake, which is
  // why no peer certificate is there right after the accept.
  SSL_CTX* ctx = cert_context(true, c.version, nullptr, c.leaf_name(), "ecdsa",
                              SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  EXPECT_EQ(SSL_get_peer_certificate(s), nullptr);
  // This call only schedules the request; SSL_do_handshake sends it and does not wait for the
  // answer.
  ASSERT_EQ(SSL_verify_client_post_handshake(s), 1) << first_error();
  ASSERT_EQ(SSL_do_handshake(s), 1) << first_error();
  talk_and_close(s, client);
  // Checked after the exchange, unlike in the test above: the certificate is processed while we
  // read the client's data.
  expect_verified_peer(s, "ecdsa-leaf");
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

// A server certificate under a CA our client does not trust, and one for
// another host: the handshake fails with the verification result set.
TEST_F(TlsCertGnutls, OurClientRefusesWhatDoesNotVerify) {
  struct Refusal {
    const char* cert;
    const char* key;
    long verify_result;
  };
  // File names are appended directly, so the folder has to end in a separator.
  const std::string d = x509_test::fixture_dir();
  // Our client trusts only the RSA CA. The ECDSA leaf therefore fails for want of an issuer; the
  // other must chain to that CA to get as far as the host name.
  for (const Refusal& r :
       {Refusal{"ecdsa-leaf", "ecdsa-leaf-key", x509_vfy_code::unable_to_get_issuer_cert_locally},
        Refusal{"wrong-host", "wrong-host-key", x509_vfy_code::hostname_mismatch}}) {
    SCOPED_TRACE(r.cert);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(
        start_server(server, port, kTls13Priority,
                     {"--x509certfile", d + r.cert + ".pem", "--x509keyfile", d + r.key + ".pem"}))
        << server.output();
    SSL_CTX* ctx = cert_context(false, kTls13, nullptr, "", "rsa", SSL_VERIFY_PEER);
    int fd = -1;
    SSL* s = connect_ours(ctx, port, &fd);
    EXPECT_NE(SSL_connect(s), 1);
    EXPECT_EQ(SSL_get_verify_result(s), r.verify_result);
    // The failed handshake leaves its errors in the thread's queue, where the next case would find
    // them.
    ERR_clear_error();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

}  // namespace
