// The server role's work before and after its messages: key changes in the
// order each version needs, the session's suite, and the ticket given up
// for a client that has closed.
#include <vector>

#include "frame/interface_operations.h"
#include "frame/task_context.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "tests/ssl/srvr/srvr_fixture.h"

namespace srvr_test {
namespace {

// The fakes and the tests share this list: each cipher-state change appends its argument, so
// comparing it with a vector checks the order as well as the number of changes. Tests with several
// phases clear it between them.
std::vector<int> key_changes;
int key_blocks = 0;
int master_secrets = 0;

// The fakes report success without making any key material, so a test sees which hooks ran, and
// how often, without real handshake secrets.
int fake_setup_key_block(SSL*) {
  ++key_blocks;
  return 1;
}
int fake_change_cipher_state(SSL*, int which) {
  key_changes.push_back(which);
  return 1;
}
int fake_generate_master_secret(SSL*, unsigned char*, unsigned char*, std::size_t,
                                std::size_t* size) {
  ++master_secrets;
  *size = 32;
  return 1;
}

// A write BIO whose flush fails with a platform error number.
int flush_errno = 0;
// The error number is stored during the flush itself, so it is the latest one when the caller
// looks. Other commands return 0 and leave it alone.
long failing_ctrl(BIO*, int cmd, long, void*) {
  if (cmd != BIO_CTRL_FLUSH) return 0;
  task_errno_set(flush_errno);
  return 0;
}

// Looks a suite up by its two-byte id, high byte first. The TLS 1.2 test compares the results by
// pointer.
const SSL_CIPHER* suite(unsigned char hi, unsigned char lo) {
  const unsigned char id[2] = {hi, lo};
  return ssl3_get_cipher_by_char(id);
}

class WorkTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // These counters are file-level and outlive the fixture object, so each test has to start them
    // from zero.
    key_changes.clear();
    key_blocks = 0;
    master_secrets = 0;
    s()->session = SSL_SESSION_new();
    ASSERT_NE(s()->session, nullptr);
  }
  void TearDown() override {
    if (failing_ != nullptr) {
      // Order matters: the connection must drop the BIO that uses the failing method before that
      // method is freed.
      SSL_set0_wbio(s(), BIO_new(BIO_s_mem()));
      BIO_meth_free(failing_);
    }
    ServerTest::TearDown();
  }
  void on(int version, unsigned char hi, unsigned char lo) {
    use_version(version);
    enc_.setup_key_block = fake_setup_key_block;
    enc_.change_cipher_state = fake_change_cipher_state;
    enc_.generate_master_secret = fake_generate_master_secret;
    s3()->tmp.new_cipher = suite(hi, lo);
    // With middlebox mode off, the TLS 1.3 key changes belong to the ServerHello. The test that
    // wants the other order sets the option itself.
    s()->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  }
  WORK_STATE post(int state) {
    s()->statem.hand_state = state;
    // Every call starts again from WORK_MORE_A, so a test can run the same state repeatedly.
    return tolv_statem_server_post_work(s(), WORK_MORE_A);
  }
  void use_failing_wbio() {
    failing_ = BIO_meth_new(BIO_TYPE_SOURCE_SINK | 0x7F, "failing flush");
    ASSERT_NE(failing_, nullptr);
    BIO_meth_set_ctrl(failing_, failing_ctrl);
    BIO* w = BIO_new(failing_);
    ASSERT_NE(w, nullptr);
    BIO_set_init(w, 1);
    // The connection takes over the reference, so w is not freed here. Only the method stays with
    // the fixture.
    SSL_set0_wbio(s(), w);
  }

  // Null unless use_failing_wbio ran; TearDown uses that to decide whether there is anything to
  // undo.
  BIO_METHOD* failing_ = nullptr;
};

