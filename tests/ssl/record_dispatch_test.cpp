// What the record-type dispatcher makes of each record: data delivery and
// peeking, staged handshake headers, alerts, ChangeCipherSpec rules,
// handshakes the peer starts, and records after either side's close_notify.
#include <string>

#include "tests/ssl/record_fixture.h"

namespace ssl_test {
namespace {

// Feeds crafted records into the read BIO and calls ssl3_read_bytes through the fixture's read(),
// then checks the result, the queued reason and the alert sent. In these tests 1 means data was
// delivered, 0 an empty read or the peer's close or fatal alert, and -1 a failure or a retry. The
// callbacks are plain functions, so they report through the file-level info_value and
// handshake_runs. Table tests rebuild the connection for each case, because a failure leaves state
// behind.
constexpr int handshake = SSL3_RT_HANDSHAKE;
constexpr int app_data = SSL3_RT_APPLICATION_DATA;
constexpr int alert = SSL3_RT_ALERT;
constexpr int ccs = SSL3_RT_CHANGE_CIPHER_SPEC;

bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }

int info_value = 0;
void remember_alert(const SSL*, int where, int value) {
  if (where == SSL_CB_READ_ALERT) info_value = value;
}

class RecordDispatchTest : public RecordTest {};

TEST_F(RecordDispatchTest, PeekTwiceThenRead) {
  feed(record(app_data, 0x303, text("abcdef")));
  bytes out;
  ASSERT_EQ(read(app_data, &out, 4, 1), 1);
  EXPECT_EQ(out, text("abcd"));
  ASSERT_EQ(read(app_data, &out, 4, 1), 1);
  EXPECT_EQ(out, text("abcd"));
  // A peek leaves the record where it was, so the read starts at "a" again. Asked for 10 bytes, it
  // returns the 6 that are there and does not wait for more.
  ASSERT_EQ(read(app_data, &out, 10), 1);
  EXPECT_EQ(out, text("abcdef"));
  EXPECT_EQ(ssl3_pending(s()), 0u);
}

TEST_F(RecordDispatchTest, ZeroLengthReadConsumesAnEmptyRecord) {
  feed(record(app_data, 0x303, {}));
  bytes out;
  EXPECT_EQ(read(app_data, &out, 0), 0);
  // The result is 0, yet the empty record must be marked read, or it would stay in front of the
  // next one.
  EXPECT_EQ(s()->rlayer.rrec[0].read, 1u);
}

TEST_F(RecordDispatchTest, HandshakeHeaderIsStagedAcrossRecords) {
  bytes second = {0x00, 0x01};
  // The first record brings two of the four header bytes. This one brings the other two and 298
  // bytes of body, the size of the last read below.
  second.resize(300, 0x42);
  feed(record(handshake, 0x303, {0x01, 0x00}));
  feed(record(handshake, 0x303, second));
  // Reading application data finds the handshake: staged, then handed to
  // the handshake code, which is running already.
  s()->statem.in_handshake = 1;
  bytes out;
  int recvd = 0;
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(s()->rlayer.handshake_fragment_len, 4u);
  ASSERT_EQ(read(handshake, &out, 4, 0, &recvd), 1);
  EXPECT_EQ(out, bytes({0x01, 0x00, 0x00, 0x01}));
  EXPECT_EQ(recvd, handshake);
  ASSERT_EQ(read(handshake, &out, 1000, 0, &recvd), 1);
  EXPECT_EQ(out.size(), 298u);
}

TEST_F(RecordDispatchTest, FourWarningsInARowAreAcceptedTheFifthFails) {
  for (int i = 0; i < 4; ++i) feed(record(alert, 0x303, {1, 112}));
  feed(record(app_data, 0x303, text("x")));
  // Nine warnings arrive in all, but the data record between them starts the count afresh, so the
  // failure comes at the fifth of this run.
  for (int i = 0; i < 5; ++i) feed(record(alert, 0x303, {1, 112}));
  SSL_set_info_callback(s(), remember_alert);
  bytes out;
  // Warnings other than close_notify are passed over.
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("x"));
  EXPECT_EQ(s3()->warn_alert, 112);
  // The callback value holds the level in the high byte and the description in the low one: 256 +
  // 112 = 368.
  EXPECT_EQ(info_value, 1 << 8 | 112);
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_TOO_MANY_WARN_ALERTS);
  EXPECT_EQ(last_fatal_alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

TEST_F(RecordDispatchTest, CloseNotifyEndsReading) {
  feed(record(alert, 0x303, {1, 0}));
  feed(record(app_data, 0x303, text("late")));
  bytes out;
  EXPECT_EQ(read(app_data, &out), 0);
  EXPECT_TRUE(s()->shutdown & SSL_RECEIVED_SHUTDOWN);
  // An orderly close returns 0 and queues no error, which tells it apart from the fatal alert in
  // the next test.
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Whatever follows is dropped.
  EXPECT_EQ(read(app_data, &out), 0);
}

TEST_F(RecordDispatchTest, FatalAlertIsReportedWithItsNumber) {
  feed(record(alert, 0x303, {2, 40}));
  bytes out;
  EXPECT_EQ(read(app_data, &out), 0);
  const char* data = nullptr;
  int flags = 0;
  unsigned long e = ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), SSL_AD_REASON_OFFSET + 40);
  EXPECT_STREQ(data, "SSL alert number 40");
  // A received fatal alert is not answered with one of our own.
  EXPECT_EQ(last_fatal_alert(), -1);
  EXPECT_EQ(s3()->fatal_alert, 40);
  EXPECT_TRUE(s()->shutdown & SSL_RECEIVED_SHUTDOWN);
}

