// Our DTLS client and server end to end over a BIO pair: PSK handshakes of
// DTLS 1.2 and 1.0, with and without the cookie exchange, the stateless
// listen in front of the server, and application data both ways.
#include <cstring>
#include <string>

#include "ssl/d1_local.h"
#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using pair_test::ctx_ptr;
using pair_test::ssl_ptr;

using qz_test::kDtls10;
using qz_test::kDtls12;
const unsigned char kCookie[] = {0xc0, 0x0c, 0x1e, 0x5};

// Hands out the same four bytes for each connection, so verify_cookie can compare with a constant
// instead of recomputing anything from the peer. The length goes back through len, and returning 1
// reports success.
int generate_cookie(SSL*, unsigned char* cookie, unsigned int* len) {
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *len = sizeof kCookie;
  return 1;
}

// The length test comes first, so memcmp never reads beyond the four bytes of kCookie; a cookie of
// any other length is refused with 0.
int verify_cookie(SSL*, const unsigned char* cookie, unsigned int len) {
  return len == sizeof kCookie && std::memcmp(cookie, kCookie, len) == 0;
}

struct DtlsCase {
  const char* what;
  int version;
  const char* ciphers;
  bool cookies;
};

class DtlsPairTest : public pair_test::PairTest {
 protected:
  // The cookie callbacks go on each server context, even when c.cookies is false, because the
  // listen test needs them there. The option alone decides whether the ordinary handshake asks for
  // a cookie.
  static ctx_ptr dtls_context(const DtlsCase& c, bool server) {
    ctx_ptr ctx(SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method()));
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns a context.
    EXPECT_NE(ctx, nullptr);
    // Using one version as both minimum and maximum leaves nothing to negotiate, so a handshake
    // completes at c.version or not at all.
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, c.version, nullptr), 1);
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), c.ciphers), 1);
    if (server) {
      SSL_CTX_set_psk_server_callback(ctx.get(), pair_test::server_psk);
      SSL_CTX_set_cookie_generate_cb(ctx.get(), generate_cookie);
      SSL_CTX_set_cookie_verify_cb(ctx.get(), verify_cookie);
      if (c.cookies) SSL_CTX_set_options(ctx.get(), SSL_OP_COOKIE_EXCHANGE);
    } else {
      SSL_CTX_set_psk_client_callback(ctx.get(), pair_test::client_psk);
    }
    return ctx;
  }

  // A fatal assertion here leaves just this helper; the calling test goes on to its next statement
  // with the failure recorded.
  static void expect_exchange(SSL* client, SSL* server) {
    const std::string ping = "ping over DTLS", pong = "pong";
    ASSERT_EQ(SSL_write(client, ping.data(), static_cast<int>(ping.size())),
              static_cast<int>(ping.size()))
        << errors();
    char buf[64];
    int n = SSL_read(server, buf, sizeof buf);
    // A failed read gives n <= 0, which becomes an empty string and a readable mismatch instead of
    // a negative length passed to the string constructor.
    ASSERT_EQ(std::string(buf, n > 0 ? n : 0), ping) << errors();
    ASSERT_EQ(SSL_write(server, pong.data(), static_cast<int>(pong.size())),
              static_cast<int>(pong.size()));
    n = SSL_read(client, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), pong) << errors();
  }
};

