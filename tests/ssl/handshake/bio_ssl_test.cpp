// The TLS filter BIO over our own PSK pair: handshakes and data through
// the filters, retry flags, renegotiation by bytes and by time, the
// control commands with and without a connection, and the chain helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssl/bio_ssl_local.h"
#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;

// The renegotiation tests depend on TLS 1.2, as TLS 1.3 has no renegotiation.
const Config kTls12Psk{kTls12, "PSK-AES128-GCM-SHA256", nullptr, nullptr, 0};

class BioSslTest : public PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    cctx_ = context(kTls12Psk, false);
    sctx_ = context(kTls12Psk, true);
  }
  // Frees whatever client_ and server_ still point at, so a test that frees a chain itself must
  // null the member, and one that puts a BIO in front must store the new head. The contexts are
  // reset here because the members' destructors would run only after the base TearDown.
  void TearDown() override {
    BIO_free_all(client_);
    BIO_free_all(server_);
    cctx_.reset();
    sctx_.reset();
    PairTest::TearDown();
  }

  // A client filter and a server filter, each pushed in front of one end
  // of a BIO pair.
  void join_filters() {
    // The second argument picks the role: 1 makes a client, 0 a server.
    client_ = BIO_new_ssl(cctx_.get(), 1);
    server_ = BIO_new_ssl(sctx_.get(), 0);
    ASSERT_NE(client_, nullptr);
    ASSERT_NE(server_, nullptr);
    BIO* a = nullptr;
    BIO* b = nullptr;
    ASSERT_EQ(BIO_new_bio_pair(&a, 0, &b, 0), 1);
    // Pushing the transport behind the filter is what connects the SSL to it; no SSL_set_bio call
    // follows.
    BIO_push(client_, a);
    BIO_push(server_, b);
  }

  // The pointer is borrowed: the filter keeps its reference, so callers must not free it.
  static SSL* ssl_of(BIO* filter) {
    SSL* s = nullptr;
    EXPECT_EQ(BIO_get_ssl(filter, &s), 1);
    return s;
  }
  static BIO_SSL* state_of(BIO* filter) { return static_cast<BIO_SSL*>(BIO_get_data(filter)); }

  // Steps both filters in turn until both report success in the same round. A failure that asks
  // for a retry only means waiting for the peer; any other ends the loop with false, as do 200
  // rounds without an end.
  bool handshake_filters() {
    for (int round = 0; round < 200; ++round) {
      const long rc = BIO_do_handshake(client_);
      const long rs = BIO_do_handshake(server_);
      if (rc == 1 && rs == 1) return true;
      if ((rc <= 0 && !BIO_should_retry(client_)) || (rs <= 0 && !BIO_should_retry(server_))) {
        return false;
      }
    }
    return false;
  }

  // Writes through one filter and reads it all back from the other; the
  // reader's and the writer's handshakes (renegotiations) run meanwhile.
  void send(BIO* from, BIO* to, std::size_t size) {
    const std::string data(size, 'r');
    std::size_t written = 0, got = 0;
    std::string received;
    // Ends when everything has been read, not when it has been written. The round limit turns a
    // stall into a mismatch at the final comparison.
    for (int round = 0; round < 400 && got < size; ++round) {
      if (written < size) {
        // A write may take only part of the data, so the next one starts at the first byte not yet
        // taken.
        const int n = BIO_write(from, data.data() + written, static_cast<int>(size - written));
        if (n > 0)
          written += static_cast<std::size_t>(n);
        else
          ASSERT_TRUE(BIO_should_retry(from)) << errors();
      }
      // Smaller than some of the transfers: 3000 bytes need at least two reads.
      char buf[2048];
      const int n = BIO_read(to, buf, sizeof buf);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        received.append(buf, static_cast<std::size_t>(n));
      } else {
        // A fatal ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(BIO_should_retry(to)) << errors();
      }
      // The sender reads too, so that it takes its part of a renegotiation.
      if (BIO_read(from, buf, sizeof buf) > 0) ADD_FAILURE() << "unexpected data";
    }
    EXPECT_EQ(received, data);
  }

  ctx_ptr cctx_, sctx_;
  // Owning raw pointers to the heads of the two chains.
  BIO* client_ = nullptr;
  BIO* server_ = nullptr;
};