struct AlertCase {
  const char* name;
  int version;
  bytes body;
  // What read() must return; alert is the description the connection sends in answer, or -1 for
  // none.
  int result;
  int reason;
  int alert;
};

TEST_F(RecordDispatchTest, AlertRules) {
  const AlertCase cases[] = {
      {"tls 1.3 warning is fatal", 0x304, {1, 112}, 0, SSL_AD_REASON_OFFSET + 112, -1},
      {"no renegotiation", 0x303, {1, 100}, -1, SSL_R_NO_RENEGOTIATION, SSL_AD_HANDSHAKE_FAILURE},
      {"unknown level", 0x303, {3, 40}, -1, SSL_R_UNKNOWN_ALERT_TYPE, SSL_AD_ILLEGAL_PARAMETER},
      {"three bytes", 0x303, {2, 40, 0}, -1, SSL_R_INVALID_ALERT, SSL_AD_UNEXPECTED_MESSAGE},
      {"one byte", 0x303, {2}, -1, SSL_R_INVALID_ALERT, SSL_AD_UNEXPECTED_MESSAGE},
  };
  for (const AlertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Tearing down first and setting up again keeps the calls in pairs, as the framework tears
    // down the last connection itself.
    TearDown();
    SetUp();
    use_method(c.version, c.version == 0x304 ? tlsv1_3_method() : tlsv1_2_method());
    feed(record(alert, 0x303, c.body));
    bytes out;
    EXPECT_EQ(read(app_data, &out), c.result);
    EXPECT_EQ(last_reason(), c.reason);
    EXPECT_EQ(last_fatal_alert(), c.alert);
  }
}

TEST_F(RecordDispatchTest, Tls13UserCanceledIsIgnored) {
  use_method(0x304, tlsv1_3_method());
  // The exception to the TLS 1.3 rule tested above: this warning-level alert does not end the
  // connection, and the data behind it is delivered.
  feed(record(alert, 0x303, {1, 90}));
  feed(record(app_data, 0x303, text("on")));
  bytes out;
  ASSERT_EQ(read(app_data, &out), 1);
  EXPECT_EQ(out, text("on"));
}

struct StreamCase {
  const char* name;
  bytes stream;
  int reason;
  int alert;
};

