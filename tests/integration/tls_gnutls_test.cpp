// Our client against gnutls-serv and our server against gnutls-cli on
// loopback, with the key exchanges that need no certificate (pre-shared
// keys, SRP, anonymous): each version, key exchange and suite completes in
// each role and a line travels both ways. Through the interface, over the
// stand-in's socket library.
#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/missing_peer.h"
#include "support/peer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr char kUser[] = "alice";
constexpr char kKeyHex[] = "8f2a91c4d03e5b6a7c81e9f00d1b2c3a";
constexpr int kTls10 = 0x0301;
constexpr int kTls11 = 0x0302;
constexpr int kTls12 = 0x0303;
constexpr int kTls13 = 0x0304;

std::vector<unsigned char> key_bytes() {
  std::vector<unsigned char> key;
  for (const char* p = kKeyHex; *p != '\0'; p += 2) {
    key.push_back(static_cast<unsigned char>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return key;
}

unsigned int client_psk(SSL*, const char*, char* identity, unsigned int max_identity,
                        unsigned char* psk, unsigned int max_psk) {
  const std::vector<unsigned char> key = key_bytes();
  if (max_identity < sizeof kUser || max_psk < key.size()) return 0;
  std::memcpy(identity, kUser, sizeof kUser);
  std::memcpy(psk, key.data(), key.size());
  return static_cast<unsigned int>(key.size());
}

unsigned int server_psk(SSL*, const char* identity, unsigned char* psk, unsigned int max_psk) {
  const std::vector<unsigned char> key = key_bytes();
  if (std::strcmp(identity, kUser) != 0 || max_psk < key.size()) return 0;
  std::memcpy(psk, key.data(), key.size());
  return static_cast<unsigned int>(key.size());
}

// One handshake of the matrix: the peer's priority string, ours, and the
// suite both must agree on.
struct Case {
  const char* name;
  int version;
  const char* gnutls_priority;
  const char* ciphers;  // ours below TLS 1.3
  const char* suites;   // ours in TLS 1.3
  const char* negotiated;
  unsigned long options = 0;
};

const Case kCases[] = {
    {"TLS 1.3 ECDHE-PSK AES-128-GCM", kTls13,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+AES-128-GCM", nullptr,
     "TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256"},
    {"TLS 1.3 ECDHE-PSK ChaCha20 X448", kTls13,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+CHACHA20-POLY1305:-GROUP-ALL:"
     "+GROUP-X448",
     nullptr, "TLS_CHACHA20_POLY1305_SHA256", "TLS_CHACHA20_POLY1305_SHA256"},
    {"TLS 1.3 PSK AES-128-CCM", kTls13,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-CCM", nullptr,
     "TLS_AES_128_CCM_SHA256", "TLS_AES_128_CCM_SHA256", SSL_OP_ALLOW_NO_DHE_KEX},
    {"TLS 1.2 PSK AES-128-GCM", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM", "PSK-AES128-GCM-SHA256",
     nullptr, "PSK-AES128-GCM-SHA256"},
    {"TLS 1.2 ECDHE-PSK AES-128-CBC", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256",
     "ECDHE-PSK-AES128-CBC-SHA256", nullptr, "ECDHE-PSK-AES128-CBC-SHA256"},
    {"TLS 1.2 DHE-PSK ChaCha20", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-PSK:-CIPHER-ALL:+CHACHA20-POLY1305",
     "DHE-PSK-CHACHA20-POLY1305", nullptr, "DHE-PSK-CHACHA20-POLY1305"},
    {"TLS 1.2 ECDHE-PSK Camellia", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+CAMELLIA-128-CBC:-MAC-ALL:"
     "+SHA256",
     "ECDHE-PSK-CAMELLIA128-SHA256", nullptr, "ECDHE-PSK-CAMELLIA128-SHA256"},
    {"TLS 1.2 anonymous ECDH", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ANON-ECDH:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     "AECDH-AES128-SHA:@SECLEVEL=0", nullptr, "AECDH-AES128-SHA"},
    {"TLS 1.1 PSK AES-128-CBC", kTls11,
     "NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     "PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, "PSK-AES128-CBC-SHA"},
    {"TLS 1.0 ECDHE-PSK AES-256-CBC", kTls10,
     "NORMAL:-VERS-ALL:+VERS-TLS1.0:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1",
     "ECDHE-PSK-AES256-CBC-SHA:@SECLEVEL=0", nullptr, "ECDHE-PSK-AES256-CBC-SHA"},
};

// gnutls-cli 3.7 crashes after an (EC)DHE-PSK handshake below TLS 1.3, in
// printing the session's details: our own GnuTLS client plays it there.
bool gnutls_cli_crashes(const Case& c) {
  return c.version < kTls13 && std::strstr(c.gnutls_priority, "DHE-PSK") != nullptr;
}

class TlsGnutls : public qz_test::SocketApplicationTest {
 protected:
  void SetUp() override {
    SocketApplicationTest::SetUp();
    QZ_REQUIRE_PEER(qz_test::program_at_hand("gnutls-serv"), "GnuTLS (gnutls-bin)");
    char pattern[] = "/tmp/qz_tls_gnutls_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ + "/psk.txt") << kUser << ":" << kKeyHex << "\n";
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    SocketApplicationTest::TearDown();
  }

  SSL_CTX* context(const Case& c, bool server) {
    SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    if (c.ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers), 1);
    if (c.suites != nullptr) EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx, c.suites), 1);
    SSL_CTX_set_options(ctx, c.options);
    if (server) {
      // DHE-PSK takes the group that fits the suite's strength.
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
      SSL_CTX_set_psk_server_callback(ctx, server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx, client_psk);
    }
    return ctx;
  }

  static BIO_ADDR* loopback(int port) {
    const unsigned char address[4] = {127, 0, 0, 1};
    BIO_ADDR* where = BIO_ADDR_new();
    BIO_ADDR_rawmake(where, 2, address, 4, htons(static_cast<uint16_t>(port)));
    return where;
  }

  std::string first_error() {
    char text[256] = "no error queued";
    if (unsigned long e = ERR_get_error()) ERR_error_string_n(e, text, sizeof text);
    ERR_clear_error();
    return text;
  }

  std::string folder_;
};

