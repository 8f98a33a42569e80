// DTLS certificate handshakes against Botan's command-line TLS peers over
// loopback UDP (--type=udp), in both roles, with a policy file that allows
// DTLS 1.0 and 1.2 and sets Botan's default MTU: our client verifies
// tls_server's chain and host name and has a line echoed; tls_client
// verifies ours for 127.0.0.1 behind our stateless listen. Botan runs with
// the tests' TPM library stand-in first on its library path.
#include "integration/gnutls_peer_test.h"
// The call forms above come first.
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/support/botan_cli.h"

namespace {

using namespace qz_test;

constexpr int kDtls10 = 0xfeff;
constexpr int kDtls12 = 0xfefd;
constexpr char kHost[] = "leaf.example";

constexpr char kPolicy[] =
    "allow_tls10 = false\nallow_tls11 = false\nallow_tls12 = false\n"
    "allow_dtls10 = true\nallow_dtls12 = true\ndtls_default_mtu = 1200\n"
    "ciphers = AES-256/GCM AES-128/GCM AES-128/CCM AES-256 AES-128\n"
    "macs = AEAD SHA-384 SHA-256 SHA-1\n"
    "key_exchange_methods = ECDH\nsignature_methods = ECDSA RSA\n"
    "signature_hashes = SHA-512 SHA-384 SHA-256 SHA-1\n"
    "groups = secp256r1 secp384r1\n";

const unsigned char kCookie[] = {0x6b, 0x0f, 0x33, 0x90};

int generate_cookie(SSL*, unsigned char* cookie, unsigned int* len) {
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *len = sizeof kCookie;
  return 1;
}

int verify_cookie(SSL*, const unsigned char* cookie, unsigned int len) {
  return len == sizeof kCookie && std::memcmp(cookie, kCookie, len) == 0;
}

struct BotanDtlsCase {
  const char* name;
  int version;
  const char* leaf;  // a loopback leaf
  const char* kind;  // of its CA
  const char* ciphers;
};

const BotanDtlsCase kCases[] = {
    {"DTLS 1.2 ECDHE-ECDSA-AES128-GCM", kDtls12, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-GCM-SHA256"},
    {"DTLS 1.2 ECDHE-RSA-AES256-GCM", kDtls12, "loopback-rsa", "rsa",
     "ECDHE-RSA-AES256-GCM-SHA384"},
    {"DTLS 1.2 ECDHE-ECDSA-AES128-CCM", kDtls12, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-CCM"},
    {"DTLS 1.0 ECDHE-ECDSA-AES128-SHA", kDtls10, "loopback-ecdsa", "ecdsa",
     "ECDHE-ECDSA-AES128-SHA"},
    {"DTLS 1.0 ECDHE-RSA-AES256-SHA", kDtls10, "loopback-rsa", "rsa", "ECDHE-RSA-AES256-SHA"},
};

class DtlsBotan : public GnutlsPeerTest {
 protected:
  void SetUp() override {
    GnutlsPeerTest::SetUp();
    QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
    QZ_REQUIRE_PEER(program_at_hand("botan"), "botan");
    QZ_REQUIRE_PEER(std::ifstream(qz_test::tpm_standin_dir() + "/libtspi.so.1").good(),
                    "the TPM library stand-in (libtspi)");
    x509_test::write_text(folder_ + "/policy.txt", kPolicy);
    // Botan reads PKCS#8 keys only: asn1crypto wraps certtool's.
    for (const char* leaf : {"loopback-rsa", "loopback-ecdsa"}) {
      ASSERT_TRUE(x509_test::run_quiet("/usr/bin/python3 -c '" + std::string(kWrapPkcs8) + "' " +
                                       fixture(std::string(leaf) + "-key.der") + " " + pkcs8(leaf)))
          << leaf;
    }
  }

  static constexpr const char* kWrapPkcs8 =
      "import sys\n"
      "from asn1crypto import keys, pem\n"
      "der = open(sys.argv[1], \"rb\").read()\n"
      "try:\n"
      "    k = keys.PrivateKeyInfo.wrap(keys.ECPrivateKey.load(der, strict=True), \"ec\")\n"
      "except ValueError:\n"
      "    k = keys.PrivateKeyInfo.wrap(keys.RSAPrivateKey.load(der, strict=True), \"rsa\")\n"
      "open(sys.argv[2], \"wb\").write(pem.armor(\"PRIVATE KEY\", k.dump()))\n";

  static std::string fixture(const std::string& name) { return x509_test::fixture_dir() + name; }
  std::string pkcs8(const std::string& leaf) const { return folder_ + "/" + leaf + "-p8.pem"; }

  std::vector<std::string> botan(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"env", "LD_LIBRARY_PATH=" + qz_test::tpm_standin_dir(),
                                        "botan"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("--type=udp");
    command.push_back("--policy=" + folder_ + "/policy.txt");
    return command;
  }

  static X509* cert(const std::string& name) {
    const x509_test::bytes der = x509_test::read_bytes(fixture(name + ".der"));
    const unsigned char* p = der.data();
    return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  }

  static SSL_CTX* context(bool server, const BotanDtlsCase& c) {
    SSL_CTX* ctx = SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers), 1) << c.ciphers;
    if (server) {
      X509* x = cert(c.leaf);
      const x509_test::bytes der = x509_test::read_bytes(fixture(std::string(c.leaf) + "-key.der"));
      const unsigned char* p = der.data();
      EVP_PKEY* k = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
      EXPECT_EQ(SSL_CTX_use_certificate(ctx, x), 1) << first_error();
      EXPECT_EQ(SSL_CTX_use_PrivateKey(ctx, k), 1) << first_error();
      X509_free(x);
      EVP_PKEY_free(k);
      SSL_CTX_set_cookie_generate_cb(ctx, generate_cookie);
      SSL_CTX_set_cookie_verify_cb(ctx, verify_cookie);
    } else {
      X509* ca = cert(std::string(c.kind) + "-ca");
      EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca), 1);
      X509_free(ca);
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
    return ctx;
  }

