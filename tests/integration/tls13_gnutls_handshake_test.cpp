// TLS 1.3 handshakes with GnuTLS in both roles: each key-share group with
// the key, the key alone, each suite, a HelloRetryRequest from either side,
// middlebox compatibility on and off, padded records. Each case completes
// and a line travels both ways. TLS_AES_256_GCM_SHA384 is not among them:
// GnuTLS binds an external key to SHA-256, so only a session's key of that
// suite could carry it (tls13_gnutls_aes256_test, with certificates).
#include "integration/tls13_gnutls_fixture.h"

namespace {

using namespace std::chrono_literals;
using qz_test::PeerProcess;
using qz_test::seen_messages;

constexpr unsigned kOurClient = 1;
constexpr unsigned kOurServer = 2;
constexpr unsigned kBothRoles = kOurClient | kOurServer;

struct Case {
  const char* name;
  std::string peer_priority;  // after the common TLS 1.3 priority
  const char* suite;
  int key_bits;                  // of the agreed group; 0 without one
  const char* groups = nullptr;  // ours
  unsigned roles = kBothRoles;
  bool retry = false;  // a HelloRetryRequest is expected
  unsigned long set_options = 0;
  unsigned long clear_options = 0;
  std::size_t padding = 0;
  std::vector<std::string> peer_arguments = {};
};

const std::string kOnly = ":-GROUP-ALL:+GROUP-";
const char kAes128Gcm[] = "TLS_AES_128_GCM_SHA256";

const Case kCases[] = {
    {"X25519", kOnly + "X25519", kAes128Gcm, 253, "X25519"},
    {"P-256", kOnly + "SECP256R1", kAes128Gcm, 256, "P-256"},
    {"P-384", kOnly + "SECP384R1", kAes128Gcm, 384, "P-384"},
    {"P-521", kOnly + "SECP521R1", kAes128Gcm, 521, "P-521"},
    {"X448", kOnly + "X448", kAes128Gcm, 448, "X448"},
    {"key alone", ":-KX-ALL:+PSK", kAes128Gcm, 0, nullptr, kBothRoles, false,
     SSL_OP_ALLOW_NO_DHE_KEX},
    {"ChaCha20-Poly1305", kOnly + "X25519:-CIPHER-ALL:+CHACHA20-POLY1305",
     "TLS_CHACHA20_POLY1305_SHA256", 253},
    {"AES-128-CCM", kOnly + "X25519:-CIPHER-ALL:+AES-128-CCM", "TLS_AES_128_CCM_SHA256", 253},
    {"AES-128-CCM-8", kOnly + "X25519:-CIPHER-ALL:+AES-128-CCM-8", "TLS_AES_128_CCM_8_SHA256", 253},
    // Our client shares X25519 only; the peer takes P-256 alone.
    {"retry asked by the peer", kOnly + "SECP256R1", kAes128Gcm, 256, "X25519:P-256", kOurClient,
     true},
    // The peer shares its first group only; ours takes the second.
    {"retry asked by us",
     kOnly + "X25519:+GROUP-SECP256R1",
     kAes128Gcm,
     256,
     "P-256",
     kOurServer,
     true,
     0,
     0,
     0,
     {"--single-key-share"}},
    {"middlebox compatibility off", kOnly + "X25519", kAes128Gcm, 253, nullptr, kBothRoles, false,
     0, SSL_OP_ENABLE_MIDDLEBOX_COMPAT},
    {"records padded to 512", kOnly + "X25519", kAes128Gcm, 253, nullptr, kBothRoles, false, 0, 0,
     512},
};

class Tls13GnutlsHandshake : public qz_test::Tls13GnutlsTest {
 protected:
  SSL_CTX* context_for(const Case& c, bool server) {
    SSL_CTX* ctx = context(server);
    const std::string suites = c.suite == std::string(kAes128Gcm)
                                   ? std::string(kAes128Gcm)
                                   : std::string(c.suite) + ":" + kAes128Gcm;
    EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx, suites.c_str()), 1);
    if (c.groups != nullptr) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>(c.groups)), 1);
    }
    SSL_CTX_set_options(ctx, c.set_options);
    SSL_CTX_clear_options(ctx, c.clear_options);
    if (c.padding != 0) EXPECT_EQ(SSL_CTX_set_block_padding(ctx, c.padding), 1);
    return ctx;
  }

  // What both roles check once the handshake is done.
  void expect_agreed(const Case& c, SSL* s) {
    EXPECT_EQ(SSL_version(s), qz_test::kTls13);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), c.suite);
    EVP_PKEY* key = nullptr;
    SSL_ctrl(s, SSL_CTRL_GET_PEER_TMP_KEY, 0, &key);
    EXPECT_EQ(key == nullptr ? 0 : EVP_PKEY_bits(key), c.key_bits);
    EVP_PKEY_free(key);
    EXPECT_EQ(seen_messages().retry_requests, c.retry ? 1 : 0);
    // Without compatibility mode neither side sends change_cipher_spec;
    // with it our side sends one.
    if ((c.clear_options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0) {
      EXPECT_EQ(seen_messages().change_cipher_specs, 0);
    } else {
      EXPECT_GE(seen_messages().change_cipher_specs, 1);
    }
  }
};

