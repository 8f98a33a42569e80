// Certificate handshakes against NSS on loopback, in both roles: our
// client verifies selfserv's chain and host name, tstclnt verifies ours;
// client certificates both ways (selfserv -r -r). NSS's database holds
// certtool's certificates, imported as PKCS#12 files with pk12util.
// Through the interface, over the stand-in's socket library.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "crypto/x509/x509_vfy_codes.h"
#include "support/verified_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace {

using namespace qz_test;

using x509_test::kLeafHost;

struct NssCase {
  const char* name;
  int version;
  const char* nss_versions;  // selfserv's and tstclnt's -V
  const char* nickname;      // the leaf in NSS's database
  const char* ciphers;       // ours below TLS 1.3; null: the default list
  const char* negotiated;
};

// NSS wants keyEncipherment on an RSA server certificate in every
// version: its RSA leaf has it.
struct NssLeaf {
  const char* nickname;
  const char* cert;
  const char* kind;  // of its CA
};
const NssLeaf kLeaves[] = {{"rsa", "rsa-encipherment", "rsa"},
                           {"ecdsa", "ecdsa-leaf", "ecdsa"},
                           {"p384", "ecdsa-p384-leaf", "ecdsa-p384"}};

const NssLeaf& leaf_of(const char* nickname) {
  for (const NssLeaf& l : kLeaves) {
    if (std::string(l.nickname) == nickname) return l;
  }
  return kLeaves[0];
}

const NssCase kCases[] = {
    {"TLS 1.3 RSA", kTls13, "tls1.3:tls1.3", "rsa", nullptr, "TLS_AES_128_GCM_SHA256"},
    {"TLS 1.3 ECDSA P-256", kTls13, "tls1.3:tls1.3", "ecdsa", nullptr, "TLS_AES_128_GCM_SHA256"},
    {"TLS 1.3 ECDSA P-384", kTls13, "tls1.3:tls1.3", "p384", nullptr, "TLS_AES_128_GCM_SHA256"},
    {"TLS 1.2 ECDHE-RSA", kTls12, "tls1.2:tls1.2", "rsa", "ECDHE-RSA-AES128-GCM-SHA256",
     "ECDHE-RSA-AES128-GCM-SHA256"},
    {"TLS 1.2 ECDHE-ECDSA", kTls12, "tls1.2:tls1.2", "ecdsa", "ECDHE-ECDSA-AES256-GCM-SHA384",
     "ECDHE-ECDSA-AES256-GCM-SHA384"},
    {"TLS 1.2 RSA", kTls12, "tls1.2:tls1.2", "rsa", "AES128-GCM-SHA256", "AES128-GCM-SHA256"},
    {"TLS 1.1 ECDHE-RSA", kTls11, "tls1.1:tls1.1", "rsa", "ECDHE-RSA-AES128-SHA",
     "ECDHE-RSA-AES128-SHA"},
    {"TLS 1.0 ECDHE-ECDSA", kTls10, "tls1.0:tls1.0", "ecdsa", "ECDHE-ECDSA-AES128-SHA",
     "ECDHE-ECDSA-AES128-SHA"},
};

class TlsCertNss : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    for (const char* tool : {"selfserv", "tstclnt", "certutil", "pk12util"}) {
      QZ_REQUIRE_PEER(program_at_hand(tool), std::string(tool) + " (libnss3-tools)");
    }
    if (nss_folder_.empty()) {
      char pattern[] = "/tmp/qz_tls_nss_XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      nss_folder_ = pattern;
      ASSERT_TRUE(make_databases()) << "NSS databases in " << nss_folder_;
    }
  }
  // The databases serve every test of the suite.
  static void TearDownTestSuite() {
    if (!nss_folder_.empty()) std::filesystem::remove_all(nss_folder_);
    nss_folder_.clear();
  }

  // certtool's CAs share one name and serial number, which one NSS
  // database cannot hold twice: each leaf has a database of its own.
  static std::string database(const char* nickname) {
    return "sql:" + nss_folder_ + "/nss-" + nickname;
  }

  // An empty-password database with the leaf and its key (PKCS#12 from
  // certtool) and its CA trusted for servers and clients.
  static bool make_databases() {
    for (const NssLeaf& l : kLeaves) {
      const std::string db = database(l.nickname);
      const std::string p12 = nss_folder_ + "/" + l.nickname + ".p12";
      if (!x509_test::run_quiet("mkdir -p " + db.substr(4)) ||
          !x509_test::run_quiet("certutil -N -d " + db + " --empty-password") ||
          !x509_test::run_quiet("certtool --to-p12 --load-certificate " + fixture_pem(l.cert) +
                                " --load-privkey " + fixture_pem(std::string(l.cert) + "-key") +
                                " --p12-name " + l.nickname + " --empty-password --outder" +
                                " --outfile " + p12) ||
          !x509_test::run_quiet("pk12util -i " + p12 + " -d " + db + " -W ''") ||
          !x509_test::run_quiet("certutil -A -d " + db + " -n ca -t CT,C,C -i " +
                                fixture_pem(std::string(l.kind) + "-ca"))) {
        return false;
      }
    }
    return true;
  }

  // What arrives until `length` bytes are in: TLS 1.0 peers split CBC
  // records (1/n-1).
  static std::string read_at_least(SSL* s, std::size_t length) {
    std::string got;
    char buffer[256];
    while (got.size() < length) {
      const int n = SSL_read(s, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  static SSL_CTX* cert_context(bool server, const NssCase& c, const char* presented,
                               const char* trusted, int mode) {
    return certificate_context(server, c.version, c.ciphers, presented, trusted, mode);
  }

  // selfserv with the case's leaf on a free port; `more` on top.
  bool start_selfserv(PeerProcess& server, int port, const NssCase& c,
                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"selfserv",    "-d", database(c.nickname), "-n",
                                          c.nickname,    "-p", std::to_string(port), "-V",
                                          c.nss_versions};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return server.start(arguments) && wait_for_port(port, 5s);
  }

  // Our client asks selfserv for a page: its answer starts with an HTTP
  // status line.
  void our_client_against_selfserv(const NssCase& c, PeerProcess& server, int port,
                                   const char* client_cert) {
    const NssLeaf& l = leaf_of(c.nickname);
    SSL_CTX* ctx = cert_context(false, c, client_cert, l.kind, SSL_VERIFY_PEER);
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, kLeafHost), 1);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);
    expect_verified_peer(s, l.cert);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(SSL_write(s, request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    const std::string status = "HTTP/1.0 200 OK";
    const std::string answer = read_at_least(s, status.size());
    EXPECT_EQ(answer.rfind(status, 0), 0u) << answer << first_error() << "\n" << server.output();
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }

  // tstclnt towards our server, verifying our chain and host name; its
  // line reaches us and our answer its output.
  void tstclnt_against_our_server(const NssCase& c, const std::vector<std::string>& more,
                                  const char* trusted, int mode, const char* expected_peer) {
    const NssLeaf& l = leaf_of(c.nickname);
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    std::vector<std::string> arguments = {"tstclnt",
                                          "-h",
                                          "127.0.0.1",
                                          "-p",
                                          std::to_string(port),
                                          "-d",
                                          database(c.nickname),
                                          "-a",
                                          kLeafHost,
                                          "-V",
                                          c.nss_versions};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_TRUE(client.start(arguments, true));
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = cert_context(true, c, l.cert, trusted, mode);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_TRUE(client.write_input("hello from nss\n"));
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);
    const std::string line = "hello from nss\n";
    EXPECT_EQ(read_at_least(s, line.size()), line) << first_error() << "\n" << client.output();
    if (expected_peer != nullptr) expect_verified_peer(s, expected_peer);
    answer_reaches(s, client);
    SSL_shutdown(s);
    client.stop();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }

  static std::string nss_folder_;
};

