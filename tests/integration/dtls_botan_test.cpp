// DTLS certificate handshakes against Botan's command-line TLS peers over
// loopback UDP (--type=udp), in both roles, with a policy file that allows
// DTLS 1.0 and 1.2 and sets Botan's default MTU; ECDHE with RSA and ECDSA
// certificates, and DHE-RSA, which no other peer of ours offers over DTLS.
// Our client verifies tls_server's chain and host name and has a line
// echoed; tls_client verifies ours for 127.0.0.1 behind our stateless
// listen. Botan runs with
// the tests' TPM library stand-in first on its library path.
#include "integration/dtls_peer.h"
#include "tests/support/botan_tls.h"

namespace {

using namespace qz_test;

constexpr char kPolicy[] =
    "allow_tls10 = false\nallow_tls11 = false\nallow_tls12 = false\n"
    "allow_dtls10 = true\nallow_dtls12 = true\ndtls_default_mtu = 1200\n"
    "ciphers = AES-256/GCM AES-128/GCM AES-128/CCM AES-256 AES-128\n"
    "macs = AEAD SHA-384 SHA-256 SHA-1\n"
    "key_exchange_methods = ECDH DH\nsignature_methods = ECDSA RSA\n"
    "signature_hashes = SHA-512 SHA-384 SHA-256 SHA-1\n"
    "groups = secp256r1 secp384r1 ffdhe/ietf/2048\n";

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
    {"DTLS 1.2 DHE-RSA-AES128-GCM", kDtls12, "loopback-rsa", "rsa", "DHE-RSA-AES128-GCM-SHA256"},
    {"DTLS 1.2 DHE-RSA-AES256-SHA256", kDtls12, "loopback-rsa", "rsa", "DHE-RSA-AES256-SHA256"},
};

class DtlsBotan : public DtlsPeerTest<BotanTlsPeerTest> {
 protected:
  void SetUp() override { set_up_botan(kPolicy); }

  static SSL_CTX* context(bool server, const BotanDtlsCase& c) {
    SSL_CTX* ctx = SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers), 1) << c.ciphers;
    if (server) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
      present_fixture_leaf(ctx, c.leaf);
      use_dtls_cookies(ctx);
    } else {
      trust_fixture_ca(ctx, c.kind, SSL_VERIFY_PEER);
    }
    return ctx;
  }
};

// tls_server echoes each line it receives.
TEST_F(DtlsBotan, OurClientVerifiesBotanTlsServer) {
  for (const BotanDtlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const int port = free_loopback_port(SOCK_DGRAM);
    PeerProcess server;
    ASSERT_TRUE(server.start(tls_server(c.leaf, port, true)));
    ASSERT_TRUE(server.wait_for_output("Listening")) << server.output();
    SSL_CTX* ctx = context(false, c);
    SSL* s = SSL_new(ctx);
    EXPECT_EQ(SSL_set1_host(s, x509_test::kLeafHost), 1);
    const int fd = connect_verified(s, port, c.version, c.ciphers, server);
    ASSERT_GE(fd, 0);
    if (std::strncmp(c.ciphers, "DHE-", 4) == 0) {
      // Botan's group from the policy, ffdhe2048.
      EVP_PKEY* peer_key = nullptr;
      ASSERT_EQ(SSL_ctrl(s, SSL_CTRL_GET_PEER_TMP_KEY, 0, &peer_key), 1);
      EXPECT_EQ(EVP_PKEY_bits(peer_key), 2048);
      EVP_PKEY_free(peer_key);
    }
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
    int port = 0;
    const int fd = bind_udp(&port);
    ASSERT_GE(fd, 0);
    PeerProcess client;
    ASSERT_TRUE(client.start(
        tls_client(c.kind, port, true),
        true));
    SSL_CTX* ctx = context(true, c);
    SSL* s = SSL_new(ctx);
    ASSERT_TRUE(accept_listened(s, fd, c.version, c.ciphers, client));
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
