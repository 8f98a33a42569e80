// The connection entry points over method slots the test scripts: their
// refusals, the async wrapper, SSL_get_error's order, early data and the
// requests on a running connection.
#include "ssl/ssl_io.h"

#include <gtest/gtest.h>

#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/async.h"

namespace {

// What the scripted slots return and count. They are globals because the slots are plain functions
// without a pointer to the test; SetUp sets them back so that no test sees the values of another.
int handshake_result = 1;
int handshake_calls = 0;
int read_result = 5;

int scripted_handshake(SSL*) {
  ++handshake_calls;
  return handshake_result;
}

int scripted_read(SSL*, void*, std::size_t, std::size_t* readbytes) {
  // A positive read_result is the byte count of a successful read and the slot returns 1. Zero or
  // a negative value is returned as it is and the count stays untouched.
  if (read_result > 0) *readbytes = static_cast<std::size_t>(read_result);
  return read_result > 0 ? 1 : read_result;
}

int scripted_write(SSL*, const void*, std::size_t len, std::size_t* written) {
  *written = len;
  return 1;
}

int scripted_shutdown(SSL*) { return 1; }

// Runs the real entry points over a method whose connect, accept, read, peek, write and shutdown
// slots are the functions above. What a test sees is therefore the work of the entry points around
// the slots: checks, state changes and the translation of results.
class ConnectionIoTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    // The base goes first, since use_method and method_ work on what it sets up. No role is chosen
    // here, and the tests of an unset role rely on that.
    StateTest::SetUp();
    handshake_result = 1;
    handshake_calls = 0;
    read_result = 5;
    use_method(0x303, tlsv1_2_method());
    method_.ssl_connect = method_.ssl_accept = scripted_handshake;
    method_.ssl_read = method_.ssl_peek = scripted_read;
    method_.ssl_write = scripted_write;
    method_.ssl_shutdown = scripted_shutdown;
  }

  // A connection whose handshake is done.
  void established(int version = 0x303, const SSL_METHOD* from = tlsv1_2_method()) {
    use_method(version, from);
    // The slots are filled again after use_method, because it takes up another method and the
    // scripted functions have to be in that one.
    method_.ssl_connect = method_.ssl_accept = scripted_handshake;
    method_.ssl_read = method_.ssl_peek = scripted_read;
    method_.ssl_write = scripted_write;
    method_.ssl_shutdown = scripted_shutdown;
    SSL_set_accept_state(s());
    // By hand, as the scripted handshake doesn't move the state. It comes after
    // SSL_set_accept_state, which readies the connection for a handshake that these two lines mark
    // as done.
    s()->statem.in_init = 0;
    s()->statem.hand_state = 1;
  }

  // Looks at the newest error without removing it. An older reason can linger, so tests clear the
  // queue where a stale one could pass for the expected one; an empty queue gives 0.
  static int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }
};

