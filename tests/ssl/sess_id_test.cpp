// New sessions of full handshakes, their ids, and a connection's current
// session.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/raised_error.h"
#include "support/test_random.h"
#include "tests/ssl/sess_fixture.h"
#include "tolvane/rand.h"

namespace {

using qz_test::raised_error;
using sess_test::make_session;
using sess_test::session_ptr;

class SessIdTest : public sess_test::SessTest {
 protected:
  raised_error id_error(int reason) {
    return {ERR_LIB_SSL, SSL_F_SSL_GENERATE_SESSION_ID, reason, "ssl/ssl_sess_id"};
  }
};

TEST_F(SessIdTest, AFullHandshakeGetsANewSessionWithAnId) {
  const unsigned char sid_ctx[] = {'a', 'p', 'p'};
  ASSERT_EQ(SSL_set_session_id_context(ssl(), sid_ctx, 3), 1);
  SSL_CTX_set_timeout(ctx(), 100);
  s3().flags = 0x200;  // extended_master_secret received
  ASSERT_EQ(ssl_get_new_session(ssl(), 1), 1);
  SSL_SESSION* ss = SSL_get_session(ssl());
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->session_id_length, 32u);
  EXPECT_EQ(ss->ssl_version, 0x303);
  EXPECT_EQ(ss->verify_result, 0);
  EXPECT_EQ(ss->timeout, 100);
  EXPECT_EQ(ss->flags, SSL_SESS_FLAG_EXTMS);
  EXPECT_EQ(ss->sid_ctx_length, 3u);
  EXPECT_EQ(std::memcmp(ss->sid_ctx, "app", 3), 0);

  // The method's lifetime when the context has none; no id when asked.
  SSL_CTX_set_timeout(ctx(), 0);
  s3().flags = 0;
  ASSERT_EQ(ssl_get_new_session(ssl(), 0), 1);
  // ss is compared by address and not read, since the connection may have released it with the
  // switch to the new session.
  EXPECT_NE(SSL_get_session(ssl()), ss);
  EXPECT_EQ(SSL_get_session(ssl())->session_id_length, 0u);
  EXPECT_EQ(SSL_get_session(ssl())->timeout, 7200);
  EXPECT_EQ(SSL_get_session(ssl())->flags, 0u);

  // A ticket to come, or TLS 1.3, leave the id empty.
  ssl()->ext.ticket_expected = 1;
  ASSERT_EQ(ssl_get_new_session(ssl(), 1), 1);
  EXPECT_EQ(SSL_get_session(ssl())->session_id_length, 0u);
  // Reset, so that the next empty id can come from the method alone; the version is still 0x303.
  ssl()->ext.ticket_expected = 0;
  ssl()->method = tlsv1_3_method();
  ASSERT_EQ(ssl_get_new_session(ssl(), 1), 1);
  EXPECT_EQ(SSL_get_session(ssl())->session_id_length, 0u);
}

// The application's generator: answers with this length and result.
unsigned int gen_len = 0;
int gen_result = 1;
unsigned char gen_byte = 0;
// Fills all 32 bytes whatever length it reports, so a claimed length of 33 tests the check on the
// answer and writes nothing past the buffer.
int app_generator(SSL*, unsigned char* id, unsigned int* len) {
  EXPECT_EQ(*len, 32u);
  for (unsigned int i = 0; i < 32; ++i) EXPECT_EQ(id[i], 0) << "the buffer starts zeroed";
  std::memset(id, gen_byte, 32);
  *len = gen_len;
  return gen_result;
}

TEST_F(SessIdTest, GeneratorAnswersAreChecked) {
  // An id of 32 bytes 0x33 is cached first, so the last row, which generates the same bytes, meets
  // a conflict; the 32 bytes of 1 in the second row are free.
  const std::vector<unsigned char> taken_id(32, 0x33);
  session_ptr cached = make_session(0x303, taken_id.data(), 32);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), cached.get()), 1);
  ASSERT_EQ(SSL_CTX_set_generate_session_id(ctx(), app_generator), 1);
  const struct {
    unsigned int len;
    int result;
    unsigned char byte;
    int reason;  // 0: accepted
  } cases[] = {
      {5, 1, 1, 0},
      {32, 1, 1, 0},
      {0, 1, 1, SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH},
      {33, 1, 1, SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH},
      {5, 0, 1, SSL_R_SSL_SESSION_ID_CALLBACK_FAILED},
      {32, 1, 0x33, SSL_R_SSL_SESSION_ID_CONFLICT},
  };
  for (const auto& c : cases) {
    // The label joins both inputs: 331 is length 33 with result 1.
    SCOPED_TRACE(c.len * 10 + static_cast<unsigned>(c.result));
    gen_len = c.len;
    gen_result = c.result;
    gen_byte = c.byte;
    ERR_clear_error();
    session_ptr ss(SSL_SESSION_new());
    EXPECT_EQ(ssl_generate_session_id(ssl(), ss.get()), c.reason == 0 ? 1 : 0);
    if (c.reason == 0) {
      EXPECT_EQ(ss->session_id_length, c.len);
    } else {
      EXPECT_EQ(qz_test::first_raised_error(), id_error(c.reason));
    }
  }
  // The connection's generator comes before the context's.
  ASSERT_EQ(SSL_set_generate_session_id(ssl(), def_generate_session_id), 1);
  // The context still has app_generator, left by the last row to give the taken id. Success here
  // therefore shows that the connection's generator ran instead.
  session_ptr ss(SSL_SESSION_new());
  EXPECT_EQ(ssl_generate_session_id(ssl(), ss.get()), 1);
  EXPECT_EQ(ss->session_id_length, 32u);
  ERR_clear_error();
}

