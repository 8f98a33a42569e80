// A PSK handshake between our client and our server while allocations
// fail from the n-th on, for every n until the handshake completes: each
// failure ends in an error, never in a crash or a block left behind.
#include <gtest/gtest.h>

#include "support/counting_allocator.h"
#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;
using qz_test::counting_allocator;

struct Case {
  const char* name;
  Config config;
};

const Case kCases[] = {
    {"1.3 psk_dhe_ke X25519", {kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0}},
    {"1.2 ECDHE-PSK", {kTls12, "ECDHE-PSK-AES128-CBC-SHA256", nullptr, nullptr, 0}},
};

class AllocFailure : public PairTest {
 protected:
  // Steps both handshakes; true when both complete. A side that fails
  // must have queued an error (checked at once: the other side's next call
  // clears the thread's queue).
  static bool handshake_or_error(SSL* client, SSL* server, int succeeding) {
    for (int round = 0; round < 200; ++round) {
      int done = 0;
      for (SSL* s : {client, server}) {
        const int r = SSL_do_handshake(s);
        if (r == 1) {
          ++done;
          continue;
        }
        const int e = SSL_get_error(s, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
          EXPECT_EQ(e, SSL_ERROR_SSL) << succeeding;
          EXPECT_NE(ERR_peek_error(), 0u) << succeeding;
          return false;
        }
      }
      if (done == 2) return true;
    }
    // Both waiting for the other: a failure that the peer never heard of.
    ADD_FAILURE() << "stalled at " << succeeding;
    return false;
  }
};

TEST_F(AllocFailure, EveryFailedAllocationEndsInAnErrorAndLeavesNothing) {
  ASSERT_TRUE(counting_allocator::install());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ctx_ptr client_ctx = context(c.config, false);
    ctx_ptr server_ctx = context(c.config, true);
    // The error queue exists before allocations fail.
    ERR_put_error(ERR_LIB_SSL, 0, 0, "test", 0);
    ERR_clear_error();
    bool completed = false;
    int succeeding = 0;
    for (; !completed && succeeding < 20000; ++succeeding) {
      const int before = counting_allocator::live_blocks;
      counting_allocator::allocations_left = succeeding;
      {
        ssl_ptr client(SSL_new(client_ctx.get()));
        ssl_ptr server(SSL_new(server_ctx.get()));
        if (client != nullptr && server != nullptr) {
          BIO* a = nullptr;
          BIO* b = nullptr;
          if (BIO_new_bio_pair(&a, 0, &b, 0) == 1) {
            SSL_set_bio(client.get(), a, a);
            SSL_set_bio(server.get(), b, b);
            SSL_set_connect_state(client.get());
            SSL_set_accept_state(server.get());
            completed = handshake_or_error(client.get(), server.get(), succeeding);
          }
        }
        counting_allocator::allocations_left = -1;
      }
      ERR_clear_error();
      EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
      if (HasFailure()) return;  // one fault at a time, not a cascade
    }
    EXPECT_TRUE(completed);
    // The sweep went through the whole handshake, not just its set-up.
    EXPECT_GT(succeeding, 100);
  }
}

}  // namespace