TEST_F(ConnectionIoTest, RefusalsOfReadWriteAndShutdown) {
  char buf[16];
  std::size_t n = 0;
  // No role yet.
  EXPECT_EQ(SSL_read(s(), buf, sizeof buf), -1);
  EXPECT_EQ(last_reason(), SSL_R_UNINITIALIZED);
  // The same refusal is -1 from the plain functions and 0 from the _ex forms.
  EXPECT_EQ(SSL_peek_ex(s(), buf, sizeof buf, &n), 0);
  EXPECT_EQ(SSL_write(s(), "x", 1), -1);
  EXPECT_EQ(SSL_shutdown(s()), -1);
  // Has its own reason for a missing role, unlike the read above.
  EXPECT_EQ(SSL_do_handshake(s()), -1);
  EXPECT_EQ(last_reason(), SSL_R_CONNECTION_TYPE_NOT_SET);
  // Negative lengths.
  established();
  ERR_clear_error();
  EXPECT_EQ(SSL_read(s(), buf, -1), -1);
  EXPECT_EQ(last_reason(), SSL_R_BAD_LENGTH);
  EXPECT_EQ(SSL_write(s(), buf, -1), -1);
  EXPECT_EQ(SSL_peek(s(), buf, -1), -1);
  // A failed read is 0 in the _ex form, never negative.
  read_result = -1;
  EXPECT_EQ(SSL_read_ex(s(), buf, sizeof buf, &n), 0);
  // After the own close_notify no writes; after the peer's, reads give 0.
  s()->shutdown = SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN;
  ERR_clear_error();
  EXPECT_EQ(SSL_write(s(), "x", 1), -1);
  EXPECT_EQ(last_reason(), SSL_R_PROTOCOL_IS_SHUTDOWN);
  // read_result is still -1, so this 0 can't come from the slot: the entry point answers before
  // calling it.
  EXPECT_EQ(SSL_read(s(), buf, sizeof buf), 0);
  EXPECT_EQ(SSL_peek(s(), buf, sizeof buf), 0);
  // Shutdown inside the handshake.
  s()->shutdown = 0;
  s()->statem.in_init = 1;
  // The shutdown slot would return 1; the -1 shows that it is not reached during a handshake.
  EXPECT_EQ(SSL_shutdown(s()), -1);
  EXPECT_EQ(last_reason(), SSL_R_SHUTDOWN_WHILE_IN_INIT);
}

TEST_F(ConnectionIoTest, EarlyDataRetryStatesRefuseReadsAndWrites) {
  established();
  char buf[4];
  // In both states the plain functions give 0, not the -1 of the other refusals, so the error
  // queue is what tells the reason.
  for (int state : {SSL_EARLY_DATA_CONNECT_RETRY, SSL_EARLY_DATA_ACCEPT_RETRY}) {
    s()->early_data_state = state;
    ERR_clear_error();
    EXPECT_EQ(SSL_read(s(), buf, sizeof buf), 0);
    EXPECT_EQ(last_reason(), SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL);
    EXPECT_EQ(SSL_write(s(), buf, sizeof buf), 0);
  }
  s()->early_data_state = SSL_EARLY_DATA_READ_RETRY;
  EXPECT_EQ(SSL_write(s(), buf, sizeof buf), 0);
}

TEST_F(ConnectionIoTest, ReadsAndWritesCountThroughTheMethod) {
  established();
  char buf[16];
  // The 5 of read_result, not the buffer's size: the plain function returns the count that the
  // slot stored.
  EXPECT_EQ(SSL_read(s(), buf, sizeof buf), 5);
  std::size_t n = 0;
  // The _ex form separates success, 1, from the count in n; SSL_write below puts the count in its
  // return value.
  EXPECT_EQ(SSL_write_ex(s(), "hello!", 6, &n), 1);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(SSL_write(s(), "hello!", 6), 6);
  EXPECT_EQ(SSL_shutdown(s()), 1);
}

TEST_F(ConnectionIoTest, ConnectSetsTheRoleAndRunsTheHandshakeOnlyInInit) {
  EXPECT_EQ(SSL_connect(s()), 1);
  // SSL_connect has picked the role by itself and stored the method's connect slot as the
  // handshake to run.
  EXPECT_EQ(s()->handshake_func, scripted_handshake);
  EXPECT_EQ(handshake_calls, 1);
  s()->statem.in_init = 0;
  s()->statem.hand_state = 1;
  EXPECT_EQ(SSL_do_handshake(s()), 1);
  // Still one call: outside a handshake SSL_do_handshake reports success without running the slot.
  EXPECT_EQ(handshake_calls, 1);
  handshake_result = -1;
  // Back in a handshake, so the slot runs again and its -1 comes through unchanged.
  s()->statem.in_init = 1;
  EXPECT_EQ(SSL_accept(s()), -1);
}