TEST_F(TlsGnutls, OurClientAgainstGnutlsServ) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int port = qz_test::free_loopback_port();
    qz_test::PeerProcess server;
    ASSERT_TRUE(server.start({"gnutls-serv", "-p", std::to_string(port), "--echo", "-a",
                              "--pskpasswd", folder_ + "/psk.txt", "--priority",
                              std::string(c.gnutls_priority) + ":+ANON-ECDH"}));
    ASSERT_TRUE(qz_test::wait_for_port(port, 2s)) << server.output();

    SSL_CTX* ctx = context(c, false);
    SSL* s = SSL_new(ctx);
    const int fd = BIO_socket(2, 1, 0, 0);
    BIO_ADDR* where = loopback(port);
    ASSERT_EQ(BIO_connect(fd, where, 0), 1);
    BIO_ADDR_free(where);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);
    const std::string line = "hello from quorza\n";
    ASSERT_EQ(SSL_write(s, line.data(), static_cast<int>(line.size())),
              static_cast<int>(line.size()));
    char echoed[64] = {};
    int got = 0;
    while (got < static_cast<int>(line.size())) {
      const int n = SSL_read(s, echoed + got, static_cast<int>(sizeof echoed) - got);
      ASSERT_GT(n, 0) << first_error();
      got += n;
    }
    EXPECT_EQ(std::string(echoed, got), line);
    EXPECT_EQ(SSL_shutdown(s), 0);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

TEST_F(TlsGnutls, GnutlsCliAgainstOurServer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BIO_ADDR* where = loopback(0);
    const int listener = BIO_socket(2, 1, 0, 0);
    ASSERT_EQ(BIO_listen(listener, where, BIO_SOCK_REUSEADDR), 1);
    BIO_SOCK_INFO info{where};
    ASSERT_EQ(BIO_sock_info(listener, BIO_SOCK_INFO_ADDRESS, &info), 1);
    const int port = ntohs(BIO_ADDR_rawport(where));
    BIO_ADDR_free(where);

    qz_test::PeerProcess client;
    if (gnutls_cli_crashes(c)) {
#ifdef QZ_GNUTLS_CLIENT
      ASSERT_TRUE(client.start(
          {QZ_GNUTLS_CLIENT, std::to_string(port), c.gnutls_priority, kUser, kKeyHex}, true));
#else
      QZ_REQUIRE_PEER(false, "the GnuTLS client of the tests (libgnutls28-dev)");
#endif
    } else {
      ASSERT_TRUE(client.start({"gnutls-cli", "127.0.0.1", "-p", std::to_string(port),
                                "--pskusername", kUser, "--pskkey", kKeyHex, "--priority",
                                c.gnutls_priority},
                               true));
    }
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context(c, true);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    EXPECT_EQ(SSL_version(s), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.negotiated);

    ASSERT_TRUE(client.write_input("hello from gnutls\n"));
    char line[64] = {};
    const int n = SSL_read(s, line, sizeof line);
    ASSERT_GT(n, 0) << first_error() << "\n" << client.output();
    EXPECT_EQ(std::string(line, n), "hello from gnutls\n");
    const std::string answer = "answer from quorza\n";
    ASSERT_EQ(SSL_write(s, answer.data(), static_cast<int>(answer.size())),
              static_cast<int>(answer.size()));
    for (int i = 0; i < 200 && client.output().find(answer) == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(client.output().find(answer), std::string::npos) << client.output();
    // At the end of its input the peer sends close_notify and waits for ours.
    client.close_input();
    EXPECT_EQ(SSL_read(s, line, sizeof line), 0);
    EXPECT_EQ(SSL_get_error(s, 0), SSL_ERROR_ZERO_RETURN);
    EXPECT_EQ(SSL_shutdown(s), 1);
    EXPECT_EQ(client.wait(5s), 0) << client.output();
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

}  // namespace
