// Application read, peek and write, the close-notify exchange and
// renegotiation, over record slots the test scripts.
#include <gtest/gtest.h>

#include <vector>

#include "frame/task_context.h"
#include "tests/ssl/s3_fixture.h"

namespace {

// One call of a record slot, and what the next calls answer.
struct record_call {
  // Record type asked for: 23 is application data, and the shutdown path passes 0.
  int type;
  int peek;
  std::size_t len;
  // The value of statem.in_handshake during the call, which shows whether a read was made from
  // inside the handshake.
  int in_handshake;
};
std::vector<record_call> calls;
// Results are taken from the front, one a read; once the list is empty each read answers -1.
std::vector<int> read_results;
bool read_marks_app_data = false;     // the first read met application data
bool read_receives_close = false;     // the peer's close_notify arrives
bool dispatch_blocks = false;         // the alert cannot be written now

int scripted_read(SSL* s, int type, int*, unsigned char*, std::size_t len, int peek,
                  std::size_t* readbytes) {
  calls.push_back({type, peek, len, s->statem.in_handshake});
  // The mark 2 is set on the first call only. Together with a result of -1 it makes ssl3_read_app
  // try again, and repeating it would hide whether the retry happens just once.
  if (read_marks_app_data && calls.size() == 1) s->s3->in_read_app_data = 2;
  // In shutdown, bit 1 stands for a close_notify sent and bit 2 for one received, so 3 means both
  // sides have closed.
  if (read_receives_close) s->shutdown |= 2;
  const int ret = read_results.empty() ? -1 : read_results.front();
  if (!read_results.empty()) read_results.erase(read_results.begin());
  if (ret > 0) *readbytes = static_cast<std::size_t>(ret);
  return ret;
}

int scripted_write(SSL* s, int type, const void*, std::size_t len, std::size_t* written) {
  calls.push_back({type, 0, len, s->statem.in_handshake});
  *written = len;
  return 1;
}

int scripted_dispatch(SSL* s) {
  // Returning early leaves alert_dispatch set, so the alert stays queued for a later call.
  if (dispatch_blocks) return -1;
  s->s3->alert_dispatch = 0;
  return 1;
}

class StateAppTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // The script lives in globals that outlast a test, so each test has to start from an empty
    // one.
    calls.clear();
    read_results.clear();
    read_marks_app_data = read_receives_close = dispatch_blocks = false;
    use_method(0x303, tlsv1_2_method());
    method_.ssl_read_bytes = scripted_read;
    method_.ssl_write_bytes = scripted_write;
    method_.ssl_dispatch_alert = scripted_dispatch;
    started();
  }
  // A connection whose handshake has begun.
  void started() {
    // Non-zero states with in_init at 0 make the connection look past its handshake. Were both
    // states 0, ssl3_shutdown_tls would take it as never started and send nothing.
    s()->statem.state = 1;
    s()->statem.hand_state = 1;
    s()->statem.in_init = 0;
  }
};

TEST_F(StateAppTest, ReadAndPeekAskForApplicationData) {
  read_results = {5, 3};
  unsigned char buf[16];
  std::size_t n = 0;
  // A non-zero value is planted so that the 0 read back proves ssl3_read_app clears the error
  // number before reading.
  task_errno_set(35);
  EXPECT_EQ(ssl3_read_app(s(), buf, sizeof(buf), &n), 5);
  EXPECT_EQ(task_errno_get(), 0);
  EXPECT_EQ(n, 5U);
  EXPECT_EQ(ssl3_peek_app(s(), buf, 4, &n), 3);
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].type, 23);
  EXPECT_EQ(calls[0].peek, 0);
  EXPECT_EQ(calls[1].peek, 1);
  EXPECT_EQ(calls[1].len, 4U);
  EXPECT_EQ(s3()->in_read_app_data, 0);
}

// Application data met inside a renegotiation: the read goes on once more
// inside the handshake.
TEST_F(StateAppTest, ReadRetriesInsideTheHandshakeOnce) {
  // The first read returns -1 and leaves the mark, so a second read runs with in_handshake raised
  // to 1 and returns 7. The count must drop back to 0 afterwards, or the connection would seem to
  // be inside a handshake for good.
  read_results = {-1, 7};
  read_marks_app_data = true;
  unsigned char buf[16];
  std::size_t n = 0;
  EXPECT_EQ(ssl3_read_app(s(), buf, sizeof(buf), &n), 7);
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].in_handshake, 0);
  EXPECT_EQ(calls[1].in_handshake, 1);
  EXPECT_EQ(s()->statem.in_handshake, 0);

  // Without the mark, -1 goes straight back to the caller after a single read.
  calls.clear();
  read_marks_app_data = false;
  read_results = {-1};
  EXPECT_EQ(ssl3_read_app(s(), buf, sizeof(buf), &n), -1);
  EXPECT_EQ(calls.size(), 1U);
  EXPECT_EQ(s3()->in_read_app_data, 0);
}

TEST_F(StateAppTest, WriteSendsApplicationData) {
  std::size_t written = 0;
  EXPECT_EQ(ssl3_write_app(s(), "hello", 5, &written), 1);
  EXPECT_EQ(written, 5U);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].type, 23);
}