  // Drives a blocking call, taking the retransmission timer's expiries.
  template <typename Call>
  static int with_timeouts(SSL* s, Call call) {
    for (int round = 0; round < 20; ++round) {
      const int r = call();
      if (r > 0 || SSL_get_error(s, r) != SSL_ERROR_WANT_READ) return r;
      if (DTLSv1_handle_timeout(s) < 0) return -1;
    }
    return -1;
  }

  static bool wait_for_output(PeerProcess& peer, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (peer.output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // A datagram BIO over a UDP socket of ours, connected to the port.
  static BIO* connected_dgram(int fd, int port) {
    BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
    BIO_ADDR* peer = loopback_address(port);
    BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, peer);
    BIO_ADDR_free(peer);
    return dgram;
  }
};

// tls_server echoes each line it receives.
TEST_F(DtlsBotan, OurClientVerifiesBotanTlsServer) {
  for (const BotanDtlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int port = free_loopback_port(SOCK_DGRAM);
    PeerProcess server;
    ASSERT_TRUE(server.start(botan({"tls_server", fixture(std::string(c.leaf) + ".pem"),
                                    pkcs8(c.leaf), "--port=" + std::to_string(port)})));
    ASSERT_TRUE(wait_for_output(server, "Listening")) << server.output();
    SSL_CTX* ctx = context(false, c);
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, kHost), 1);
    const int fd = BIO_socket(2, 2, 0, 0);
    ASSERT_GE(fd, 0);
    BIO_ADDR* where = loopback_address(port);
    ASSERT_EQ(BIO_connect(fd, where, 0), 1);
    BIO_ADDR_free(where);
    bound_in_time(fd);
    BIO* dgram = connected_dgram(fd, port);
    SSL_set_bio(s, dgram, dgram);
    ASSERT_EQ(with_timeouts(s, [&] { return SSL_connect(s); }), 1) << first_error() << "\n"
                                                                   << server.output();
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.ciphers);
    EXPECT_EQ(SSL_get_verify_result(s), 0);
    const std::string line = "hello from quorza\n";
    ASSERT_EQ(SSL_write(s, line.data(), static_cast<int>(line.size())),
              static_cast<int>(line.size()));
    char echoed[64] = {};
    const int n = with_timeouts(s, [&] { return SSL_read(s, echoed, sizeof echoed); });
    ASSERT_GT(n, 0) << first_error() << "\n" << server.output();
    EXPECT_EQ(std::string(echoed, n), line) << server.output();
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

// tls_client trusts only the case's CA and checks the name 127.0.0.1; it
// sends its input and prints what it receives.
TEST_F(DtlsBotan, BotanTlsClientVerifiesOurServer) {
  for (const BotanDtlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int fd = BIO_socket(2, 2, 0, 0);
    ASSERT_GE(fd, 0);
    BIO_ADDR* where = loopback_address(0);
    BIO_SOCK_INFO info{where};
    ASSERT_EQ(BIO_bind(fd, where, 0), 1);
    ASSERT_EQ(BIO_sock_info(fd, BIO_SOCK_INFO_ADDRESS, &info), 1);
    const int port = ntohs(BIO_ADDR_rawport(where));
    BIO_ADDR_free(where);
    bound_in_time(fd);
    PeerProcess client;
    ASSERT_TRUE(client.start(botan({"tls_client", "127.0.0.1", "--port=" + std::to_string(port),
                                    "--skip-system-cert-store",
                                    "--trusted-cas=" + fixture(std::string(c.kind) + "-ca.pem")}),
                             true));
    SSL_CTX* ctx = context(true, c);
    SSL* s = SSL_new(ctx);
    BIO* dgram = BIO_new_dgram(fd, BIO_NOCLOSE);
    SSL_set_bio(s, dgram, dgram);
    BIO_ADDR* from = BIO_ADDR_new();
    int listened = 0;
    for (int round = 0; round < 3 && listened == 0; ++round) listened = DTLSv1_listen(s, from);
    ASSERT_EQ(listened, 1) << first_error() << "\n" << client.output();
    ASSERT_EQ(BIO_connect(fd, from, 0), 1);
    BIO_ctrl(dgram, BIO_CTRL_DGRAM_SET_CONNECTED, 0, from);
    BIO_ADDR_free(from);
    ASSERT_EQ(with_timeouts(s, [&] { return SSL_accept(s); }), 1) << first_error() << "\n"
                                                                  << client.output();
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.ciphers);
    const std::string line = "hello from botan\n";
    ASSERT_TRUE(client.write_input(line));
    char got[64] = {};
    const int n = with_timeouts(s, [&] { return SSL_read(s, got, sizeof got); });
    ASSERT_GT(n, 0) << first_error() << "\n" << client.output();
    EXPECT_EQ(std::string(got, n), line);
    const std::string answer = "answer from quorza\n";
    ASSERT_EQ(SSL_write(s, answer.data(), static_cast<int>(answer.size())),
              static_cast<int>(answer.size()));
    // It writes what it received when it ends, at our close_notify.
    EXPECT_EQ(SSL_shutdown(s), 0);
    client.close_input();
    client.wait(5s);
    EXPECT_NE(client.output().find(answer), std::string::npos) << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

}  // namespace
