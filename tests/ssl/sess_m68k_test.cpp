// The session callbacks of a 68k application run under the emulator with
// their arguments as 32-bit words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/m68k_function.h"
#include "tests/ssl/sess_fixture.h"

namespace {

using qz_test::word;
using sess_test::make_session;
using sess_test::session_ptr;

// Runs session callbacks as 68k code: a test says in arguments_ how many words its callback takes,
// registers m68k<...>() on the context, has the library trigger it and compares the recorded words
// with the 32-bit form of the pointers. The callback's result is the word in answer_, or what an
// overridden on_call returns. session_ holds the test's own reference, so the reference counts
// checked include it.
class SessM68kTest : public qz_test::M68kFunctionTest<sess_test::SessTest> {
 protected:
  void TearDown() override {
    // Gives the session back before the base fixture is torn down; the member's destructor would
    // run only after that.
    session_.reset();
    M68kFunctionTest::TearDown();
  }
  session_ptr session_;
};

TEST_F(SessM68kTest, TheRemovalCallbackGetsContextAndSession) {
  arguments_ = 2;
  session_ = make_session(0x303, 1);
  SSL_CTX_sess_set_remove_cb(ctx(), m68k<SSL_remove_session_cb>());
  ASSERT_EQ(SSL_CTX_add_session(ctx(), session_.get()), 1);
  // Time 0 flushes sessions whether expired or not, so the new session leaves and the callback
  // runs.
  SSL_CTX_flush_sessions(ctx(), 0);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(last_words(), (std::vector<std::uint32_t>{word(ctx()), word(session_.get())}));
  EXPECT_EQ(session_->references, 1);
}

TEST_F(SessM68kTest, TheApplicationCacheAnswersThroughTheEmulator) {
  arguments_ = 4;
  session_ = make_session(0x303, 2);
  answer_ = word(session_.get());
  SSL_CTX_sess_set_get_cb(ctx(), m68k<SSL_get_session_cb>());
  SSL_SESSION* found = lookup_sess_in_cache(ssl(), session_->session_id, 32);
  ASSERT_EQ(found, session_.get());
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(last_words()[0], word(ssl()));
  EXPECT_EQ(last_words()[1], word(session_->session_id));
  EXPECT_EQ(last_words()[2], 32u);
  EXPECT_EQ(stat(SSL_CTRL_SESS_CB_HIT), 1);
  // The caller's reference (copy stayed 1) and the cache's.
  EXPECT_EQ(session_->references, 3);
  SSL_SESSION_free(found);
}

TEST_F(SessM68kTest, TheNewSessionCallbackMayGiveItsReferenceBack) {
  arguments_ = 2;
  session_ = make_session(0x303, 3);
  ASSERT_EQ(SSL_set_session(ssl(), session_.get()), 1);
  SSL_CTX_sess_set_new_cb(ctx(), m68k<SSL_new_session_cb>());
  // Answer 0 declines the reference offered with the call, so the count below has no fourth
  // holder.
  answer_ = 0;
  ssl_update_cache(ssl(), SSL_SESS_CACHE_SERVER);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(last_words(), (std::vector<std::uint32_t>{word(ssl()), word(session_.get())}));
  EXPECT_EQ(session_->references, 3);  // ours, the connection's, the cache's
  SSL_set_session(ssl(), nullptr);
}

// A 68k id generator writes the id through the buffer word it is given.
class SessM68kIdTest : public SessM68kTest {
 protected:
  std::uint32_t on_call(const M68kCall* call) override {
    // The base records the argument words first, which makes calls_.back() this call: word 1 is
    // the id buffer, word 2 the address of its length.
    M68kFunctionTest::on_call(call);
    auto* id = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(calls_.back()[1]));
    auto* len = reinterpret_cast<unsigned int*>(static_cast<std::uintptr_t>(calls_.back()[2]));
    std::memset(id, 0xc3, 8);
    *len = 8;
    return 1;
  }
};

TEST_F(SessM68kIdTest, TheGeneratorFillsTheId) {
  arguments_ = 3;
  ASSERT_EQ(SSL_CTX_set_generate_session_id(ctx(), m68k<GEN_SESSION_CB>()), 1);
  session_ptr ss(SSL_SESSION_new());
  ASSERT_EQ(ssl_generate_session_id(ssl(), ss.get()), 1);
  ASSERT_EQ(ss->session_id_length, 8u);
  EXPECT_EQ(ss->session_id[7], 0xc3);
  EXPECT_EQ(last_words()[0], word(ssl()));
}

}  // namespace
