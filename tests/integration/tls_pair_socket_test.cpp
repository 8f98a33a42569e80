// Our client against our server over non-blocking loopback sockets of the
// stand-in's socket library, through the interface: each version and key
// exchange that needs no certificate completes with both ends stepping in
// turn, and a line travels each way.
#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kTls10 = 0x0301;
constexpr int kTls11 = 0x0302;
constexpr int kTls12 = 0x0303;
constexpr int kTls13 = 0x0304;
constexpr unsigned char kKey[16] = {0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70, 0x81,
                                    0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8, 0x09};

unsigned int client_psk(SSL*, const char*, char* identity, unsigned int max_identity,
                        unsigned char* psk, unsigned int max_psk) {
  if (max_identity < 8 || max_psk < sizeof kKey) return 0;
  std::memcpy(identity, "client1", 8);
  std::memcpy(psk, kKey, sizeof kKey);
  return sizeof kKey;
}

unsigned int server_psk(SSL*, const char* identity, unsigned char* psk, unsigned int max_psk) {
  if (std::strcmp(identity, "client1") != 0 || max_psk < sizeof kKey) return 0;
  std::memcpy(psk, kKey, sizeof kKey);
  return sizeof kKey;
}

struct Case {
  const char* name;
  int version;
  const char* ciphers;  // TLS 1.2 and below
  const char* suites;   // TLS 1.3
  unsigned long options;
  const char* negotiated;
};

const Case kCases[] = {
    {"1.3 psk_dhe_ke", kTls13, nullptr, "TLS_AES_128_GCM_SHA256", 0, "TLS_AES_128_GCM_SHA256"},
    {"1.3 psk_ke", kTls13, nullptr, "TLS_CHACHA20_POLY1305_SHA256", SSL_OP_ALLOW_NO_DHE_KEX,
     "TLS_CHACHA20_POLY1305_SHA256"},
    {"1.2 PSK GCM", kTls12, "PSK-AES128-GCM-SHA256", nullptr, 0, "PSK-AES128-GCM-SHA256"},
    {"1.2 ECDHE-PSK CBC", kTls12, "ECDHE-PSK-AES128-CBC-SHA256", nullptr, 0,
     "ECDHE-PSK-AES128-CBC-SHA256"},
    {"1.2 DHE-PSK ChaCha20", kTls12, "DHE-PSK-CHACHA20-POLY1305", nullptr, 0,
     "DHE-PSK-CHACHA20-POLY1305"},
    {"1.2 AECDH", kTls12, "AECDH-AES128-SHA:@SECLEVEL=0", nullptr, 0, "AECDH-AES128-SHA"},
    {"1.1 PSK CBC", kTls11, "PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, 0, "PSK-AES128-CBC-SHA"},
    {"1.0 ECDHE-PSK CBC", kTls10, "ECDHE-PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, 0,
     "ECDHE-PSK-AES128-CBC-SHA"},
};

class TlsPairSocket : public qz_test::SocketApplicationTest {
 protected:
  SSL_CTX* context(const Case& c, bool server) {
    SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    if (c.ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers), 1);
    if (c.suites != nullptr) EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx, c.suites), 1);
    SSL_CTX_set_options(ctx, c.options);
    if (server) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
      SSL_CTX_set_psk_server_callback(ctx, server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx, client_psk);
    }
    return ctx;
  }

  // A connected pair of non-blocking loopback sockets.
  bool connected(int& client_fd, int& server_fd) {
    int port = 0;
    const int listener = listen_loopback(&port);
    client_fd = listener >= 0 ? connect_loopback(port) : -1;
    server_fd = client_fd >= 0 ? BIO_accept_ex(listener, nullptr, 0) : -1;
    if (listener >= 0) BIO_closesocket(listener);
    return server_fd >= 0 && BIO_socket_nbio(client_fd, 1) == 1 &&
           BIO_socket_nbio(server_fd, 1) == 1;
  }

  // Steps an operation of each side in turn until both are done; a side
  // that only waits is called again, with a short pause when both wait.
  template <typename Client, typename Server>
  static bool both(SSL* client, SSL* server, Client on_client, Server on_server) {
    bool client_done = false;
    bool server_done = false;
    for (int round = 0; round < 2000 && !(client_done && server_done); ++round) {
      bool waited = true;
      if (!client_done) {
        const int r = on_client();
        if (r > 0) {
          client_done = true;
          waited = false;
        } else if (!retry(client, r)) {
          return false;
        }
      }
      if (!server_done) {
        const int r = on_server();
        if (r > 0) {
          server_done = true;
          waited = false;
        } else if (!retry(server, r)) {
          return false;
        }
      }
      if (waited) std::this_thread::sleep_for(1ms);
    }
    return client_done && server_done;
  }

  static bool retry(SSL* s, int r) {
    const int e = SSL_get_error(s, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }

  static std::string first_error() {
    char text[256] = "no error queued";
    if (unsigned long e = ERR_get_error()) ERR_error_string_n(e, text, sizeof text);
    ERR_clear_error();
    return text;
  }
};

TEST_F(TlsPairSocket, EveryVersionAndKeyExchangeCompletesOverNonBlockingSockets) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int client_fd = -1;
    int server_fd = -1;
    ASSERT_TRUE(connected(client_fd, server_fd)) << first_error();
    SSL_CTX* client_ctx = context(c, false);
    SSL_CTX* server_ctx = context(c, true);
    SSL* client = SSL_new(client_ctx);
    SSL* server = SSL_new(server_ctx);
    ASSERT_EQ(SSL_set_fd(client, client_fd), 1);
    ASSERT_EQ(SSL_set_fd(server, server_fd), 1);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);

    EXPECT_TRUE(both(
        client, server, [&] { return SSL_do_handshake(client); },
        [&] { return SSL_do_handshake(server); }))
        << first_error();
    EXPECT_EQ(SSL_version(server), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(client)), c.negotiated);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(server)), c.negotiated);

    char from_client[16] = {};
    char from_server[16] = {};
    bool client_wrote = false;
    bool server_wrote = false;
    EXPECT_TRUE(both(
        client, server,
        [&] {
          if (!client_wrote && SSL_write(client, "ping", 4) == 4) client_wrote = true;
          return client_wrote ? SSL_read(client, from_server, sizeof from_server) : -1;
        },
        [&] {
          if (!server_wrote && SSL_write(server, "pong", 4) == 4) server_wrote = true;
          return server_wrote ? SSL_read(server, from_client, sizeof from_client) : -1;
        }))
        << first_error();
    EXPECT_STREQ(from_client, "ping");
    EXPECT_STREQ(from_server, "pong");

    SSL_free(client);
    SSL_free(server);
    SSL_CTX_free(client_ctx);
    SSL_CTX_free(server_ctx);
    BIO_closesocket(client_fd);
    BIO_closesocket(server_fd);
    ERR_clear_error();
  }
}

}  // namespace
