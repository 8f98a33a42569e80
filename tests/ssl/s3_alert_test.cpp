// Queuing alerts (per-version mapping, close_notify rules, the session
// dropped by a fatal alert, waiting behind pending bytes), the alert codes
// of each version, and the read side's key change on ChangeCipherSpec.
#include <gtest/gtest.h>

#include <vector>

#include "ssl/record/record_prot.h"
#include "ssl/session_local.h"
#include "tests/ssl/s3_fixture.h"

namespace {

// The connection's session, without the method reset SSL_set_session does.
void use_session(SSL* s, SSL_SESSION* sess) {
  // The new reference is taken before the old session is released, so handing over the session the
  // connection already holds cannot free it in between. The caller keeps its own reference and
  // must still free it.
  SSL_SESSION_up_ref(sess);
  SSL_SESSION_free(s->session);
  s->session = sess;
}

// Kept at file scope because the method record takes a plain function pointer, which carries no
// test state; SetUp zeroes it for each test.
int dispatched = 0;
int scripted_dispatch(SSL* s) {
  ++dispatched;
  // A cleared alert_dispatch tells ssl3_send_alert that nothing is queued any more. The unusual
  // result 2 comes back through ssl3_send_alert, so a test that sees 2 knows the dispatcher ran.
  s->s3->alert_dispatch = 0;
  return 2;
}

class AlertTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    dispatched = 0;
    use_method(0x303, tlsv1_2_method());
    // This has to follow use_method, whose first call overwrites method_ with a copy of the
    // connection's own record and would drop the hook.
    method_.ssl_dispatch_alert = scripted_dispatch;
  }
  void TearDown() override {
    // One test claims an unsent byte that no buffer holds. The claim is withdrawn before the base
    // class takes the connection down, so nothing there acts on it.
    s()->rlayer.wbuf[0].left = 0;
    s()->rlayer.numwpipes = 0;
    StateTest::TearDown();
  }
};

TEST(AlertCodes, EachVersionSendsWhatItHas) {
  struct code_case {
    int desc, tls1, tls13;
  };
  // -1 means the version has no such alert and nothing may be sent. 116 (certificate_required) is
  // new in TLS 1.3, so older versions send 40 (handshake_failure) instead, while 109
  // (missing_extension) has no older substitute.
  const code_case cases[] = {
      {0, 0, 0},      {10, 10, 10},    {41, -1, -1},  {86, 86, 86}, {109, -1, 109},
      {116, 40, 116}, {120, 120, 120}, {121, -1, -1}, {-1, -1, -1}, {255, -1, -1},
  };
  for (const code_case& c : cases) {
    EXPECT_EQ(tls1_alert_code(c.desc), c.tls1) << c.desc;
    EXPECT_EQ(tls13_alert_code(c.desc), c.tls13) << c.desc;
  }
}

// A connection still negotiating (early data, a HelloRetryRequest pending)
// maps its alerts as TLS 1.3 does.
TEST_F(AlertTest, MapsTheDescriptionForTheVersion) {
  struct map_case {
    const char* what;
    int version;
    int early_data_state;
    int hello_retry_request;
    int desc;
    int sent;  // -1: nothing queued
  };
  // The two 0x303 rows with a state set show that the version number alone does not decide: 116
  // goes out as 116 while early data is written, but as 40 on a plain TLS 1.2 connection.
  const map_case cases[] = {
      {"TLS 1.2 certificate_required", 0x303, 0, 0, 116, 40},
      {"TLS 1.2 missing_extension", 0x303, 0, 0, 109, -1},
      {"TLS 1.3 missing_extension", 0x304, 0, 0, 109, 109},
      {"writing early data", 0x303, 4, 0, 116, 116},
      {"HelloRetryRequest pending", 0x303, 0, 1, 109, 109},
      {"SSL 3.0 protocol_version", 0x300, 0, 0, 70, 40},
  };
  for (const map_case& c : cases) {
    // The SSL 3.0 row runs with the TLS 1.2 encryption record, so its change from 70 to 40 depends
    // on the version number.
    use_method(c.version, c.version == 0x304 ? tlsv1_3_method() : tlsv1_2_method());
    method_.ssl_dispatch_alert = scripted_dispatch;
    s()->early_data_state = c.early_data_state;
    s()->hello_retry_request = c.hello_retry_request;
    // Cleared for each row, so a check cannot pass on the description the previous row left
    // behind.
    s3()->send_alert[0] = s3()->send_alert[1] = 0;
    dispatched = 0;
    const int ret = ssl3_send_alert(s(), 1, c.desc);
    if (c.sent < 0) {
      EXPECT_EQ(ret, -1) << c.what;
      EXPECT_EQ(dispatched, 0) << c.what;
    } else {
      EXPECT_EQ(ret, 2) << c.what;
      EXPECT_EQ(s3()->send_alert[1], c.sent) << c.what;
    }
  }
}

