// Early data between our client and our server on a resumed TLS 1.3
// session: accepted, refused by the server's callback, and refused when the
// same ticket comes back a second time.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;

constexpr Config kTls13Psk{kTls13, nullptr, "TLS_AES_128_GCM_SHA256", "X25519", 0};
constexpr char kEarly[] = "early words";
// The array has 12 bytes with its terminating null; 11 are sent, so the server's text compares
// equal to kEarly.
constexpr size_t kEarlyLen = sizeof kEarly - 1;

// The answer is read through the pointer at each call, so a test can change it between connections
// without registering the callback again.
int allow_early(SSL*, void* arg) { return *static_cast<int*>(arg); }

class EarlyData : public PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    client_ctx_ = context(kTls13Psk, false);
    server_ctx_ = context(kTls13Psk, true);
    // Set before the first session is made, because the ticket carries the server's limit; the
    // last check in SetUp confirms that it arrived.
    ASSERT_EQ(SSL_CTX_set_max_early_data(server_ctx_.get(), 1024), 1);
    session_ = first_session(client_ctx_.get(), server_ctx_.get());
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(SSL_SESSION_get_max_early_data(session_), 1024u);
  }
  void TearDown() override {
    SSL_SESSION_free(session_);
    client_ctx_.reset();
    server_ctx_.reset();
    PairTest::TearDown();
  }

  // Sends early data on the session and lets the server read it; returns
  // what the server read as early data. Both handshakes complete.
  std::string early_round(Pair& p) {
    size_t written = 0;
    // This comes before any handshake call: it sends the ClientHello and the early data behind it,
    // using the keys of the resumed session.
    EXPECT_EQ(SSL_write_early_data(p.client.get(), kEarly, kEarlyLen, &written), 1) << errors();
    EXPECT_EQ(written, kEarlyLen);
    std::string read;
    char buf[64];
    // The limit keeps a stalled exchange from looping for ever; the handshake check after the loop
    // then reports it.
    for (int round = 0; round < 20; ++round) {
      size_t n = 0;
      const int r = SSL_read_early_data(p.server.get(), buf, sizeof buf, &n);
      // This result also covers a server that merely lacks input, so only a want-read or
      // want-write is accepted before the client gets a turn.
      if (r == SSL_READ_EARLY_DATA_ERROR) {
        const int e = SSL_get_error(p.server.get(), 0);
        EXPECT_TRUE(e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) << errors();
        if (SSL_do_handshake(p.client.get()) != 1) {
          const int ce = SSL_get_error(p.client.get(), 0);
          EXPECT_TRUE(ce == SSL_ERROR_WANT_READ || ce == SSL_ERROR_WANT_WRITE) << errors();
        }
        continue;
      }
      // When the server refuses early data nothing is appended, and the function returns an empty
      // string.
      read.append(buf, n);
      if (r == SSL_READ_EARLY_DATA_FINISH) break;
      // The client's end of early data comes with the rest of its flight.
      if (SSL_do_handshake(p.client.get()) != 1) {
        const int ce = SSL_get_error(p.client.get(), 0);
        EXPECT_TRUE(ce == SSL_ERROR_WANT_READ || ce == SSL_ERROR_WANT_WRITE) << errors();
      }
    }
    EXPECT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
    return read;
  }

  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
  // Owned by the fixture and freed in TearDown, so a test that replaces it must free the old one
  // first.
  SSL_SESSION* session_ = nullptr;
};

TEST_F(EarlyData, AcceptedOnAFreshTicket) {
  Pair p = pair(client_ctx_.get(), server_ctx_.get(), session_);
  EXPECT_EQ(early_round(p), kEarly);
  EXPECT_EQ(SSL_get_early_data_status(p.client.get()), SSL_EARLY_DATA_ACCEPTED);
  EXPECT_EQ(SSL_get_early_data_status(p.server.get()), SSL_EARLY_DATA_ACCEPTED);
  EXPECT_EQ(SSL_session_reused(p.server.get()), 1);
  exchange(p.client.get(), p.server.get());
}

// Both rounds offer the same session. The first is refused by the callback, the second although
// the callback agrees.
TEST_F(EarlyData, RefusedByTheCallbackOrOnASecondUse) {
  int allow = 0;
  SSL_CTX_set_allow_early_data_cb(server_ctx_.get(), allow_early, &allow);
  {
    SCOPED_TRACE("callback says no");
    Pair p = pair(client_ctx_.get(), server_ctx_.get(), session_);
    EXPECT_EQ(early_round(p), "");
    EXPECT_EQ(SSL_get_early_data_status(p.client.get()), SSL_EARLY_DATA_REJECTED);
    EXPECT_EQ(SSL_get_early_data_status(p.server.get()), SSL_EARLY_DATA_REJECTED);
    exchange(p.client.get(), p.server.get());
    close(p);
  }
  // The callback holds the address of allow, so it now says yes and the refusal below must come
  // from the ticket's earlier use.
  allow = 1;
  {
    SCOPED_TRACE("replayed ticket");
    Pair p = pair(client_ctx_.get(), server_ctx_.get(), session_);
    EXPECT_EQ(early_round(p), "");
    EXPECT_EQ(SSL_get_early_data_status(p.client.get()), SSL_EARLY_DATA_REJECTED);
    EXPECT_EQ(SSL_get_early_data_status(p.server.get()), SSL_EARLY_DATA_REJECTED);
    exchange(p.client.get(), p.server.get());
  }
}

// Without anti-replay protection the server takes the same ticket's early
// data again.
TEST_F(EarlyData, ReplayAcceptedWithoutAntiReplay) {
  // The session from SetUp was issued with anti-replay protection on, so it is dropped and a new
  // one is obtained after the option is set.
  SSL_SESSION_free(session_);
  SSL_CTX_set_options(server_ctx_.get(), SSL_OP_NO_ANTI_REPLAY);
  session_ = first_session(client_ctx_.get(), server_ctx_.get());
  ASSERT_NE(session_, nullptr);
  // Both passes offer the same session, and the second must deliver the early data just as the
  // first did.
  for (int use = 1; use <= 2; ++use) {
    SCOPED_TRACE(use);
    Pair p = pair(client_ctx_.get(), server_ctx_.get(), session_);
    EXPECT_EQ(early_round(p), kEarly);
    EXPECT_EQ(SSL_get_early_data_status(p.server.get()), SSL_EARLY_DATA_ACCEPTED);
    exchange(p.client.get(), p.server.get());
    close(p);
  }
}

}  // namespace