// The platform's async service never has a job to give: async mode reads,
// writes and handshakes report that, and the caller learns it.
TEST_F(ConnectionIoTest, AsyncModeWithoutJobsSaysSo) {
  established();
  s()->mode |= SSL_MODE_ASYNC;
  // Leaves a handshake to be run, so that the zero calls counted below come from the missing job
  // and not from a finished handshake.
  s()->statem.in_init = 1;
  char buf[16];
  std::size_t n = 7;
  EXPECT_EQ(SSL_read_ex(s(), buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 0u);  // the job's count, stored on every path
  EXPECT_EQ(s()->rwstate, SSL_ASYNC_NO_JOBS);
  // The answer comes from rwstate alone, as the error queue stays empty to the end of this test.
  EXPECT_EQ(SSL_get_error(s(), -1), SSL_ERROR_WANT_ASYNC_JOB);
  EXPECT_EQ(SSL_write(s(), "x", 1), -1);
  EXPECT_EQ(SSL_do_handshake(s()), -1);
  EXPECT_EQ(handshake_calls, 0);
  EXPECT_EQ(SSL_waiting_for_async(s()), 0);
  std::size_t fds = 9;
  // A null array asks only for the number, which has to be written over the 9.
  EXPECT_EQ(SSL_get_all_async_fds(s(), nullptr, &fds), 1);
  EXPECT_EQ(fds, 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ConnectionIoTest, GetErrorAnswersInItsOrder) {
  established();
  // Two separate BIOs, so that a row can set its flags on one and leave the other quiet.
  // SSL_set_bio hands both to the connection, and the test doesn't free them.
  BIO* rbio = BIO_new(BIO_s_mem());
  BIO* wbio = BIO_new(BIO_s_mem());
  SSL_set_bio(s(), rbio, wbio);
  // A positive result wins over a queued error; a system error is 5.
  ERR_put_error(ERR_LIB_SSL, 0, SSL_R_BAD_LENGTH, "t", 1);
  EXPECT_EQ(SSL_get_error(s(), 1), SSL_ERROR_NONE);
  EXPECT_EQ(SSL_get_error(s(), -1), SSL_ERROR_SSL);
  ERR_clear_error();
  ERR_put_error(ERR_LIB_SYS, 0, 1, "t", 1);
  EXPECT_EQ(SSL_get_error(s(), -1), SSL_ERROR_SYSCALL);
  // The queue must be empty from here on: a queued error is answered before rwstate is looked at,
  // and would hide every row.
  ERR_clear_error();

  // rwstate chooses which BIO is asked, and the retry flags of that BIO choose the answer. A
  // connection that was writing while its BIO waits to read therefore gives WANT_READ. Flags on
  // the BIO that isn't asked count for nothing, and a special retry with an unknown reason falls
  // through to SYSCALL.
  struct row {
    int rwstate;
    bool on_read_bio;
    int flags;  // retry flags set on that BIO
    int retry_reason;
    int expect;
  } rows[] = {
      {SSL_READING, true, BIO_FLAGS_READ, 0, SSL_ERROR_WANT_READ},
      {SSL_READING, true, BIO_FLAGS_WRITE, 0, SSL_ERROR_WANT_WRITE},
      {SSL_READING, true, BIO_FLAGS_IO_SPECIAL, BIO_RR_CONNECT, SSL_ERROR_WANT_CONNECT},
      {SSL_READING, true, BIO_FLAGS_IO_SPECIAL, BIO_RR_ACCEPT, SSL_ERROR_WANT_ACCEPT},
      {SSL_READING, true, BIO_FLAGS_IO_SPECIAL, 9, SSL_ERROR_SYSCALL},
      {SSL_READING, true, 0, 0, SSL_ERROR_SYSCALL},
      {SSL_WRITING, false, BIO_FLAGS_WRITE, 0, SSL_ERROR_WANT_WRITE},
      {SSL_WRITING, false, BIO_FLAGS_READ, 0, SSL_ERROR_WANT_READ},
      {SSL_WRITING, true, BIO_FLAGS_READ, 0, SSL_ERROR_SYSCALL},  // the read BIO is not asked
      {SSL_X509_LOOKUP, true, 0, 0, SSL_ERROR_WANT_X509_LOOKUP},
      {SSL_ASYNC_PAUSED, true, 0, 0, SSL_ERROR_WANT_ASYNC},
      {SSL_ASYNC_NO_JOBS, true, 0, 0, SSL_ERROR_WANT_ASYNC_JOB},
      {SSL_CLIENT_HELLO_CB, true, 0, 0, SSL_ERROR_WANT_CLIENT_HELLO_CB},
      {SSL_NOTHING, true, 0, 0, SSL_ERROR_SYSCALL},
  };
  for (const row& r : rows) {
    // Both are cleared for each row, or the flags of the row before would still be set.
    BIO_clear_retry_flags(rbio);
    BIO_clear_retry_flags(wbio);
    BIO* bio = r.on_read_bio ? rbio : wbio;
    // The direction flag alone doesn't make a retry; SHOULD_RETRY has to go with it. Rows with
    // flags 0 stay without either.
    if (r.flags != 0) BIO_set_flags(bio, r.flags | BIO_FLAGS_SHOULD_RETRY);
    BIO_set_retry_reason(bio, r.retry_reason);
    s()->rwstate = r.rwstate;
    EXPECT_EQ(SSL_get_error(s(), -1), r.expect) << "rwstate " << r.rwstate << " flags " << r.flags;
  }
  // The peer's close_notify is an orderly close; another last warning is not.
  BIO_clear_retry_flags(rbio);
  s()->rwstate = SSL_NOTHING;
  s()->shutdown = SSL_RECEIVED_SHUTDOWN;
  // Alert 0 is close_notify. Having received a shutdown is not enough: with 90 as the last warning
  // the same call gives SYSCALL.
  s3()->warn_alert = 0;
  EXPECT_EQ(SSL_get_error(s(), 0), SSL_ERROR_ZERO_RETURN);
  s3()->warn_alert = 90;
  EXPECT_EQ(SSL_get_error(s(), 0), SSL_ERROR_SYSCALL);
}

TEST_F(ConnectionIoTest, KeyUpdatePreconditions) {
  established();
  // established() starts on TLS 1.2, and key updates exist only in TLS 1.3.
  EXPECT_EQ(SSL_key_update(s(), SSL_KEY_UPDATE_REQUESTED), 0);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_SSL_VERSION);
  established(0x304, tlsv1_3_method());
  EXPECT_EQ(SSL_key_update(s(), 2), 0);
  EXPECT_EQ(last_reason(), SSL_R_INVALID_KEY_UPDATE_TYPE);
  // A record that could not be sent in full.
  s()->rlayer.numwpipes = 1;
  // Three bytes of a record still wait in the write pipe. Each obstacle is taken away before the
  // next is set up, so every refusal has one cause.
  s()->rlayer.wbuf[0].left = 3;
  EXPECT_EQ(SSL_key_update(s(), SSL_KEY_UPDATE_REQUESTED), 0);
  EXPECT_EQ(last_reason(), SSL_R_BAD_WRITE_RETRY);
  s()->rlayer.wbuf[0].left = 0;
  s()->statem.in_init = 1;
  EXPECT_EQ(SSL_key_update(s(), SSL_KEY_UPDATE_REQUESTED), 0);
  EXPECT_EQ(last_reason(), SSL_R_STILL_IN_INIT);
  s()->statem.in_init = 0;
  EXPECT_EQ(SSL_key_update(s(), SSL_KEY_UPDATE_NOT_REQUESTED), 1);
  EXPECT_EQ(SSL_get_key_update_type(s()), SSL_KEY_UPDATE_NOT_REQUESTED);
  // An accepted request puts the connection back into a handshake state; the update itself is not
  // sent by this call.
  EXPECT_EQ(s()->statem.in_init, 1);
}

TEST_F(ConnectionIoTest, RenegotiationRequests) {
  established(0x304, tlsv1_3_method());
  EXPECT_EQ(SSL_renegotiate(s()), 0);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_SSL_VERSION);
  established();
  s()->options |= SSL_OP_NO_RENEGOTIATION;
  EXPECT_EQ(SSL_renegotiate_abbreviated(s()), 0);
  EXPECT_EQ(last_reason(), SSL_R_NO_RENEGOTIATION);
  s()->options &= ~SSL_OP_NO_RENEGOTIATION;
  EXPECT_EQ(SSL_renegotiate_abbreviated(s()), 1);
  // 0 asks for a resumed session, 1 for a full handshake. The second request comes while the first
  // is pending and still raises it to 1.
  EXPECT_EQ(s()->new_session, 0);
  EXPECT_EQ(SSL_renegotiate_pending(s()), 1);
  EXPECT_EQ(SSL_renegotiate(s()), 1);
  EXPECT_EQ(s()->new_session, 1);
}

