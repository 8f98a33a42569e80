// Our client and our server joined by a BIO pair: contexts set up for a
// pre-shared key, both handshakes stepped in turn, and one message each way.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "support/opener_fixture.h"
#include "support/tls_versions.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ssl.h"

namespace pair_test {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

using qz_test::kTls10;
using qz_test::kTls11;
using qz_test::kTls12;
using qz_test::kTls13;
constexpr unsigned char kKey[16] = {0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70, 0x81,
                                    0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8, 0x09};

inline unsigned int client_psk(SSL*, const char*, char* identity, unsigned int max_identity,
                               unsigned char* psk, unsigned int max_psk) {
  if (max_identity < 8 || max_psk < sizeof kKey) return 0;
  std::strcpy(identity, "client1");
  std::memcpy(psk, kKey, sizeof kKey);
  return sizeof kKey;
}

inline unsigned int server_psk(SSL*, const char* identity, unsigned char* psk,
                               unsigned int max_psk) {
  if (std::strcmp(identity, "client1") != 0 || max_psk < sizeof kKey) return 0;
  std::memcpy(psk, kKey, sizeof kKey);
  return sizeof kKey;
}

// What a pair of contexts is set up for.
struct Config {
  int version;
  const char* ciphers;  // TLS 1.2 and below
  const char* suites;   // TLS 1.3
  const char* groups;   // null: the default list
  unsigned long options;
};

class PairTest : public qz_test::OpenerTest {
 protected:
  // Every queued error, one per line.
  static std::string errors() {
    std::string text;
    const char* file = nullptr;
    int line = 0;
    while (unsigned long e = ERR_get_error_line(&file, &line)) {
      text += std::string(ERR_error_string(e, nullptr)) + " at " + file + ":" +
              std::to_string(line) + "\n";
    }
    return text;
  }

  // A context of the role with the old-style PSK callbacks.
  static ctx_ptr context(const Config& c, bool server) {
    ctx_ptr ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    if (c.ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), c.ciphers), 1);
    if (c.suites != nullptr) EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.get(), c.suites), 1);
    if (c.groups != nullptr) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>(c.groups)),
                1);
    }
    SSL_CTX_set_options(ctx.get(), c.options);
    if (server) {
      EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);  // DHE-PSK
      SSL_CTX_set_psk_server_callback(ctx.get(), server_psk);
    } else {
      SSL_CTX_set_psk_client_callback(ctx.get(), client_psk);
    }
    return ctx;
  }

  // Joins the two with a BIO pair; through_nbio puts the filter that
  // splits and refuses reads and writes at random in front of each end.
  static void join(SSL* client, SSL* server, bool through_nbio = false) {
    BIO* a = nullptr;
    BIO* b = nullptr;
    ASSERT_EQ(BIO_new_bio_pair(&a, 0, &b, 0), 1);
    if (through_nbio) {
      a = BIO_push(BIO_new(BIO_f_nbio_test()), a);
      b = BIO_push(BIO_new(BIO_f_nbio_test()), b);
    }
    SSL_set_bio(client, a, a);
    SSL_set_bio(server, b, b);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
  }

  // Runs both handshakes until both are done or one fails.
  static bool handshake(SSL* client, SSL* server) {
    for (int round = 0; round < 2000; ++round) {
      const int rc = SSL_do_handshake(client);
      const int rs = SSL_do_handshake(server);
      if (rc == 1 && rs == 1) return true;
      for (auto [s, r] : {std::pair{client, rc}, std::pair{server, rs}}) {
        if (r <= 0 && SSL_get_error(s, r) != SSL_ERROR_WANT_READ &&
            SSL_get_error(s, r) != SSL_ERROR_WANT_WRITE) {
          return false;
        }
      }
    }
    return false;
  }

  // A client and a server of the two contexts, joined; the client offers
  // the session when one is given.
  struct Pair {
    ssl_ptr client;
    ssl_ptr server;
  };
  static Pair pair(SSL_CTX* client_ctx, SSL_CTX* server_ctx, SSL_SESSION* session = nullptr) {
    Pair p{ssl_ptr(SSL_new(client_ctx)), ssl_ptr(SSL_new(server_ctx))};
    if (session != nullptr) EXPECT_EQ(SSL_set_session(p.client.get(), session), 1);
    join(p.client.get(), p.server.get());
    return p;
  }

  // The client's session after a handshake, a message each way (which
  // takes a TLS 1.3 server's tickets) and an orderly close; null when the
  // handshake failed.
  static SSL_SESSION* first_session(SSL_CTX* client_ctx, SSL_CTX* server_ctx) {
    Pair p = pair(client_ctx, server_ctx);
    if (!handshake(p.client.get(), p.server.get())) {
      ADD_FAILURE() << errors();
      return nullptr;
    }
    exchange(p.client.get(), p.server.get());
    close(p);
    return SSL_get1_session(p.client.get());
  }

  // An orderly close of both ends: a connection dropped without one
  // spoils its session.
  static void close(Pair& p) {
    SSL_shutdown(p.client.get());
    SSL_shutdown(p.server.get());
  }

  // Repeats an SSL_read or SSL_write while it only asks to be called
  // again; its last result.
  template <typename Op>
  static int retried(SSL* s, Op op) {
    int n = -1;
    for (int round = 0; round < 200; ++round) {
      n = op();
      if (n > 0) break;
      const int e = SSL_get_error(s, n);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
    }
    return n;
  }

  // One message each way; the client's read also takes the tickets.
  static void exchange(SSL* client, SSL* server) {
    char buf[16] = {};
    ASSERT_EQ(retried(client, [&] { return SSL_write(client, "ping", 4); }), 4) << errors();
    const int n = retried(server, [&] { return SSL_read(server, buf, sizeof buf); });
    ASSERT_EQ(n, 4) << SSL_get_error(server, n) << " " << errors();
    EXPECT_EQ(std::string(buf, 4), "ping");
    ASSERT_EQ(retried(server, [&] { return SSL_write(server, "pong", 4); }), 4) << errors();
    ASSERT_EQ(retried(client, [&] { return SSL_read(client, buf, sizeof buf); }), 4) << errors();
    EXPECT_EQ(std::string(buf, 4), "pong");
  }
};

}  // namespace pair_test