TEST_F(RecordDispatchTest, UnexpectedRecords) {
  const StreamCase cases[] = {
      {"ccs while reading data", record(ccs, 0x303, {1}), SSL_R_CCS_RECEIVED_EARLY,
       SSL_AD_UNEXPECTED_MESSAGE},
      {"data between ccs and finished", record(app_data, 0x303, text("x")),
       SSL_R_DATA_BETWEEN_CCS_AND_FINISHED, SSL_AD_UNEXPECTED_MESSAGE},
      {"data after own close_notify", record(app_data, 0x303, text("x")),
       SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY, -1},
      {"data before keys in a handshake", record(app_data, 0x303, text("x")),
       SSL_R_APP_DATA_IN_HANDSHAKE, SSL_AD_UNEXPECTED_MESSAGE},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string name = c.name;
    // The set-up is picked by comparing names, so renaming a case in the table without changing
    // these tests drops its preparation.
    if (name == "data between ccs and finished") s3()->change_cipher_spec = 1;
    bytes out;
    int type = app_data;
    if (name == "data after own close_notify") {
      s()->shutdown = SSL_SENT_SHUTDOWN;
      // A handshake is asked for, so the data record cannot simply be delivered. The table expects
      // an error without an alert, as our close_notify has already gone out.
      type = handshake;
    }
    if (name == "data before keys in a handshake") {
      s()->statem.in_init = 1;
      s()->statem.in_handshake = 1;
    }
    feed(c.stream);
    EXPECT_EQ(read(type, &out), -1);
    EXPECT_EQ(last_reason(), c.reason);
    EXPECT_EQ(last_fatal_alert(), c.alert);
  }
}

TEST_F(RecordDispatchTest, Tls13HandshakeHeaderThenOtherData) {
  use_method(0x304, tlsv1_3_method());
  s()->statem.in_handshake = 1;
  // Half of a four-byte handshake header. TLS 1.3 forbids other record types between the parts of
  // a handshake message, so the data record that follows must fail.
  feed(record(handshake, 0x303, {4, 0}));
  feed(record(app_data, 0x303, text("x")));
  bytes out;
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(last_reason(), SSL_R_MIXED_HANDSHAKE_AND_NON_HANDSHAKE_DATA);
}

int handshake_runs = 0;
int count_handshake(SSL*) {
  // Reports success and touches no state, so in_init being 1 after the read is the dispatcher's
  // doing.
  ++handshake_runs;
  return 1;
}

TEST_F(RecordDispatchTest, PeerStartedHandshakeWithoutAutoRetryAsksForARetry) {
  // Without auto-retry the read must return to the caller once the handshake has run, with the BIO
  // flagged for a retry and no error queued.
  s()->mode &= ~SSL_MODE_AUTO_RETRY;
  s()->handshake_func = count_handshake;
  handshake_runs = 0;
  feed(record(handshake, 0x303, {0, 0, 0, 0}));  // HelloRequest
  bytes out;
  EXPECT_EQ(read(app_data, &out), -1);
  EXPECT_EQ(handshake_runs, 1);
  EXPECT_EQ(s()->statem.in_init, 1);
  EXPECT_EQ(s()->rwstate, SSL_READING);
  EXPECT_TRUE(BIO_should_read(rbio_));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RecordDispatchTest, AfterOwnCloseNotifyHandshakesAreDropped) {
  s()->shutdown = SSL_SENT_SHUTDOWN;
  s()->mode |= SSL_MODE_AUTO_RETRY;
  feed(record(handshake, 0x303, {0, 0, 0, 0}));
  feed(record(alert, 0x303, {1, 0}));
  bytes out;
  // The handshake record is dropped without being staged, and the same call goes on to the
  // close_notify behind it, hence the result 0.
  EXPECT_EQ(read(0, &out, 0), 0);
  EXPECT_TRUE(s()->shutdown & SSL_RECEIVED_SHUTDOWN);
  EXPECT_EQ(s()->rlayer.handshake_fragment_len, 0u);
}

TEST_F(RecordDispatchTest, RefusedRequests) {
  bytes out;
  EXPECT_EQ(read(alert, &out), -1);
  EXPECT_EQ(last_reason(), ERR_R_INTERNAL_ERROR);
  // A fresh connection, so that the error checked next cannot be the one left by the first
  // refusal.
  TearDown();
  SetUp();
  // Peeking is refused for handshake data, though the same read without the peek is allowed.
  EXPECT_EQ(read(handshake, &out, 4, 1), -1);
  EXPECT_EQ(last_reason(), ERR_R_INTERNAL_ERROR);
}

}  // namespace
}  // namespace ssl_test
