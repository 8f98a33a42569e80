// The server's SRP user-name callback between our client and our server:
// it may pause the handshake until the user's verifier is at hand, set up
// the user, or refuse with an alert of its choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ssl/handshake/pair_fixture.h"

namespace {

using namespace pair_test;

// The @SECLEVEL=0 suffix lowers the security level for this cipher list, so that the suite and the
// 1024-bit group used below are not refused on strength.
constexpr Config kTls12Srp{kTls12, "SRP-AES-128-CBC-SHA:@SECLEVEL=0", nullptr, nullptr, 0};

struct UserLookup {
  int pause_first = 0;  // calls answered -1 before the user is looked up
  int calls = 0;
  std::string user_seen;
};

// The return value steers the handshake: -1 suspends it so that the same call can be made again, 0
// lets it go on, and SSL3_AL_FATAL ends it with the alert in *alert. The count goes up before the
// comparison, so with pause_first = 2 calls 1 and 2 answer -1 and call 3 looks the user up.
int look_up_user(SSL* s, int* alert, void* arg) {
  auto* lookup = static_cast<UserLookup*>(arg);
  ++lookup->calls;
  const char* user = SSL_get_srp_username(s);
  lookup->user_seen = user != nullptr ? user : "";
  if (lookup->calls <= lookup->pause_first) return -1;
  if (lookup->user_seen != "alice") {
    *alert = SSL_AD_UNKNOWN_PSK_IDENTITY;
    return SSL3_AL_FATAL;
  }
  return SSL_set_srp_server_param_pw(s, "alice", "password", "1024") == 1 ? 0 : SSL3_AL_FATAL;
}

class SrpCb : public PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    client_ctx_ = context(kTls12Srp, false);
    server_ctx_ = context(kTls12Srp, true);
    ASSERT_EQ(SSL_CTX_set_srp_username_callback(server_ctx_.get(), look_up_user), 1);
    ASSERT_EQ(SSL_CTX_set_srp_cb_arg(server_ctx_.get(), &lookup_), 1);
    ASSERT_EQ(SSL_CTX_set_srp_password(client_ctx_.get(), const_cast<char*>("password")), 1);
  }
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    PairTest::TearDown();
  }
  void user(const char* name) {
    ASSERT_EQ(SSL_CTX_set_srp_username(client_ctx_.get(), const_cast<char*>(name)), 1);
  }
  // The server context holds the address of this object as the callback's argument, so it has to
  // outlive the handshakes.
  UserLookup lookup_;
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

TEST_F(SrpCb, PausesUntilTheUserIsLookedUp) {
  user("alice");
  lookup_.pause_first = 2;
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  for (int pause = 1; pause <= 2; ++pause) {
    const int r = SSL_do_handshake(p.server.get());
    ASSERT_EQ(r, -1) << errors();
    EXPECT_EQ(SSL_get_error(p.server.get(), r), SSL_ERROR_WANT_X509_LOOKUP);
    EXPECT_EQ(lookup_.calls, pause);
  }
  // The client has been waiting since its hello, so only now do both sides run on; the server asks
  // the callback a third time and gets its answer.
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(lookup_.calls, 3);
  EXPECT_EQ(lookup_.user_seen, "alice");
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(p.client.get())), "SRP-AES-128-CBC-SHA");
  exchange(p.client.get(), p.server.get());
}

TEST_F(SrpCb, UnknownUserGetsTheCallbacksAlert) {
  user("mallory");
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  // ERR_peek_error reports the oldest entry, so the queue is emptied before each step whose error
  // is checked.
  ERR_clear_error();
  ASSERT_EQ(SSL_do_handshake(p.server.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_PSK_IDENTITY_NOT_FOUND) << errors();
  ERR_clear_error();
  ASSERT_EQ(SSL_do_handshake(p.client.get()), -1);
  // A received fatal alert becomes a reason code by adding the offset: 1000 + 115 = 1115 for this
  // alert.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_AD_REASON_OFFSET + SSL_AD_UNKNOWN_PSK_IDENTITY)
      << errors();
  ERR_clear_error();
}

}  // namespace
