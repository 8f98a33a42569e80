// Finished sessions going into the cache and to the application.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "tests/ssl/sess_fixture.h"

namespace {

using sess_test::make_session;
using sess_test::session_ptr;

// Checks ssl_update_cache, which puts a connection's finished session into the cache and offers it
// to the application. on_new notes the sessions it is given in handed and answers with
// keep_answer; both are globals because the callback gets no argument for test data, and SetUp
// resets them. SetUp also attaches session_ to the connection, so a test starts with two
// references, and the cache adds a third.
std::vector<SSL_SESSION*> handed;
int keep_answer = 0;
int on_new(SSL*, SSL_SESSION* s) {
  handed.push_back(s);
  return keep_answer;
}

class SessUpdateTest : public sess_test::SessTest {
 protected:
  void SetUp() override {
    SessTest::SetUp();
    handed.clear();
    keep_answer = 0;
    session_ = make_session(0x303, 0x21);
    ASSERT_EQ(SSL_set_session(ssl(), session_.get()), 1);
  }
  void TearDown() override {
    session_.reset();
    SessTest::TearDown();
  }
  session_ptr session_;
};

TEST_F(SessUpdateTest, AServerSessionIsCachedAndHandedToTheApplication) {
  SSL_CTX_sess_set_new_cb(ctx(), on_new);
  ASSERT_EQ(SSL_CTX_sess_get_new_cb(ctx()), on_new);
  ssl_update_cache(ssl(), SSL_SESS_CACHE_SERVER);
  EXPECT_EQ(cached(), 1);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], session_.get());
  // The connection, the cache; the callback's reference went back.
  EXPECT_EQ(session_->references, 3);
  // Answer 1 keeps the callback's reference. The session is already cached, so the second update
  // adds just that one: 3 becomes 4.
  keep_answer = 1;
  ssl_update_cache(ssl(), SSL_SESS_CACHE_SERVER);
  EXPECT_EQ(session_->references, 4);
  // The kept reference is the application's to release, so the test does it here.
  SSL_SESSION_free(session_.get());
  // A client session goes only to a context that caches client sessions.
  SSL_CTX_flush_sessions(ctx(), 0);
  handed.clear();
  ssl_update_cache(ssl(), SSL_SESS_CACHE_CLIENT);
  EXPECT_EQ(cached(), 0);
  EXPECT_TRUE(handed.empty());
  SSL_CTX_sess_set_new_cb(ctx(), nullptr);
}

TEST_F(SessUpdateTest, SessionsThatCannotBeResumedStayOut) {
  // Each entry changes the state that the loop has just reset; cached is the number of sessions
  // expected in the cache afterwards.
  const struct {
    const char* what;
    void (*set)(SSL* s);
    long cached;
  } cases[] = {
      {"plain", [](SSL*) {}, 1},
      {"resumed", [](SSL* s) { s->hit = 1; }, 0},
      {"no id", [](SSL* s) { s->session->session_id_length = 0; }, 0},
      {"verifying without id context", [](SSL* s) { s->verify_mode = SSL_VERIFY_PEER; }, 0},
      {"not stored internally",
       [](SSL* s) { s->session_ctx->session_cache_mode |= SSL_SESS_CACHE_NO_INTERNAL_STORE; }, 0},
      {"TLS 1.3 server with tickets", [](SSL* s) { s->method = tlsv1_3_method(); }, 0},
      {"TLS 1.3 server without tickets",
       [](SSL* s) {
         s->method = tlsv1_3_method();
         // With tickets off, a TLS 1.3 client can resume only if the server has stored the
         // session.
         s->options |= SSL_OP_NO_TICKET;
       },
       1},
      {"TLS 1.3 resumed with early data",
       [](SSL* s) {
         s->method = tlsv1_3_method();
         s->hit = 1;
         // A hit alone kept the session out in the second case; together with early data it is
         // stored again.
         s->max_early_data = 100;
       },
       1},
  };
  // The cases overwrite the method directly, so it is saved here, put back each round and once
  // more at the end.
  const SSL_METHOD* method = ssl()->method;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SSL_CTX_flush_sessions(ctx(), 0);
    ssl()->hit = 0;
    ssl()->verify_mode = 0;
    ssl()->options = 0;
    ssl()->max_early_data = 0;
    ssl()->method = method;
    ctx()->session_cache_mode = SSL_SESS_CACHE_SERVER;
    // One case empties the id of this shared session, which would make the following cases fail
    // for the wrong reason.
    session_->session_id_length = 32;
    c.set(ssl());
    ssl_update_cache(ssl(), SSL_SESS_CACHE_SERVER);
    EXPECT_EQ(cached(), c.cached);
  }
  ssl()->method = method;
}

// Every 256th good accept flushes what has expired.
TEST_F(SessUpdateTest, TheCacheIsFlushedNowAndThen) {
  session_ptr old_one = make_session(0x303, 0x22);
  // Started 1000 seconds ago with a life of 1, this session has expired, while session_ is still
  // valid.
  SSL_SESSION_set_time(old_one.get(), static_cast<long>(std::time(nullptr)) - 1000);
  SSL_SESSION_set_timeout(old_one.get(), 1);
  // A flush is due when the counter's low eight bits are all set: 0xfe leaves both sessions, 0xff
  // and 0x1ff leave just the valid one, and the no-auto-clear mode keeps both even at 0xff.
  const struct {
    std::int32_t accepted;
    std::uint32_t mode;
    long left;
  } cases[] = {
      {0xfe, SSL_SESS_CACHE_SERVER, 2},
      {0xff, SSL_SESS_CACHE_SERVER, 1},
      {0x1ff, SSL_SESS_CACHE_SERVER, 1},
      {0xff, SSL_SESS_CACHE_SERVER | SSL_SESS_CACHE_NO_AUTO_CLEAR, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accepted);
    // Emptying the cache first means it can hold at most old_one and the session added by the
    // update.
    SSL_CTX_flush_sessions(ctx(), 0);
    ASSERT_EQ(SSL_CTX_add_session(ctx(), old_one.get()), 1);
    ctx()->stats.sess_accept_good = c.accepted;
    ctx()->session_cache_mode = c.mode;
    ssl_update_cache(ssl(), SSL_SESS_CACHE_SERVER);
    EXPECT_EQ(cached(), c.left);
  }
}

}  // namespace