TEST_F(BioSslTest, DataTravelsThroughTheFiltersAndAnEmptyReadAsksForARetry) {
  join_filters();
  ASSERT_TRUE(handshake_filters()) << errors();
  send(client_, server_, 1000);
  send(server_, client_, 3000);
  char buf[16];
  // No data on an open connection gives -1 with the read-retry flags, and a retry reason of 0
  // because it is an ordinary wait for input.
  EXPECT_EQ(BIO_read(client_, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_read(client_));
  EXPECT_TRUE(BIO_should_retry(client_));
  EXPECT_EQ(BIO_get_retry_reason(client_), 0);
  EXPECT_EQ(BIO_puts(client_, "line"), 4);
  EXPECT_EQ(BIO_read(server_, buf, sizeof buf), 4);
}

TEST_F(BioSslTest, RenegotiationStartsAfterMoreThanTheByteBudget) {
  join_filters();
  ASSERT_TRUE(handshake_filters()) << errors();
  // The setter returns the previous budget and ignores values below 512. The third call proves it:
  // it returns 512, so the 511 of the first call was never stored.
  EXPECT_EQ(BIO_set_ssl_renegotiate_bytes(client_, 511), 0);
  EXPECT_EQ(BIO_set_ssl_renegotiate_bytes(client_, 512), 0);
  EXPECT_EQ(BIO_set_ssl_renegotiate_bytes(client_, 511), 512);
  // Exactly 512 bytes do not exceed the budget; the single byte sent next makes 513 and starts the
  // renegotiation.
  send(client_, server_, 512);
  EXPECT_EQ(BIO_get_num_renegotiates(client_), 0);
  send(client_, server_, 1);
  EXPECT_EQ(BIO_get_num_renegotiates(client_), 1);
  // Only requested so far. The client needs the server's answer, which the transfers in both
  // directions below bring it.
  EXPECT_EQ(SSL_renegotiate_pending(ssl_of(client_)), 1);
  send(client_, server_, 100);
  send(server_, client_, 100);
  EXPECT_EQ(SSL_renegotiate_pending(ssl_of(client_)), 0);
  // The renegotiation shows in the total of the client, which asked for it; the server, which only
  // answered, stays at 0.
  EXPECT_EQ(SSL_ctrl(ssl_of(server_), SSL_CTRL_GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 0);
  EXPECT_GE(SSL_ctrl(ssl_of(client_), SSL_CTRL_GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 1);
}

TEST_F(BioSslTest, RenegotiationStartsWhenThePeriodHasPassed) {
  join_filters();
  ASSERT_TRUE(handshake_filters()) << errors();
  // Unlike a small byte budget, a short period is not ignored: 30 is stored as 5 seconds, which
  // the next call returns as the previous value. 60 is stored as given.
  EXPECT_EQ(BIO_set_ssl_renegotiate_timeout(client_, 30), 0);
  EXPECT_EQ(state_of(client_)->renegotiate_seconds, 5);
  EXPECT_EQ(BIO_set_ssl_renegotiate_timeout(client_, 60), 5);
  EXPECT_EQ(state_of(client_)->renegotiate_seconds, 60);
  send(client_, server_, 10);
  EXPECT_EQ(BIO_get_num_renegotiates(client_), 0);
  // Moves the last renegotiation 61 seconds into the past instead of waiting, just beyond the
  // 60-second period.
  state_of(client_)->last_renegotiation_time -= 61;
  send(client_, server_, 10);
  EXPECT_EQ(BIO_get_num_renegotiates(client_), 1);
  // The renegotiation restarted the period, so this write must not count another.
  send(client_, server_, 10);
  EXPECT_EQ(BIO_get_num_renegotiates(client_), 1);
  send(server_, client_, 10);
  EXPECT_EQ(SSL_renegotiate_pending(ssl_of(client_)), 0);
}

TEST_F(BioSslTest, WithoutAConnectionOnlyAttachingIsAccepted) {
  BIO* filter = BIO_new(BIO_f_ssl());
  ASSERT_NE(filter, nullptr);
  for (const int cmd :
       {BIO_CTRL_RESET, BIO_CTRL_INFO, BIO_CTRL_PUSH, BIO_CTRL_GET_CLOSE, BIO_CTRL_SET_CLOSE,
        BIO_CTRL_PENDING, BIO_CTRL_FLUSH, BIO_CTRL_WPENDING, BIO_C_DO_STATE_MACHINE, BIO_C_GET_SSL,
        BIO_C_SSL_MODE, BIO_C_SET_SSL_RENEGOTIATE_BYTES, BIO_C_GET_SSL_NUM_RENEGOTIATES,
        BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, 200}) {
    EXPECT_EQ(BIO_ctrl(filter, cmd, 1000, nullptr), 0) << cmd;
  }
  char buf[4];
  EXPECT_LE(BIO_read(filter, buf, sizeof buf), 0);
  // Held by a raw pointer because BIO_CLOSE below hands the SSL to the filter, which then frees
  // it.
  SSL* s = SSL_new(cctx_.get());
  EXPECT_EQ(BIO_set_ssl(filter, s, BIO_CLOSE), 1);
  SSL* got = nullptr;
  EXPECT_EQ(BIO_get_ssl(filter, &got), 1);
  EXPECT_EQ(got, s);
  EXPECT_EQ(BIO_get_close(filter), BIO_CLOSE);
  // Mode 0 turns the connection into a server, as the next check confirms.
  EXPECT_EQ(BIO_set_ssl_mode(filter, 0), 1);
  EXPECT_TRUE(SSL_is_server(s));
  // Attaching again lets the first connection go with the first state.
  EXPECT_EQ(BIO_set_ssl(filter, SSL_new(cctx_.get()), BIO_CLOSE), 1);
  BIO_free(filter);
}

TEST_F(BioSslTest, AFilterAttachedToAConnectedSslTakesItsTransportAsNextBio) {
  Pair p = pair(cctx_.get(), sctx_.get());
  // Ownership moves to the filter with BIO_CLOSE; if the pair kept its pointer, the SSL would be
  // freed twice.
  SSL* cs = p.client.release();
  BIO* transport = cs->rbio;
  client_ = BIO_new(BIO_f_ssl());
  ASSERT_EQ(BIO_set_ssl(client_, cs, BIO_CLOSE), 1);
  EXPECT_EQ(BIO_next(client_), transport);
  server_ = BIO_new(BIO_f_ssl());
  ASSERT_EQ(BIO_set_ssl(server_, p.server.release(), BIO_CLOSE), 1);
  // No BIO_push was needed, since both connections already had their transports.
  ASSERT_TRUE(handshake_filters()) << errors();
  send(client_, server_, 50);
}

TEST_F(BioSslTest, ClosingAFilterShutsItsConnectionDownAndFreesItOnlyWithTheCloseFlag) {
  join_filters();
  ASSERT_TRUE(handshake_filters()) << errors();
  SSL* cs = ssl_of(client_);
  // The extra reference keeps cs readable after the chain is gone. With BIO_NOCLOSE the filter's
  // own reference stays as well, so two are left to free at the end.
  ASSERT_EQ(SSL_up_ref(cs), 1);
  EXPECT_EQ(BIO_set_close(client_, BIO_NOCLOSE), 1);
  BIO_free_all(client_);
  client_ = nullptr;
  EXPECT_NE(SSL_get_shutdown(cs) & SSL_SENT_SHUTDOWN, 0);
  SSL_free(cs);  // our reference
  SSL_free(cs);  // the one the filter left
}

TEST_F(BioSslTest, ShutdownReachesTheFilterOfAChain) {
  join_filters();
  ASSERT_TRUE(handshake_filters()) << errors();
  BIO* buffer = BIO_push(BIO_new(BIO_f_buffer()), client_);
  // The buffer is now the head, and TearDown must free the chain from there.
  client_ = buffer;
  BIO_ssl_shutdown(buffer);
  EXPECT_NE(SSL_get_shutdown(ssl_of(BIO_next(buffer))) & SSL_SENT_SHUTDOWN, 0);
  // Only the client has sent its close_notify; the server has not replied with one.
  EXPECT_EQ(SSL_get_shutdown(ssl_of(server_)) & SSL_SENT_SHUTDOWN, 0);
}

TEST_F(BioSslTest, TheSessionIsCopiedBetweenTheFiltersOfTwoChains) {
  join_filters();
  ASSERT_TRUE(handshake_filters()) << errors();
  BIO* second = BIO_new_ssl(cctx_.get(), 1);
  EXPECT_EQ(BIO_ssl_copy_session_id(second, client_), 1);
  // The same pointer on both sides: the session is shared, not duplicated.
  EXPECT_EQ(SSL_get_session(ssl_of(second)), SSL_get_session(ssl_of(client_)));
  BIO* mem = BIO_new(BIO_s_mem());
  // The target comes first, the source second. The copy fails when either chain has no TLS filter,
  // and also when the source filter has no connection.
  EXPECT_EQ(BIO_ssl_copy_session_id(second, mem), 0);
  EXPECT_EQ(BIO_ssl_copy_session_id(mem, client_), 0);
  BIO* empty = BIO_new(BIO_f_ssl());
  EXPECT_EQ(BIO_ssl_copy_session_id(second, empty), 0);
  BIO_free(empty);
  BIO_free(mem);
  BIO_free(second);
}

TEST_F(BioSslTest, ADuplicateFilterGetsACopyOfTheConnectionAndTheCounters) {
  BIO* original = BIO_new_ssl(cctx_.get(), 1);
  BIO_set_ssl_renegotiate_bytes(original, 1000);
  BIO* copy = BIO_new_ssl(cctx_.get(), 1);
  EXPECT_EQ(BIO_ctrl(original, BIO_CTRL_DUP, 0, copy), 1);
  EXPECT_NE(ssl_of(copy), ssl_of(original));
  // The setter's return value serves as the getter: 1000 is the budget carried over from the
  // original.
  EXPECT_EQ(BIO_set_ssl_renegotiate_bytes(copy, 512), 1000);
  BIO_free(copy);
  BIO_free(original);
}

}  // namespace