TEST_F(StateAppTest, ShutdownBeforeTheHandshakeSendsNothing) {
  // Both state fields are needed to mean "not started". The shutdown then sets both bits (3) and
  // reports completion with no alert.
  s()->statem.state = 0;
  s()->statem.hand_state = 0;
  EXPECT_EQ(ssl3_shutdown_tls(s()), 1);
  EXPECT_EQ(s()->shutdown, 3);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(s3()->alert_dispatch, 0);
}

TEST_F(StateAppTest, QuietShutdownSendsNothing) {
  // Quiet shutdown also ends at 3, although the handshake has begun here; send_alert stays
  // untouched.
  s()->quiet_shutdown = 1;
  EXPECT_EQ(ssl3_shutdown_tls(s()), 1);
  EXPECT_EQ(s()->shutdown, 3);
  EXPECT_EQ(s3()->send_alert[0], 0);
}

TEST_F(StateAppTest, ShutdownSendsCloseNotifyThenWaitsForThePeers) {
  EXPECT_EQ(ssl3_shutdown_tls(s()), 0);  // sent; the peer's not yet asked for
  EXPECT_EQ(s()->shutdown, 1);
  EXPECT_EQ(s3()->send_alert[0], 1);
  EXPECT_EQ(s3()->send_alert[1], 0);
  // The sent bit is already set, so this call looks for the peer's alert with a zero-length read
  // of type 0. The empty script answers -1.
  EXPECT_EQ(ssl3_shutdown_tls(s()), -1);  // reading: nothing arrived
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].type, 0);
  EXPECT_EQ(calls[0].len, 0U);
  read_receives_close = true;
  // The scripted read still returns -1. Completion is judged by the shutdown bits, which that read
  // has just brought from 1 to 3.
  EXPECT_EQ(ssl3_shutdown_tls(s()), 1);
  EXPECT_EQ(s()->shutdown, 3);
}

TEST_F(StateAppTest, ABlockedCloseNotifyIsWrittenLater) {
  dispatch_blocks = true;
  EXPECT_EQ(ssl3_shutdown_tls(s()), -1);
  EXPECT_EQ(s3()->alert_dispatch, 1);
  EXPECT_EQ(ssl3_shutdown_tls(s()), -1);  // still blocked
  dispatch_blocks = false;
  // With the received bit set by hand, writing the queued alert is all that remains, so the next
  // call returns 1 without a read.
  s()->shutdown |= 2;  // the peer closed already
  EXPECT_EQ(ssl3_shutdown_tls(s()), 1);
  EXPECT_EQ(s3()->alert_dispatch, 0);
}

TEST_F(StateAppTest, RenegotiationRunsWhenTheRecordLayerIsIdle) {
  s()->handshake_func = nullptr;
  EXPECT_EQ(ssl3_renegotiate_request(s()), 1);
  EXPECT_EQ(s3()->renegotiate, 0);  // no handshake function: nothing asked
  // Any non-null function will do, because the request only records the wish and does not run the
  // handshake.
  s()->handshake_func = ssl_undefined_function;
  EXPECT_EQ(ssl3_renegotiate_request(s()), 1);
  EXPECT_EQ(s3()->renegotiate, 1);

  // Unsent record bytes, then unread ones.
  s()->rlayer.numwpipes = 1;
  s()->rlayer.wbuf[0].left = 1;
  // Pending bytes in either direction postpone the renegotiation without cancelling it: the call
  // returns 0 and renegotiate is still 1 further down.
  EXPECT_EQ(ssl3_run_pending_renegotiation(s(), 1), 0);
  s()->rlayer.wbuf[0].left = 0;
  s()->rlayer.numwpipes = 0;
  s()->rlayer.rbuf.left = 1;
  EXPECT_EQ(ssl3_run_pending_renegotiation(s(), 1), 0);
  s()->rlayer.rbuf.left = 0;
  s()->statem.in_init = 1;
  EXPECT_EQ(ssl3_run_pending_renegotiation(s(), 0), 0);  // inside a handshake
  s()->statem.in_init = 0;
  EXPECT_EQ(s3()->renegotiate, 1);

  // The next write starts it.
  std::size_t written = 0;
  // The write finds the record layer idle, starts the renegotiation and still sends its own byte.
  // The request is used up, in_init goes to 1 and both counters rise.
  EXPECT_EQ(ssl3_write_app(s(), "x", 1, &written), 1);
  EXPECT_EQ(s3()->renegotiate, 0);
  EXPECT_EQ(s()->statem.in_init, 1);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_NUM_RENEGOTIATIONS, 0, nullptr), 1);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 1);
  // Clearing returns the old count, 1, and resets only that counter; the total stays at 1.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_CLEAR_NUM_RENEGOTIATIONS, 0, nullptr), 1);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_NUM_RENEGOTIATIONS, 0, nullptr), 0);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 1);
  EXPECT_EQ(ssl3_run_pending_renegotiation(s(), 1), 0);  // none asked for
}

}  // namespace