TEST_F(SessIdTest, OnlyKnownVersionsGetIds) {
  // 0x304 gets an id from this call; it is ssl_get_new_session that leaves it out for TLS 1.3.
  for (int v : {0x300, 0x301, 0x302, 0x303, 0x304, 0x100, 0xfeff, 0xfefd}) {
    ssl()->version = v;
    session_ptr ss(SSL_SESSION_new());
    EXPECT_EQ(ssl_generate_session_id(ssl(), ss.get()), 1) << v;
  }
  ssl()->version = 0x200;
  ERR_clear_error();
  session_ptr ss(SSL_SESSION_new());
  EXPECT_EQ(ssl_generate_session_id(ssl(), ss.get()), 0);
  EXPECT_EQ(qz_test::first_raised_error(), id_error(SSL_R_UNSUPPORTED_SSL_VERSION));
  EXPECT_EQ(ssl_get_new_session(ssl(), 1), 0);
  EXPECT_EQ(SSL_get_session(ssl()), nullptr);
  ssl()->version = 0x303;
  // One more than the 32 bytes a session id context may hold. Passing 0 below keeps id generation
  // out of it, so the error can come from the length alone.
  ssl()->sid_ctx_length = 33;
  EXPECT_EQ(ssl_get_new_session(ssl(), 0), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (raised_error{ERR_LIB_SSL, SSL_F_SSL_GET_NEW_SESSION, ERR_R_INTERNAL_ERROR,
                          "ssl/ssl_sess_id"}));
  ssl()->sid_ctx_length = 0;
  ERR_clear_error();
}

// The default generator draws again while the id is taken, ten times.
TEST_F(SessIdTest, TheDefaultGeneratorGivesUpAfterTenTakenIds) {
  qz_test::use_test_random();
  std::vector<session_ptr> taken;
  // Reseeding with 40 makes the random source repeat its draws, so these ten ids are the ones
  // def_generate_session_id will try below.
  qz_test::reseed_random(40);
  for (int i = 0; i < 10; ++i) {
    unsigned char id[32];
    ASSERT_EQ(RAND_bytes(id, 32), 1);
    taken.push_back(make_session(0x303, id, 32));
  }
  // With nine ids taken the tenth draw is free and the result equals taken[9]; with ten taken the
  // tenth draw collides too and the generator gives up with 0.
  for (int cached_count : {9, 10}) {
    SCOPED_TRACE(cached_count);
    SSL_CTX_flush_sessions(ctx(), 0);
    for (int i = 0; i < cached_count; ++i) {
      ASSERT_EQ(SSL_CTX_add_session(ctx(), taken[static_cast<std::size_t>(i)].get()), 1);
    }
    qz_test::reseed_random(40);
    unsigned char id[32];
    unsigned int len = 32;
    const int ok = def_generate_session_id(ssl(), id, &len);
    EXPECT_EQ(ok, cached_count == 10 ? 0 : 1);
    if (ok) EXPECT_EQ(std::memcmp(id, taken[9]->session_id, 32), 0);
  }
  // A failed random draw ends the default generator with 0, which is reported as a failed
  // callback, like a refusal from the application's own.
  qz_test::fail_next_draws(1);
  ERR_clear_error();
  session_ptr ss(SSL_SESSION_new());
  EXPECT_EQ(ssl_generate_session_id(ssl(), ss.get()), 0);
  EXPECT_EQ(qz_test::first_raised_error(), id_error(SSL_R_SSL_SESSION_ID_CALLBACK_FAILED));
  ERR_clear_error();
}

TEST_F(SessIdTest, SettingASessionSharesItAndForgetsABadOne) {
  session_ptr a = make_session(0x303, 1);
  a->verify_result = 21;
  ASSERT_EQ(SSL_set_session(ssl(), a.get()), 1);
  // One reference is the test's and one the connection's.
  EXPECT_EQ(a->references, 2);
  EXPECT_EQ(ssl()->verify_result, 21);
  SSL_SESSION* got = SSL_get1_session(ssl());
  EXPECT_EQ(got, a.get());
  EXPECT_EQ(a->references, 3);
  SSL_SESSION_free(got);

  // An established connection's session that was not closed cleanly leaves
  // the cache when it is replaced.
  ASSERT_EQ(SSL_CTX_add_session(ctx(), a.get()), 1);
  // in_init 0 with hand_state 1 makes the connection look established without a handshake, and
  // shutdown is still 0, so the session counts as badly closed.
  ssl()->statem.in_init = 0;
  ssl()->statem.hand_state = 1;
  EXPECT_EQ(ssl_clear_bad_session(ssl()), 1);
  EXPECT_EQ(cached(), 0);
  ASSERT_EQ(SSL_CTX_add_session(ctx(), a.get()), 1);
  // A sent shutdown counts as a clean close, so the session stays cached. Going back to 0 lets
  // SSL_set_session drop it from the cache when it replaces it.
  ssl()->shutdown = SSL_SENT_SHUTDOWN;
  EXPECT_EQ(ssl_clear_bad_session(ssl()), 0);
  ssl()->shutdown = 0;
  ASSERT_EQ(SSL_set_session(ssl(), nullptr), 1);
  EXPECT_EQ(cached(), 0);
  EXPECT_EQ(SSL_get1_session(ssl()), nullptr);
  EXPECT_EQ(a->references, 1);
}

}  // namespace