std::string TlsCertNss::nss_folder_;

TEST_F(TlsCertNss, OurClientVerifiesSelfserv) {
  for (const NssCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_selfserv(server, port, c)) << server.output();
    our_client_against_selfserv(c, server, port, nullptr);
  }
}

TEST_F(TlsCertNss, TstclntVerifiesOurServer) {
  for (const NssCase& c : kCases) {
    SCOPED_TRACE(c.name);
    tstclnt_against_our_server(c, {}, nullptr, 0, nullptr);
  }
}

// selfserv insists on a client certificate (-r -r) and verifies ours
// against its database; our server insists on tstclnt's. The ECDSA leaf
// serves both roles, from the one database that holds its CA.
TEST_F(TlsCertNss, ClientCertificatesBothWays) {
  for (const NssCase& c : {kCases[1], kCases[4]}) {
    SCOPED_TRACE(c.name);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_selfserv(server, port, c, {"-r", "-r"})) << server.output();
    our_client_against_selfserv(c, server, port, "ecdsa-leaf");
    tstclnt_against_our_server(c, {"-n", "ecdsa"}, "ecdsa",
                               SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, "ecdsa-leaf");
  }
}

// tstclnt -E answers our server's request for its certificate after a
// TLS 1.3 handshake.
TEST_F(TlsCertNss, PostHandshakeAuthenticationOfTstclnt) {
  const NssCase& c = kCases[1];
  int port = 0;
  const int listener = listen_loopback(&port);
  PeerProcess client;
  ASSERT_TRUE(client.start(
      {"tstclnt", "-h", "127.0.0.1", "-p", std::to_string(port), "-d", database(c.nickname), "-a",
       kLeafHost, "-V", c.nss_versions, "-E", "-n", "ecdsa"},
      true));
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL_CTX* ctx =
      cert_context(true, c, "ecdsa-leaf", "ecdsa", SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  EXPECT_EQ(SSL_get_peer_certificate(s), nullptr);
  ASSERT_EQ(SSL_verify_client_post_handshake(s), 1) << first_error();
  ASSERT_EQ(SSL_do_handshake(s), 1) << first_error();
  // tstclnt may send a line of its input before it reads the request: the
  // certificate comes before one of the next lines.
  X509* peer = nullptr;
  for (int line = 0; line < 5 && peer == nullptr; ++line) {
    ASSERT_TRUE(client.write_input("hello from nss\n"));
    ASSERT_EQ(read_at_least(s, 15), "hello from nss\n") << first_error() << "\n" << client.output();
    peer = SSL_get_peer_certificate(s);
  }
  ASSERT_NE(peer, nullptr) << client.output();
  X509_free(peer);
  expect_verified_peer(s, "ecdsa-leaf");
  SSL_shutdown(s);
  client.stop();
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

// Without a client certificate selfserv -r -r ends the handshake, and
// our client reports it.
TEST_F(TlsCertNss, SelfservRefusesAClientWithoutCertificate) {
  const NssCase& c = kCases[3];
  const int port = free_loopback_port();
  PeerProcess server;
  ASSERT_TRUE(start_selfserv(server, port, c, {"-r", "-r"})) << server.output();
  SSL_CTX* ctx = cert_context(false, c, nullptr, "rsa", SSL_VERIFY_PEER);
  SSL* s = SSL_new(ctx);
  const int fd = connect_loopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  EXPECT_NE(SSL_connect(s), 1);
  EXPECT_EQ(SSL_get_error(s, -1), SSL_ERROR_SSL);
  ERR_clear_error();
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
}

}  // namespace
