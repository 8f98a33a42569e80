// Our client against our server over non-blocking loopback sockets of the
// stand-in's socket library, through the interface: each version and key
// exchange that needs no certificate completes with both ends stepping in
// turn, and a line travels each way.
#include "integration/socket_application_test.h"
// The call forms above come first, so that the helpers below call through them too.

#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/psk_callbacks.h"
#include "support/queued_error.h"
#include "support/tls_versions.h"

namespace {

using namespace std::chrono_literals;
using namespace qz_test;

// Named arrays with static storage, because psk_context takes them as template arguments and a
// string literal cannot be one.
constexpr char kIdentity[] = "client1";
// 32 hex digits, a 16-byte key.
constexpr char kKeyHex[] = "1a2b3c4d5e6f708192a3b4c5d6e7f809";

struct Case {
  const char* name;
  int version;
  const char* ciphers;  // TLS 1.2 and below
  const char* suites;   // TLS 1.3
  unsigned long options;
  // The cipher name both ends must report, so without the "@SECLEVEL=0" suffix of the list.
  const char* negotiated;
};

// Anonymous key exchange and versions below TLS 1.2 need security level 0. The psk_ke row needs
// its option because a PSK without (EC)DHE is otherwise not negotiated.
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

class TlsPairSocket : public SocketApplicationTest {
 protected:
  // Both ends are built from the same row, so they share version limits, ciphers and key.
  static SSL_CTX* context(const Case& c, bool server) {
    return psk_context<kIdentity, kKeyHex>(server, c.version, c.ciphers, c.suites, c.options);
  }

  // A connected pair of non-blocking loopback sockets.
  bool connected(int& client_fd, int& server_fd) {
    int port = 0;
    const int listener = listen_loopback(&port);
    // A failed step leaves -1 and skips the ones after it; accepting without a connected client
    // would block.
    client_fd = listener >= 0 ? connect_loopback(port) : -1;
    // One thread can connect first and accept afterwards, because the kernel completes the TCP
    // connection in the listener's queue.
    server_fd = client_fd >= 0 ? BIO_accept_ex(listener, nullptr, 0) : -1;
    if (listener >= 0) BIO_closesocket(listener);
    // Switched to non-blocking only now, so that the connect above finishes instead of reporting
    // that it is in progress.
    return server_fd >= 0 && BIO_socket_nbio(client_fd, 1) == 1 &&
           BIO_socket_nbio(server_fd, 1) == 1;
  }

  // Steps an operation of each side in turn until both are done; a side
  // that only waits is called again, with a short pause when both wait.
  template <typename Client, typename Server>
  static bool both(SSL* client, SSL* server, Client on_client, Server on_server) {
    bool client_done = false;
    bool server_done = false;
    // The bound turns a stalled exchange into a failure: 2000 waiting rounds sleep for at least
    // two seconds in all.
    for (int round = 0; round < 2000 && !(client_done && server_done); ++round) {
      bool waited = true;
      if (!client_done) {
        // A side that is done is not called again, so a finished read is not repeated.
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
      // Sleeps whenever no side finished in this round, including when one was already done and
      // the other still waits.
      if (waited) std::this_thread::sleep_for(1ms);
    }
    return client_done && server_done;
  }

  static bool retry(SSL* s, int r) {
    // Has to follow the failed call directly, before the other side runs, since SSL_get_error also
    // looks at the thread's shared error queue.
    const int e = SSL_get_error(s, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }
};

TEST_F(TlsPairSocket, EveryVersionAndKeyExchangeCompletesOverNonBlockingSockets) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int client_fd = -1;
    int server_fd = -1;
    ASSERT_TRUE(connected(client_fd, server_fd)) << first_queued_error();
    SSL_CTX* client_ctx = context(c, false);
    SSL_CTX* server_ctx = context(c, true);
    SSL* client = SSL_new(client_ctx);
    SSL* server = SSL_new(server_ctx);
    ASSERT_EQ(SSL_set_fd(client, client_fd), 1);
    ASSERT_EQ(SSL_set_fd(server, server_fd), 1);
    // SSL_do_handshake needs the role set beforehand, unlike SSL_connect and SSL_accept.
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);

    EXPECT_TRUE(both(
        client, server, [&] { return SSL_do_handshake(client); },
        [&] { return SSL_do_handshake(server); }))
        << first_queued_error();
    EXPECT_EQ(SSL_version(server), c.version);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(client)), c.negotiated);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(server)), c.negotiated);

    // Zero-filled, so the four bytes received stay terminated for the string comparisons.
    char from_client[16] = {};
    char from_server[16] = {};
    bool client_wrote = false;
    bool server_wrote = false;
    EXPECT_TRUE(both(
        client, server,
        [&] {
          // The flag keeps "ping" from being sent again each time the read has to wait. If the
          // write itself waits, the -1 returned stands for its result, and retry reads the reason
          // from the connection.
          if (!client_wrote && SSL_write(client, "ping", 4) == 4) client_wrote = true;
          return client_wrote ? SSL_read(client, from_server, sizeof from_server) : -1;
        },
        [&] {
          if (!server_wrote && SSL_write(server, "pong", 4) == 4) server_wrote = true;
          return server_wrote ? SSL_read(server, from_client, sizeof from_client) : -1;
        }))
        << first_queued_error();
    EXPECT_STREQ(from_client, "ping");
    EXPECT_STREQ(from_server, "pong");

    // SSL_set_fd does not hand over ownership of the descriptors, so they are closed separately
    // below.
    SSL_free(client);
    SSL_free(server);
    SSL_CTX_free(client_ctx);
    SSL_CTX_free(server_ctx);
    BIO_closesocket(client_fd);
    BIO_closesocket(server_fd);
    // Errors left in the queue would otherwise show up in the next row's SSL_get_error and
    // messages.
    ERR_clear_error();
  }
}

}  // namespace