TEST_F(WorkTest, Tls13KeysChangeAfterServerHelloOrTheCompatibilityChangeCipherSpec) {
  on(0x304, 0x13, 0x01);
  EXPECT_EQ(post(HS_WRITE_SERVER_HELLO), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(key_blocks, 1);
  // The write side (0xA2) comes before the read side (0xA1). The early-data case below drops the
  // second one.
  EXPECT_EQ(key_changes, (std::vector<int>{0xA2, 0xA1}));
  // A client that cannot use the ServerHello may still answer with an unencrypted alert, so one
  // must stay readable after the key change.
  EXPECT_EQ(s()->statem.enc_read_state, ENC_READ_ALLOW_PLAIN_ALERTS);
  // Accepted early data keeps the early read keys.
  key_changes.clear();
  s()->ext.early_data = SSL_EARLY_DATA_ACCEPTED;
  EXPECT_EQ(post(HS_WRITE_SERVER_HELLO), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(key_changes, (std::vector<int>{0xA2}));
  // Middlebox mode: after the ChangeCipherSpec instead.
  key_changes.clear();
  s()->ext.early_data = 0;
  s()->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  EXPECT_EQ(post(HS_WRITE_SERVER_HELLO), WORK_FINISHED_CONTINUE);
  EXPECT_TRUE(key_changes.empty());
  EXPECT_EQ(post(HS_SERVER_WRITE_CHANGE_CIPHER_SPEC), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(key_changes, (std::vector<int>{0xA2, 0xA1}));
  // A HelloRetryRequest changes nothing.
  key_changes.clear();
  // Middlebox mode is still on from the step above, so both places where keys could change are
  // tried.
  s()->hello_retry_request = 1;
  EXPECT_EQ(post(HS_WRITE_SERVER_HELLO), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(post(HS_SERVER_WRITE_CHANGE_CIPHER_SPEC), WORK_FINISHED_CONTINUE);
  EXPECT_TRUE(key_changes.empty());
}

TEST_F(WorkTest, Tls13FinishedSwitchesToApplicationKeys) {
  on(0x304, 0x13, 0x01);
  EXPECT_EQ(post(HS_SERVER_WRITE_FINISHED), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(master_secrets, 1);
  // Only the write side moves: the client's own Finished still arrives under the handshake keys.
  EXPECT_EQ(key_changes, (std::vector<int>{0x122}));
}

TEST_F(WorkTest, Tls12ChangeCipherSpecStoresTheSuiteAndChangesWriteKeys) {
  on(0x303, 0x00, 0xA8);
  s()->statem.hand_state = HS_SERVER_WRITE_CHANGE_CIPHER_SPEC;
  EXPECT_EQ(tolv_statem_server_pre_work(s(), WORK_MORE_A), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(s()->session->cipher, s3()->tmp.new_cipher);
  EXPECT_EQ(key_blocks, 1);
  EXPECT_EQ(post(HS_SERVER_WRITE_CHANGE_CIPHER_SPEC), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(key_changes, (std::vector<int>{0x22}));
  // The session's suite must be the chosen one.
  s()->session->cipher = suite(0x00, 0xAE);
  EXPECT_EQ(tolv_statem_server_pre_work(s(), WORK_MORE_A), WORK_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  EXPECT_EQ(key_blocks, 1);
}

TEST_F(WorkTest, TicketForAClosedClientIsGivenUp) {
  // The calling task's error number lives in its context.
  const TagItem done[] = {{TAG_DONE, 0}};
  ASSERT_EQ(task_context_init_taglist(opener().interface(), done), 0u);
  on(0x304, 0x13, 0x01);
  use_failing_wbio();
  // Errors 32 and 54 end the ticket's work as if it had been sent, while 35 asks for another try.
  struct row {
    int error_number;
    WORK_STATE expect;
  } rows[] = {{32, WORK_FINISHED_CONTINUE}, {54, WORK_FINISHED_CONTINUE}, {35, WORK_MORE_A}};
  for (const row& r : rows) {
    flush_errno = r.error_number;
    // Reset for each row, so the check below sees only what this call left behind. A ticket given
    // up must not leave the connection waiting to write.
    s()->rwstate = SSL_NOTHING;
    EXPECT_EQ(post(HS_WRITE_SESSION_TICKET), r.expect) << r.error_number;
    if (r.expect == WORK_FINISHED_CONTINUE) EXPECT_EQ(s()->rwstate, SSL_NOTHING);
  }
  // Other flushes that do not complete are repeated.
  flush_errno = 32;
  // The same error that ends a ticket's flush gives WORK_MORE_A here, so the exception belongs to
  // the ticket state alone.
  EXPECT_EQ(post(HS_WRITE_SERVER_DONE), WORK_MORE_A);
  EXPECT_EQ(post(HS_SERVER_WRITE_FINISHED), WORK_MORE_A);
  task_context_cleanup_taglist(opener().interface(), nullptr);
}

TEST_F(WorkTest, HandshakeProperEndsBeforeTheFirstTls13Ticket) {
  on(0x304, 0x13, 0x01);
  auto pre = [this](int state) {
    s()->statem.hand_state = state;
    // Set again before each call, so a count that does not rise is due to the state and not to a
    // flag cleared earlier.
    s()->statem.cleanuphand = 1;
    return tolv_statem_server_pre_work(s(), WORK_MORE_A);
  };
  const std::int32_t good = s()->ctx->stats.sess_accept_good;
  EXPECT_EQ(pre(HS_WRITE_SESSION_TICKET), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(s()->ctx->stats.sess_accept_good, good + 1);
  // Still in the handshake: the tickets follow.
  EXPECT_EQ(s()->statem.in_init, 1);
  // With one ticket already sent, the next one must not count the same handshake twice.
  s()->sent_tickets = 1;
  EXPECT_EQ(pre(HS_WRITE_SESSION_TICKET), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(s()->ctx->stats.sess_accept_good, good + 1);
  // Reading early data ends the server's flight for now.
  s()->early_data_state = SSL_EARLY_DATA_ACCEPTING;
  EXPECT_EQ(pre(HS_EARLY_DATA), WORK_FINISHED_STOP);
  s()->early_data_state = 0;
  EXPECT_EQ(pre(HS_EARLY_DATA), WORK_FINISHED_CONTINUE);
  // The two early-data calls together add one to the count.
  EXPECT_EQ(s()->ctx->stats.sess_accept_good, good + 2);
  EXPECT_EQ(pre(HS_OK), WORK_FINISHED_STOP);
  EXPECT_EQ(s()->statem.in_init, 0);
}

}  // namespace
}  // namespace srvr_test