TEST_F(DtlsPairTest, PskHandshakesAndDataBothWays) {
  const DtlsCase cases[] = {
      {"DTLS 1.2 AES-GCM", kDtls12, "PSK-AES128-GCM-SHA256", false},
      {"DTLS 1.2 AES-CCM-8 with cookies", kDtls12, "PSK-AES128-CCM8", true},
      {"DTLS 1.2 AES-CBC", kDtls12, "PSK-AES128-CBC-SHA256", false},
      {"DTLS 1.0 AES-CBC with cookies", kDtls10, "PSK-AES128-CBC-SHA", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctx_ptr client_ctx = dtls_context(c, false), server_ctx = dtls_context(c, true);
    Pair p = pair(client_ctx.get(), server_ctx.get());
    ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
    EXPECT_EQ(SSL_version(p.client.get()), c.version);
    EXPECT_EQ(SSL_version(p.server.get()), c.version);
    expect_exchange(p.client.get(), p.server.get());
    close(p);
  }
}

TEST_F(DtlsPairTest, RefusedCookieEndsTheHandshake) {
  const DtlsCase c{"refused cookie", kDtls12, "PSK-AES128-GCM-SHA256", true};
  ctx_ptr client_ctx = dtls_context(c, false), server_ctx = dtls_context(c, true);
  // Replaces the verify callback that dtls_context installed but keeps the generate callback, so
  // the server still sends a cookie and then refuses it when the client returns it.
  SSL_CTX_set_cookie_verify_cb(server_ctx.get(),
                               [](SSL*, const unsigned char*, unsigned int) { return 0; });
  Pair p = pair(client_ctx.get(), server_ctx.get());
  EXPECT_FALSE(handshake(p.client.get(), p.server.get()));
  bool mismatch = false;
  // The whole queue is searched because other errors may surround the mismatch; ERR_get_error
  // returns 0 once the queue is empty, which ends the loop.
  while (unsigned long e = ERR_get_error()) {
    mismatch = mismatch || ERR_GET_REASON(e) == SSL_R_COOKIE_MISMATCH;
  }
  EXPECT_TRUE(mismatch);
}

TEST_F(DtlsPairTest, ListenVerifiesTheClientBeforeTheHandshake) {
  const DtlsCase c{"listen", kDtls12, "PSK-AES128-GCM-SHA256", false};
  ctx_ptr client_ctx = dtls_context(c, false), server_ctx = dtls_context(c, true);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  BIO_ADDR* peer = BIO_ADDR_new();
  int listened = 0;
  // The client and the listener take turns: a ClientHello without a cookie, the request for one,
  // then the ClientHello that carries it. Ten rounds bound a stalled exchange, and a negative
  // result also ends the loop and fails the assertion below.
  for (int round = 0; round < 10 && listened == 0; round++) {
    SSL_do_handshake(p.client.get());
    listened = DTLSv1_listen(p.server.get(), peer);
  }
  // Freed before the assertions, since a failing ASSERT returns from the test at once.
  BIO_ADDR_free(peer);
  ASSERT_EQ(listened, 1) << errors();
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  expect_exchange(p.client.get(), p.server.get());
  close(p);
}

// The client's first flight is lost: nothing happens before its timer
// expires, then the flight goes out again and the handshake completes.
TEST_F(DtlsPairTest, ExpiredTimerResendsALostFlight) {
  const DtlsCase c{"lost ClientHello", kDtls12, "PSK-AES128-GCM-SHA256", false};
  ctx_ptr client_ctx = dtls_context(c, false), server_ctx = dtls_context(c, true);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  char lost[2048];
  // What the client writes waits in the server's read BIO, so reading it here loses the flight
  // before the server has seen it.
  ASSERT_GT(BIO_read(p.server->rbio, lost, sizeof lost), 0);
  EXPECT_EQ(DTLSv1_handle_timeout(p.client.get()), 0);
  EXPECT_EQ(BIO_ctrl_pending(p.server->rbio), 0u);
  // The deadline is an absolute time, so moving it into the past expires the timer without any
  // sleeping.
  p.client->d1->next_timeout = {1, 0};  // long past
  EXPECT_EQ(DTLSv1_handle_timeout(p.client.get()), 1);
  EXPECT_GT(BIO_ctrl_pending(p.server->rbio), 0u);
  // The resend doubles the wait: the initial second becomes 2,000,000 microseconds.
  EXPECT_EQ(p.client->d1->timeout_duration_us, 2000000u);
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  expect_exchange(p.client.get(), p.server.get());
  // The answered flight stopped the timer.
  EXPECT_EQ(p.client->d1->num_alerts, 0u);
  close(p);
}

// A server that never answers: twelve expiries resend the flight, the
// thirteenth ends the connection without an alert.
TEST_F(DtlsPairTest, ClientGivesUpAfterTwelveExpiries) {
  const DtlsCase c{"silent server", kDtls12, "PSK-AES128-GCM-SHA256", false};
  ctx_ptr client_ctx = dtls_context(c, false), server_ctx = dtls_context(c, true);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  char lost[2048];
  for (int expiry = 1; expiry <= 12; expiry++) {
    // Earlier copies are thrown away so that unread flights do not pile up in the pair and block
    // the next resend.
    while (BIO_read(p.server->rbio, lost, sizeof lost) > 0) {
    }
    // Backdated in each round, because a resend starts the timer again with a new deadline.
    p.client->d1->next_timeout = {1, 0};
    ASSERT_EQ(DTLSv1_handle_timeout(p.client.get()), 1) << expiry << errors();
  }
  // Emptied once more, so that the pending count checked below covers just what the thirteenth
  // expiry writes.
  while (BIO_read(p.server->rbio, lost, sizeof lost) > 0) {
  }
  p.client->d1->next_timeout = {1, 0};
  EXPECT_EQ(DTLSv1_handle_timeout(p.client.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_READ_TIMEOUT_EXPIRED);
  ERR_clear_error();
  EXPECT_EQ(BIO_ctrl_pending(p.server->rbio), 0u);  // nothing sent, no alert
  EXPECT_EQ(SSL_do_handshake(p.client.get()), -1);
  ERR_clear_error();
}

TEST_F(DtlsPairTest, DataMtuFollowsTheNegotiatedSuite) {
  const DtlsCase c{"mtu", kDtls12, "PSK-AES128-GCM-SHA256", false};
  ctx_ptr client_ctx = dtls_context(c, false), server_ctx = dtls_context(c, true);
  Pair p = pair(client_ctx.get(), server_ctx.get());
  // Without this option the library may ask the BIO for an MTU and replace the value set next.
  SSL_set_options(p.client.get(), SSL_OP_NO_QUERY_MTU);
  ASSERT_EQ(SSL_set_mtu(p.client.get(), 1200), 1200);
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  // Overhead is known once a suite is chosen, hence the check after the handshake: 1200 less 13
  // for the record header, 8 for the explicit nonce and 16 for the GCM tag leaves 1163.
  EXPECT_EQ(DTLS_get_data_mtu(p.client.get()), 1200u - 13 - 8 - 16);
  close(p);
}

}  // namespace
