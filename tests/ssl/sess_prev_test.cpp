// A server's choice of the session to resume, from crafted ClientHello
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "ssl/statem/statem_clienthello.h"
#include "support/raised_error.h"
#include "tests/ssl/sess_fixture.h"

namespace {

using qz_test::raised_error;
using sess_test::make_session;
using sess_test::session_ptr;

// Calls ssl_get_prev_session with a ClientHello filled by hand and checks which session the server
// picks. SetUp points the hello at a zeroed extension table, so no extension is offered, and
// offer() copies a session's id into it. For each case the test builds a candidate, changes one
// condition, caches the candidate and compares the outcome: 1 for resumed, 0 for not resumed, -1
// for a fatal error.
class SessPrevTest : public sess_test::SessTest {
 protected:
  void SetUp() override {
    SessTest::SetUp();
    std::memset(&hello_, 0, sizeof(hello_));
    std::memset(exts_, 0, sizeof(exts_));
    hello_.pre_proc_exts = exts_;
    hello_.pre_proc_exts_len = TLSEXT_IDX_NUM_BUILTINS;
    cached_ = make_session(0x303, 0x42);
    ASSERT_EQ(SSL_CTX_add_session(ctx(), cached_.get()), 1);
    offer(cached_.get());
  }
  void TearDown() override {
    cached_.reset();
    SessTest::TearDown();
  }
  void offer(const SSL_SESSION* s) {
    hello_.session_id_len = s->session_id_length;
    std::memcpy(hello_.session_id, s->session_id, s->session_id_length);
  }
  raised_error prev_error(int reason) {
    return {ERR_LIB_SSL, SSL_F_SSL_GET_PREV_SESSION, reason, "ssl/ssl_sess_prev"};
  }

  CLIENTHELLO_MSG hello_;
  RAW_EXTENSION exts_[TLSEXT_IDX_NUM_BUILTINS];
  session_ptr cached_;
};

TEST_F(SessPrevTest, ACachedSessionIsResumedWhenItStillFits) {
  const long now = static_cast<long>(std::time(nullptr));
  enum change { none, other_ctx, verify_without_ctx, expired, extms_session, extms_hello, no_id };
  const struct {
    change what;
    int result;
    int reason;  // of a fatal result
  } cases[] = {
      {none, 1, 0},
      {other_ctx, 0, 0},
      {verify_without_ctx, -1, SSL_R_SESSION_ID_CONTEXT_UNINITIALIZED},
      {expired, 0, 0},
      {extms_session, -1, SSL_R_INCONSISTENT_EXTMS},
      {extms_hello, 0, 0},
      {no_id, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round starts with no session on the connection and an empty cache. In the first round
    // the flush also removes cached_, which was made from the same arguments as the candidate.
    SSL_set_session(ssl(), nullptr);
    SSL_CTX_flush_sessions(ctx(), 0);
    session_ptr candidate = make_session(0x303, 0x42);
    // 18 differs from a new session's default of 1, so finding it on the connection shows that it
    // came from the resumed session.
    candidate->verify_result = 18;
    ssl()->verify_mode = 0;
    s3().flags = 0;
    // The id is offered before the switch, so that no_id can take it away again.
    offer(candidate.get());
    switch (c.what) {
      case none: break;
      case other_ctx: SSL_SESSION_set1_id_context(candidate.get(), reinterpret_cast<const unsigned char*>("x"), 1); break;
      // Asking for a peer certificate with no id context set is a fatal error, not just a miss.
      case verify_without_ctx: ssl()->verify_mode = SSL_VERIFY_PEER; break;
      case expired:
        // Started 1000 seconds ago with a life of 10, the session ran out 990 seconds ago.
        SSL_SESSION_set_time(candidate.get(), now - 1000);
        SSL_SESSION_set_timeout(candidate.get(), 10);
        break;
      // The two mismatches end differently: a flag on the session alone is fatal, a flag on the
      // connection alone merely prevents resumption.
      case extms_session: candidate->flags = SSL_SESS_FLAG_EXTMS; break;
      case extms_hello: s3().flags = 0x200; break;
      case no_id: hello_.session_id_len = 0; break;
    }
    ASSERT_EQ(SSL_CTX_add_session(ctx(), candidate.get()), 1);
    // Cleared after the session is added, so the counters cover the lookup alone.
    std::memset(&ctx()->stats, 0, sizeof(ctx()->stats));
    ssl()->ext.ticket_expected = 0;
    ERR_clear_error();
    EXPECT_EQ(ssl_get_prev_session(ssl(), &hello_), c.result);
    if (c.result == 1) {
      EXPECT_EQ(SSL_get_session(ssl()), candidate.get());
      EXPECT_EQ(ssl()->verify_result, 18);
      EXPECT_EQ(stat(SSL_CTRL_SESS_HIT), 1);
    } else {
      EXPECT_EQ(SSL_get_session(ssl()), nullptr);
      EXPECT_EQ(stat(SSL_CTRL_SESS_HIT), 0);
    }
    if (c.result == -1) EXPECT_EQ(qz_test::first_raised_error(), prev_error(c.reason));
    // The expired session left the cache; a candidate from the cache asks
    // for no new ticket.
    EXPECT_EQ(cached(), c.what == expired ? 0 : 1);
    EXPECT_EQ(stat(SSL_CTRL_SESS_TIMEOUTS), c.what == expired ? 1 : 0);
    EXPECT_EQ(ssl()->ext.ticket_expected, 0);
    SSL_set_session(ssl(), nullptr);
    SSL_CTX_flush_sessions(ctx(), 0);
    // With the connection and cache emptied, just the test's reference may be left, whichever way
    // the lookup ended.
    EXPECT_EQ(candidate->references, 1);
  }
  ERR_clear_error();
}

}  // namespace