TEST_F(Tls13GnutlsHandshake, OurClientAgainstGnutlsServ) {
  for (const Case& c : kCases) {
    if ((c.roles & kOurClient) == 0) continue;
    SCOPED_TRACE(c.name);
    seen_messages() = {};
    PeerProcess server;
    int port = 0;
    ASSERT_TRUE(
        start_server(server, port, qz_test::kTls13Priority + c.peer_priority, c.peer_arguments))
        << server.output();
    SSL_CTX* ctx = context_for(c, false);
    SSL* s = SSL_new(ctx);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    EXPECT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    expect_agreed(c, s);
    EXPECT_TRUE(echoes(s, "hello from quorza\n"));
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

TEST_F(Tls13GnutlsHandshake, GnutlsCliAgainstOurServer) {
  for (const Case& c : kCases) {
    if ((c.roles & kOurServer) == 0) continue;
    SCOPED_TRACE(c.name);
    seen_messages() = {};
    int port = 0;
    const int listener = listen_loopback(&port);
    ASSERT_GE(listener, 0);
    PeerProcess client;
    ASSERT_TRUE(
        start_client(client, port, qz_test::kTls13Priority + c.peer_priority, c.peer_arguments));
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context_for(c, true);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    EXPECT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    expect_agreed(c, s);
    EXPECT_TRUE(exchanges(s, client, "hello from gnutls\n"));
    EXPECT_TRUE(closes(s, client));
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

// A stateless first answer: a HelloRetryRequest with our cookie, which
// gnutls-cli returns in its second ClientHello. GnuTLS takes no retry
// request without a group in it, so ours asks for a share of P-256 too.
constexpr unsigned char kCookie[] = "quorza cookie 7";

int make_cookie(SSL*, unsigned char* cookie, size_t* size) {
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *size = sizeof kCookie;
  return 1;
}

int check_cookie(SSL*, const unsigned char* cookie, size_t size) {
  return size == sizeof kCookie && std::memcmp(cookie, kCookie, size) == 0 ? 1 : 0;
}

TEST_F(Tls13GnutlsHandshake, GnutlsCliReturnsOurStatelessCookie) {
  int port = 0;
  const int listener = listen_loopback(&port);
  ASSERT_GE(listener, 0);
  PeerProcess client;
  ASSERT_TRUE(start_client(client, port,
                           std::string(qz_test::kTls13Priority) + kOnly + "X25519:+GROUP-SECP256R1",
                           {"--single-key-share"}));
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL_CTX* ctx = context(true);
  SSL_CTX_set_stateless_cookie_generate_cb(ctx, make_cookie);
  SSL_CTX_set_stateless_cookie_verify_cb(ctx, check_cookie);
  ASSERT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>("P-256")), 1);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  EXPECT_EQ(SSL_accept_stateless(s), 0) << first_error() << "\n" << client.output();
  EXPECT_EQ(SSL_accept_stateless(s), 1) << first_error() << "\n" << client.output();
  EXPECT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  EXPECT_EQ(seen_messages().retry_requests, 1);
  EXPECT_TRUE(exchanges(s, client, "hello from gnutls\n"));
  EXPECT_TRUE(closes(s, client));
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

// Our server, once the client's Finished is in, ends the client: its
// socket is gone before our tickets go out.
PeerProcess* leaving_client = nullptr;

void end_client_after_finished(int write_p, int, int content_type, const void* buf, size_t len,
                               SSL*, void*) {
  if (write_p == 0 && content_type == 22 && len > 0 &&
      static_cast<const unsigned char*>(buf)[0] == 20 && leaving_client != nullptr) {
    leaving_client->stop();
    std::this_thread::sleep_for(50ms);
  }
}

TEST_F(Tls13GnutlsHandshake, ClientLeavingAfterItsFinishedLeavesOurHandshakeGood) {
  int port = 0;
  const int listener = listen_loopback(&port);
  ASSERT_GE(listener, 0);
  PeerProcess client;
  ASSERT_TRUE(start_client(client, port, std::string(qz_test::kTls13Priority) + kOnly + "X25519"));
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL_CTX* ctx = context(true);
  SSL* s = SSL_new(ctx);
  leaving_client = &client;
  SSL_set_msg_callback(s, end_client_after_finished);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  EXPECT_EQ(SSL_accept(s), 1) << first_error();
  leaving_client = nullptr;
  EXPECT_EQ(ERR_peek_error(), 0u) << first_error();
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

}  // namespace