TEST_F(ConnectionIoTest, PostHandshakeAuthenticationByState) {
  struct row {
    int pha;
    int expect;
    int reason;
  } rows[] = {
      {0, 0, SSL_R_EXTENSION_NOT_RECEIVED},
      {1, 0, ERR_R_INTERNAL_ERROR},
      {3, 0, SSL_R_REQUEST_PENDING},
      {4, 0, SSL_R_REQUEST_SENT},
      {2, 1, 0},
  };
  established(0x304, tlsv1_3_method());
  // A TLS 1.3 suite and a verify mode that asks after the handshake.
  const unsigned char tls_aes_128_gcm_sha256[2] = {0x13, 0x01};
  s()->s3->tmp.new_cipher = ssl3_get_cipher_by_char(tls_aes_128_gcm_sha256);
  ASSERT_NE(s()->s3->tmp.new_cipher, nullptr);
  s()->verify_mode = SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE;
  for (const row& r : rows) {
    ERR_clear_error();
    // Each row starts from a finished handshake, since an accepted request sets in_init.
    s()->statem.in_init = 0;
    s()->post_handshake_auth = r.pha;
    EXPECT_EQ(SSL_verify_client_post_handshake(s()), r.expect) << r.pha;
    EXPECT_EQ(last_reason(), r.reason) << r.pha;
  }
  // The accepted request went from 2 to 3, request pending, and started a handshake. Another call
  // now would be refused with SSL_R_REQUEST_PENDING.
  EXPECT_EQ(s()->post_handshake_auth, 3);
  EXPECT_EQ(s()->statem.in_init, 1);
  // The server cannot ask: the state goes back.
  s()->statem.in_init = 0;
  s()->post_handshake_auth = 2;
  // Without a verify mode there is nothing to ask for. The state must be 2 again afterwards, or a
  // later call with a proper mode would be refused as pending.
  s()->verify_mode = SSL_VERIFY_NONE;
  EXPECT_EQ(SSL_verify_client_post_handshake(s()), 0);
  EXPECT_EQ(last_reason(), SSL_R_INVALID_CONFIG);
  EXPECT_EQ(s()->post_handshake_auth, 2);
  // Only servers on TLS 1.3 ask.
  s()->server = 0;
  EXPECT_EQ(SSL_verify_client_post_handshake(s()), 0);
  EXPECT_EQ(last_reason(), SSL_R_NOT_SERVER);
}

