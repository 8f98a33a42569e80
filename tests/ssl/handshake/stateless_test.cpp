// A stateless TLS 1.3 server between our client and our server: the first
// ClientHello earns a HelloRetryRequest with a cookie, and the second one
// brings the cookie back and completes the handshake.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;

constexpr Config kTls13Psk{kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0};
constexpr unsigned char kCookie[] = {'c', 'o', 'o', 'k', 'i', 'e', '-', '7'};

struct CookieLog {
  bool accept = true;
  int made = 0;
  int checked = 0;
};
CookieLog* cookies;

int make_cookie(SSL*, unsigned char* cookie, size_t* len) {
  ++cookies->made;
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *len = sizeof kCookie;
  return 1;
}

int check_cookie(SSL*, const unsigned char* cookie, size_t len) {
  ++cookies->checked;
  return cookies->accept && len == sizeof kCookie && std::memcmp(cookie, kCookie, len) == 0;
}

class Stateless : public PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    cookies = &log_;
    client_ctx_ = context(kTls13Psk, false);
    server_ctx_ = context(kTls13Psk, true);
    SSL_CTX_set_stateless_cookie_generate_cb(server_ctx_.get(), make_cookie);
    SSL_CTX_set_stateless_cookie_verify_cb(server_ctx_.get(), check_cookie);
  }
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    PairTest::TearDown();
  }
  CookieLog log_;
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

// What the server's ClientHello callback saw of the cookie extension.
struct HelloCookies {
  int hellos = 0;
  std::vector<unsigned char> cookie;  // of the last hello
};

int see_cookie(SSL* s, int*, void* arg) {
  auto* seen = static_cast<HelloCookies*>(arg);
  ++seen->hellos;
  const unsigned char* body = nullptr;
  size_t len = 0;
  seen->cookie.clear();
  if (SSL_client_hello_get0_ext(s, 44, &body, &len) == 1) seen->cookie.assign(body, body + len);
  return 1;
}

// In middlebox mode the client's ChangeCipherSpec comes between its two
// hellos: the stateless server drops it and waits for the second hello,
// which carries the server's cookie back.
TEST_F(Stateless, HelloRetryRequestCarriesACookieTheClientReturns) {
  for (bool middlebox : {true, false}) {
    SCOPED_TRACE(middlebox ? "middlebox" : "no middlebox");
    log_ = {};
    HelloCookies seen;
    SSL_CTX_set_client_hello_cb(server_ctx_.get(), see_cookie, &seen);
    if (!middlebox) SSL_CTX_clear_options(client_ctx_.get(), SSL_OP_ENABLE_MIDDLEBOX_COMPAT);
    Pair p = pair(client_ctx_.get(), server_ctx_.get());
    ASSERT_EQ(SSL_connect(p.client.get()), -1);
    // The client's key share would do: a stateless server still asks again.
    ASSERT_EQ(SSL_accept_stateless(p.server.get()), 0) << errors();
    EXPECT_EQ(log_.made, 1);
    EXPECT_TRUE(seen.cookie.empty());
    ASSERT_EQ(SSL_connect(p.client.get()), -1);
    EXPECT_EQ(SSL_get_error(p.client.get(), -1), SSL_ERROR_WANT_READ);
    if (middlebox) {
      ASSERT_EQ(SSL_accept_stateless(p.server.get()), -1);
      EXPECT_EQ(ERR_peek_error(), 0u) << errors();
      EXPECT_EQ(seen.hellos, 1);
    }
    // The second hello passes the cookie check; the handshake goes on from it.
    ASSERT_EQ(SSL_accept_stateless(p.server.get()), 1) << errors();
    EXPECT_EQ(log_.checked, 1);
    EXPECT_EQ(seen.hellos, 2);
    ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
    close(p);
    // A 2-byte length, the server's 15 bytes of fields, the SHA-256
    // transcript hash, our application cookie with its length, the MAC.
    ASSERT_EQ(seen.cookie.size(), 2 + 15 + 32 + 1 + sizeof kCookie + 32);
    EXPECT_EQ(size_t{seen.cookie[0]} << 8 | seen.cookie[1], seen.cookie.size() - 2);
    const unsigned char* app = seen.cookie.data() + seen.cookie.size() - 32 - sizeof kCookie;
    EXPECT_EQ(app[-1], sizeof kCookie);
    EXPECT_EQ(std::memcmp(app, kCookie, sizeof kCookie), 0);
  }
}

}  // namespace
