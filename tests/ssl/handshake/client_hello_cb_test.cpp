// The server's ClientHello callback between our client and our server: it
// sees the client's hello, may pause the handshake and be called again on
// the same hello, and its failure ends the handshake with its own alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ssl/handshake/pair_fixture.h"
#include "tolvane/crypto.h"

namespace {

using namespace pair_test;

constexpr Config kTls13Psk{kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0};

// The vectors are replaced on each call while calls keeps counting, so a test reads the latest
// hello.
struct HelloSeen {
  int calls = 0;
  int pause_first = 0;  // calls answered -1 before the callback lets it go on
  unsigned int legacy_version = 0;
  std::vector<int> extensions;
  std::vector<unsigned char> supported_versions;
};

// Counts the call before anything can return early. A failed query, or a hello without
// supported_versions, returns 0 and so fails the handshake.
int inspect_hello(SSL* s, int*, void* arg) {
  auto* seen = static_cast<HelloSeen*>(arg);
  ++seen->calls;
  seen->legacy_version = SSL_client_hello_get0_legacy_version(s);
  int* types = nullptr;
  size_t count = 0;
  if (SSL_client_hello_get1_extensions_present(s, &types, &count) != 1) return 0;
  seen->extensions.assign(types, types + count);
  // The get1 call hands over an allocated array, which is freed once its entries are copied.
  CRYPTO_free(types, "client_hello_cb_test", __LINE__);
  const unsigned char* body = nullptr;
  size_t len = 0;
  if (SSL_client_hello_get0_ext(s, 43, &body, &len) != 1) return 0;
  // The get0 call only lends the bytes, so they are copied for the test to read after the callback
  // has returned.
  seen->supported_versions.assign(body, body + len);
  // With pause_first at 2, calls 1 and 2 return -1 and call 3 returns 1.
  return seen->calls <= seen->pause_first ? -1 : 1;
}

int refuse_hello(SSL*, int* alert, void*) {
  *alert = SSL_AD_UNRECOGNIZED_NAME;
  return 0;
}

class ClientHelloCb : public PairTest {};

TEST_F(ClientHelloCb, PausesTheHandshakeAndRunsAgainOnTheSameHello) {
  ctx_ptr client_ctx = context(kTls13Psk, false);
  ctx_ptr server_ctx = context(kTls13Psk, true);
  HelloSeen seen;
  seen.pause_first = 2;
  SSL_CTX_set_client_hello_cb(server_ctx.get(), inspect_hello, &seen);
  ssl_ptr client(SSL_new(client_ctx.get()));
  ssl_ptr server(SSL_new(server_ctx.get()));
  join(client.get(), server.get());

  // The client runs first so that its hello is waiting for the server; -1 means it now waits for
  // an answer.
  ASSERT_EQ(SSL_do_handshake(client.get()), -1);
  // The client does not run between these calls, so the server has only the hello it already
  // received.
  for (int pause = 1; pause <= 2; ++pause) {
    const int r = SSL_do_handshake(server.get());
    ASSERT_EQ(r, -1);
    EXPECT_EQ(SSL_get_error(server.get(), r), SSL_ERROR_WANT_CLIENT_HELLO_CB);
    EXPECT_EQ(SSL_want(server.get()), 7);
    EXPECT_EQ(seen.calls, pause);
  }
  ASSERT_TRUE(handshake(client.get(), server.get())) << errors();
  EXPECT_EQ(seen.calls, 3);
  // TLS 1.3 keeps this field at the TLS 1.2 value; the real offer is in supported_versions.
  EXPECT_EQ(seen.legacy_version, 0x0303u);
  // supported_versions lists TLS 1.3 alone; pre_shared_key comes last.
  EXPECT_EQ(seen.supported_versions, (std::vector<unsigned char>{2, 0x03, 0x04}));
  ASSERT_FALSE(seen.extensions.empty());
  EXPECT_EQ(seen.extensions.back(), 41);
  for (int type : {43, 45, 51}) {
    EXPECT_NE(std::find(seen.extensions.begin(), seen.extensions.end(), type),
              seen.extensions.end())
        << type;
  }
  exchange(client.get(), server.get());
}

TEST_F(ClientHelloCb, FailureSendsTheCallbacksAlert) {
  for (const Config& c :
       {kTls13Psk, Config{kTls12, "PSK-AES128-GCM-SHA256", nullptr, nullptr, 0}}) {
    SCOPED_TRACE(c.version);
    ctx_ptr client_ctx = context(c, false);
    ctx_ptr server_ctx = context(c, true);
    SSL_CTX_set_client_hello_cb(server_ctx.get(), refuse_hello, nullptr);
    ssl_ptr client(SSL_new(client_ctx.get()));
    ssl_ptr server(SSL_new(server_ctx.get()));
    join(client.get(), server.get());
    ASSERT_EQ(SSL_do_handshake(client.get()), -1);
    // Both ends share this thread's error queue and ERR_peek_error returns the oldest entry, so
    // the queue is emptied before the side under test runs.
    ERR_clear_error();
    ASSERT_EQ(SSL_do_handshake(server.get()), -1);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_CALLBACK_FAILED) << errors();
    ERR_clear_error();
    // The client now reads the server's alert, which the library reports as a reason of the offset
    // plus the alert number.
    ASSERT_EQ(SSL_do_handshake(client.get()), -1);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_AD_REASON_OFFSET + SSL_AD_UNRECOGNIZED_NAME)
        << errors();
    ERR_clear_error();
  }
}

}  // namespace