TEST_F(ConnectionIoTest, ServerReadsNoEarlyDataWhenTheClientSentNone) {
  s()->server = 1;
  char buf[8];
  // Not 0, so that the count has to be written even when there is no data.
  std::size_t n = 99;
  EXPECT_EQ(SSL_read_early_data(s(), buf, sizeof buf, &n), SSL_READ_EARLY_DATA_FINISH);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s()->early_data_state, SSL_EARLY_DATA_FINISHED_READING);
  // The function ran the handshake itself before it could say that there is no early data.
  EXPECT_EQ(handshake_calls, 1);
  // Accepted early data is read until the driver says it ended.
  s()->early_data_state = SSL_EARLY_DATA_READ_RETRY;
  s()->ext.early_data = SSL_EARLY_DATA_ACCEPTED;
  EXPECT_EQ(SSL_read_early_data(s(), buf, sizeof buf, &n), SSL_READ_EARLY_DATA_SUCCESS);
  EXPECT_EQ(n, 5u);
  // Unchanged after a successful read, so the caller can simply call again for more.
  EXPECT_EQ(s()->early_data_state, SSL_EARLY_DATA_READ_RETRY);
  // A handshake that must wait leaves the retry state.
  s()->early_data_state = SSL_EARLY_DATA_ACCEPT_RETRY;
  // With the handshake failing, the state stays at ACCEPT_RETRY and the same call can be repeated
  // later.
  handshake_result = -1;
  EXPECT_EQ(SSL_read_early_data(s(), buf, sizeof buf, &n), SSL_READ_EARLY_DATA_ERROR);
  EXPECT_EQ(s()->early_data_state, SSL_EARLY_DATA_ACCEPT_RETRY);
}