TEST_F(AlertTest, OnlyCloseNotifyAfterCloseNotify) {
  // With close_notify sent, the fatal alert is refused outright: it is not even queued, so
  // alert_dispatch stays 0. Level 1 with description 0 is close_notify itself and still reaches
  // the dispatcher.
  s()->shutdown = SSL_SENT_SHUTDOWN;
  EXPECT_EQ(ssl3_send_alert(s(), 2, 40), -1);
  EXPECT_EQ(s3()->alert_dispatch, 0);
  EXPECT_EQ(dispatched, 0);
  EXPECT_EQ(ssl3_send_alert(s(), 1, 0), 2);
}

// Behind unsent record bytes the alert waits; a later one replaces it.
TEST_F(AlertTest, WaitsBehindPendingBytes) {
  // Record bytes not yet written.
  s()->rlayer.numwpipes = 1;
  s()->rlayer.wbuf[0].left = 1;
  // Here -1 means queued but not written, unlike a refusal, which leaves alert_dispatch at 0.
  // There is a single slot, so 2/80 overwrites 1/90.
  EXPECT_EQ(ssl3_send_alert(s(), 1, 90), -1);
  EXPECT_EQ(ssl3_send_alert(s(), 2, 80), -1);
  EXPECT_EQ(dispatched, 0);
  EXPECT_EQ(s3()->alert_dispatch, 1);
  EXPECT_EQ(s3()->send_alert[0], 2);
  EXPECT_EQ(s3()->send_alert[1], 80);
}

TEST_F(AlertTest, AFatalAlertDropsTheSessionFromTheCache) {
  for (int level : {1, 2}) {
    SSL_SESSION* sess = SSL_SESSION_new();
    // The last byte is the level, which gives the two rounds different ids and so separate cache
    // entries.
    const unsigned char id[4] = {1, 2, 3, static_cast<unsigned char>(level)};
    ASSERT_EQ(SSL_SESSION_set1_id(sess, id, sizeof(id)), 1);
    sess->ssl_version = 0x303;
    ASSERT_EQ(SSL_CTX_add_session(ctx_.get(), sess), 1);
    use_session(s(), sess);
    ASSERT_EQ(ssl3_send_alert(s(), level, 40), 2);
    // Dropping returns 1 only if the session was still cached. After the warning (level 1) it is
    // found; after the fatal alert (level 2) it has already gone, giving 0.
    EXPECT_EQ(SSL_CTX_drop_session(ctx_.get(), sess), level == 1 ? 1 : 0) << level;
    SSL_SESSION_free(sess);
  }
}

std::vector<int> key_changes;
int setups = 0;
int setup_result = 1;
// Leaves tmp.key_block null even on success, so a later ChangeCipherSpec asks for the setup again.
int scripted_setup(SSL*) {
  ++setups;
  return setup_result;
}
int scripted_change(SSL*, int which) {
  key_changes.push_back(which);
  return 1;
}

class ChangeCipherSpecTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    key_changes.clear();
    setups = 0;
    setup_result = 1;
    use_method(0x303, tlsv1_2_method());
    enc_.setup_key_block = scripted_setup;
    enc_.change_cipher_state = scripted_change;
  }
};

TEST_F(ChangeCipherSpecTest, InstallsTheReadKeysOfTheRole) {
  unsigned char block[8] = {};
  // A non-null key block stands for keys already derived, so the setup hook must not run and
  // setups stays 0.
  s3()->tmp.key_block = block;
  s()->server = 1;
  EXPECT_EQ(ssl3_do_change_cipher_spec(s()), 1);
  s()->server = 0;
  EXPECT_EQ(ssl3_do_change_cipher_spec(s()), 1);
  EXPECT_EQ(key_changes, (std::vector<int>{0x21, 0x11}));
  EXPECT_EQ(setups, 0);
  // The block is on this function's stack and has to be detached before TearDown releases the TLS
  // state.
  s3()->tmp.key_block = nullptr;
}

TEST_F(ChangeCipherSpecTest, DerivesTheKeyBlockFromTheMasterSecretFirst) {
  SSL_SESSION* sess = SSL_SESSION_new();
  use_session(s(), sess);
  SSL_SESSION_free(sess);
  ERR_clear_error();
  // A new session has a master key length of 0, so there is nothing to derive from and the message
  // counts as too early.
  EXPECT_EQ(ssl3_do_change_cipher_spec(s()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_CCS_RECEIVED_EARLY);
  EXPECT_EQ(setups, 0);

  s()->session->master_key_length = 48;
  s()->server = 0;
  const unsigned char aes128_sha[2] = {0x00, 0x2f};
  const SSL_CIPHER* suite = SSL_find_cipher_by_bytes(s(), aes128_sha);
  ASSERT_NE(suite, nullptr);
  s3()->tmp.new_cipher = suite;
  // A failed setup must stop the call before the cipher state changes, which is why key_changes is
  // still empty.
  setup_result = 0;
  EXPECT_EQ(ssl3_do_change_cipher_spec(s()), 0);
  EXPECT_TRUE(key_changes.empty());
  setup_result = 1;
  EXPECT_EQ(ssl3_do_change_cipher_spec(s()), 1);
  EXPECT_EQ(s()->session->cipher, suite);
  EXPECT_EQ(key_changes, (std::vector<int>{0x11}));
}

}  // namespace