TEST_F(ConnectionIoTest, EarlyDataBelongsToItsRole) {
  char buf[8];
  std::size_t n = 0;
  s()->server = 0;
  EXPECT_EQ(SSL_read_early_data(s(), buf, sizeof buf, &n), 0);
  EXPECT_EQ(last_reason(), SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL);
  // A client without a session that allows early data, or a server.
  ERR_clear_error();
  EXPECT_EQ(SSL_write_early_data(s(), "hi", 2, &n), 0);
  EXPECT_EQ(last_reason(), SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL);
  s()->server = 1;
  // Both refusals give the same reason, so without this the error of the client's attempt would
  // satisfy the check for the server's.
  ERR_clear_error();
  EXPECT_EQ(SSL_write_early_data(s(), "hi", 2, &n), 0);
  EXPECT_EQ(last_reason(), SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL);
}

TEST_F(ConnectionIoTest, ClientWritesEarlyDataWholeAndFlushes) {
  s()->server = 0;
  s()->session = SSL_SESSION_new();
  // Any limit above zero makes this a session that allows early data; 1000 leaves ample room for
  // the five bytes.
  s()->session->ext.max_early_data = 1000;
  s()->mode |= SSL_MODE_ENABLE_PARTIAL_WRITE;
  std::size_t n = 0;
  // Without a write BIO the flush cannot finish.
  EXPECT_EQ(SSL_write_early_data(s(), "early", 5, &n), 0);
  // The state remembers how far the call got: the data is written and only the flush is open, so
  // the caller repeats the call.
  EXPECT_EQ(s()->early_data_state, SSL_EARLY_DATA_WRITE_FLUSH);
  // The caller's partial-write mode must be in place after a failed call too, not only after a
  // successful one.
  EXPECT_EQ(s()->mode & SSL_MODE_ENABLE_PARTIAL_WRITE, SSL_MODE_ENABLE_PARTIAL_WRITE);
  SSL_set0_wbio(s(), BIO_new(BIO_s_mem()));
  // Repeated with the same data and length. The flush now succeeds, the count is that of the whole
  // text, and the state is ready for another write.
  EXPECT_EQ(SSL_write_early_data(s(), "early", 5, &n), 1);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(s()->early_data_state, SSL_EARLY_DATA_WRITE_RETRY);
}

TEST_F(ConnectionIoTest, FreeBuffersOnlyWhenNothingWaits) {
  s()->rlayer.rbuf.left = 2;  // bytes read but not yet decoded
  // Freeing the buffers now would lose those two bytes, so the call refuses and changes nothing
  // for the caller.
  EXPECT_EQ(SSL_free_buffers(s()), 0);
  s()->rlayer.rbuf.left = 0;
  EXPECT_EQ(SSL_free_buffers(s()), 1);
}

}  // namespace
