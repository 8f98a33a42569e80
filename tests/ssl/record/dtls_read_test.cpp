// The DTLS record reader and dispatcher over queued datagrams in the
// plaintext state: the replay window, bad records dropped silently, records
// of the next epoch held back, application data that overtook Finished,
// and the fatal rules.
#include <string>

#include "ssl/d1_local.h"
#include "tests/ssl/record/dtls_fixture.h"
#include "tolvane/ssl.h"

namespace dtls_test {
namespace {

// The tests queue crafted datagrams with feed, pull records out with read or next_record, and
// check the data, the error queue and the alerts sent. The two replay tests skip the datagrams and
// drive the window check and update directly on a local bitmap. Others first set the connection's
// handshake fields, since that state decides whether a record is delivered, held, skipped or
// fatal.
constexpr int rt_ccs = 20;
constexpr int rt_alert = 21;
constexpr int rt_handshake = 22;
constexpr int rt_app = 23;

bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }

using DtlsReplayTest = DtlsRecordTest;

// The window spans 32 numbers including the highest: with 50 on top, 19 is 31 behind and still
// fits, while 18 is 32 behind and is refused although never seen. After the jump to 250, 249 is
// new but 50 is too old.
TEST_F(DtlsReplayTest, WindowAcceptsEachNumberOnceWithin32BehindTheHighest) {
  struct step {
    std::uint64_t seq;
    bool accepted;
  };
  const step steps[] = {{10, true},
                        {12, true},
                        {11, true},
                        {11, false},
                        {50, true},
                        {19, true},
                        {18, false},
                        {19, false},
                        {49, true},
                        {50, false},
                        // Far ahead: the window restarts there.
                        {50 + 200, true},
                        {50, false},
                        {249, true}};
  DTLS_BITMAP bitmap{};
  for (const step& st : steps) {
    for (int i = 0; i < 8; ++i) {
      s()->rlayer.read_sequence[i] = static_cast<unsigned char>(st.seq >> (56 - 8 * i));
    }
    const int ok = dtls1_record_replay_check(s(), &bitmap);
    EXPECT_EQ(ok, st.accepted ? 1 : 0) << "sequence " << st.seq;
    if (ok) dtls1_record_bitmap_update(s(), &bitmap);
  }
}

// In 64-bit arithmetic 0 minus the largest number wraps to 1, which would pass for one step ahead,
// and the reverse wraps to -1, one step behind. The first must count as far too old and the second
// as far ahead.
TEST_F(DtlsReplayTest, NumbersFarApartDoNotWrapAround) {
  DTLS_BITMAP bitmap{};
  std::memset(bitmap.max_seq_num, 0xff, sizeof(bitmap.max_seq_num));
  bitmap.map = 1;
  std::memset(s()->rlayer.read_sequence, 0, 8);
  EXPECT_EQ(dtls1_record_replay_check(s(), &bitmap), 0);
  std::memset(bitmap.max_seq_num, 0, sizeof(bitmap.max_seq_num));
  std::memset(s()->rlayer.read_sequence, 0xff, 8);
  ASSERT_EQ(dtls1_record_replay_check(s(), &bitmap), 1);
  dtls1_record_bitmap_update(s(), &bitmap);
  // The jump pushes the old mark out and leaves bit 0 for the new highest; a shift by one place
  // would give 3.
  EXPECT_EQ(bitmap.map, 1u);
  EXPECT_EQ(bitmap.max_seq_num[0], 0xff);
}

TEST_F(DtlsRecordTest, BadRecordsAreDroppedSilentlyAndReadingGoesOn) {
  struct bad {
    const char* name;
    bytes datagram;
  };
  bytes truncated = record(rt_app, 0, 1, text("hello"));
  truncated.resize(truncated.size() - 2);
  bytes too_long = record(rt_app, 0, 2, text("x"));
  // The length follows type, version, epoch and sequence number, so it starts at byte 1 + 2 + 2 +
  // 6 = 11.
  too_long[11] = 0x45;  // 17729 promised
  too_long[12] = 0x41;
  const bad cases[] = {
      {"shorter than a header", bytes(12, 0x17)},
      {"other version", record(rt_app, 0, 3, text("v"), 0xFEFF)},
      {"other major version", record(rt_app, 0, 4, text("v"), 0x0303)},
      {"length beyond the datagram", truncated},
      {"length above the limit", too_long},
      {"unknown epoch", record(rt_app, 2, 5, text("e"))},
      {"next epoch, not handshake", record(rt_app, 1, 6, text("e"))},
  };
  // The good records are numbered well above the bad ones, so the replay window accepts them
  // whether or not a bad record was marked.
  std::uint64_t seq = 100;
  for (const bad& c : cases) {
    SCOPED_TRACE(c.name);
    feed(c.datagram);
    feed(record(rt_app, 0, seq, text("good")));
    bytes got;
    ASSERT_EQ(read(rt_app, &got), 1);
    EXPECT_EQ(got, text("good"));
    ++seq;
  }
  // A replayed record, and an empty one, are skipped too.
  feed(record(rt_app, 0, 100, text("again")));
  feed(record(rt_app, 0, 200, {}));
  feed(record(rt_app, 0, 201, text("after")));
  bytes got;
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("after"));
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_TRUE(link_.out.empty());
}

TEST_F(DtlsRecordTest, RecordsOfOneDatagramAreReadOneByOne) {
  bytes datagram = record(rt_app, 0, 1, text("one"));
  const bytes second = record(rt_app, 0, 2, text("two"));
  datagram.insert(datagram.end(), second.begin(), second.end());
  datagram.push_back(0x17);  // a stray byte behind the records
  feed(datagram);
  // One byte cannot hold the 13-byte header, so the rest of the first datagram is dropped and
  // reading moves on to this one.
  feed(record(rt_app, 0, 3, text("three")));
  bytes got;
  // A read limited to 2 bytes keeps the rest of the record, and the next read returns just that
  // rest, not the second record.
  ASSERT_EQ(read(rt_app, &got, 2), 1);
  EXPECT_EQ(got, text("on"));
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("e"));
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("two"));
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("three"));
}

TEST_F(DtlsRecordTest, NextEpochRecordsWaitForTheEpochChange) {
  s()->statem.in_init = 1;
  const bytes flight = text("epoch one handshake");
  feed(record(rt_handshake, 1, 0, flight));
  feed(record(rt_handshake, 2, 0, text("epoch two")));
  feed(record(rt_handshake, 0, 7, text("epoch zero")));
  auto [type, data] = next_record();
  EXPECT_EQ(type, rt_handshake);
  EXPECT_EQ(data, text("epoch zero"));
  EXPECT_EQ(next_record().first, -1);

  // This moves the read epoch from 0 to 1, after which the held record comes out without any new
  // datagram.
  dtls1_reset_seq_numbers(s(), 0x1);
  EXPECT_EQ(d()->r_epoch, 1);
  std::tie(type, data) = next_record();
  EXPECT_EQ(type, rt_handshake);
  EXPECT_EQ(data, flight);
  EXPECT_EQ(next_record().first, -1);
}

TEST_F(DtlsRecordTest, AtMost100NextEpochRecordsAreHeld) {
  s()->statem.in_init = 1;
  for (std::uint64_t seq = 0; seq < 101; ++seq) {
    feed(record(rt_handshake, 1, seq, bytes(1, static_cast<unsigned char>(seq))));
  }
  // This call finds nothing to deliver but takes in every queued datagram, which fills the holding
  // queue: numbers 0 to 99 are kept and number 100 is dropped.
  EXPECT_EQ(next_record().first, -1);
  EXPECT_EQ(pqueue_size(d()->unprocessed_rcds.q), 100u);
  dtls1_reset_seq_numbers(s(), 0x1);
  for (unsigned seq = 0; seq < 100; ++seq) {
    auto [type, data] = next_record();
    ASSERT_EQ(type, rt_handshake);
    EXPECT_EQ(data, bytes(1, static_cast<unsigned char>(seq)));
  }
  EXPECT_EQ(next_record().first, -1);
}

TEST_F(DtlsRecordTest, ApplicationDataBeforeFinishedIsDeliveredAfterTheHandshake) {
  s()->statem.in_init = 1;
  s()->statem.in_handshake = 1;
  s()->statem.hand_state = HS_BEFORE;
  // With this flag set, application data is put aside until Finished has been read;
  // ApplicationDataInTheFirstHandshakeIsFatal leaves it at zero and gets an error.
  s()->s3->change_cipher_spec = 1;
  feed(record(rt_app, 0, 1, text("early data")));
  // A bare 12-byte handshake header: type 20, length 12, message number 1, fragment offset 0,
  // fragment length 12.
  const bytes finished = {20, 0, 0, 12, 0, 1, 0, 0, 0, 0, 0, 12};
  feed(record(rt_handshake, 0, 2, finished));
  bytes got;
  ASSERT_EQ(read(rt_handshake, &got), 1);
  EXPECT_EQ(got, finished);

  s()->s3->change_cipher_spec = 0;
  s()->statem.in_init = 0;
  s()->statem.in_handshake = 0;
  s()->statem.hand_state = HS_OK;
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("early data"));
}

TEST_F(DtlsRecordTest, ChangeCipherSpecIsHandedToTheMessageReader) {
  feed(record(rt_ccs, 0, 1, {1}));
  bytes got;
  int recvd = 0;
  ASSERT_EQ(read(rt_handshake, &got, 20000, &recvd), 1);
  EXPECT_EQ(recvd, rt_ccs);
  EXPECT_EQ(got, bytes{1});
}

TEST_F(DtlsRecordTest, RepeatedFinishedAfterTheHandshakeCountsAsAnExpiry) {
  // Without auto-retry the read returns to its caller after handling the repeated Finished, so the
  // -1 below can be seen before the data is read.
  s()->mode &= ~SSL_MODE_AUTO_RETRY;
  const bytes finished = {20, 0, 0, 12, 0, 1, 0, 0, 0, 0, 0, 12};
  feed(record(rt_handshake, 0, 1, {20, 0, 0}));  // too short for a header
  feed(record(rt_handshake, 1, 0, finished));    // not the current epoch
  feed(record(rt_handshake, 0, 2, finished));
  feed(record(rt_app, 0, 3, text("after")));
  bytes got;
  EXPECT_EQ(read(rt_app, &got), -1);
  EXPECT_EQ(SSL_get_error(s(), -1), SSL_ERROR_WANT_READ);
  EXPECT_EQ(s()->d1->num_alerts, 1u);
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("after"));
}

TEST_F(DtlsRecordTest, WarningsAndCloseNotify) {
  feed(record(rt_alert, 0, 1, {1, 100}));  // no_renegotiation warning: ignored
  feed(record(rt_app, 0, 2, text("data")));
  bytes got;
  ASSERT_EQ(read(rt_app, &got), 1);
  EXPECT_EQ(got, text("data"));
  EXPECT_EQ(s()->s3->warn_alert, 100);

  feed(record(rt_alert, 0, 3, {1, 0}));
  // The close_notify makes read return 0 and sets the shutdown flag; data arriving afterwards is
  // no longer delivered.
  EXPECT_EQ(read(rt_app, &got), 0);
  EXPECT_TRUE(s()->shutdown & SSL_RECEIVED_SHUTDOWN);
  feed(record(rt_app, 0, 4, text("late")));
  EXPECT_EQ(read(rt_app, &got), 0);
}

struct fatal_case {
  const char* name;
  bytes datagram;
  int reason;
  int alert;  // sent by us, -1 for none
};

class DtlsFatalTest : public DtlsRecordTest, public testing::WithParamInterface<fatal_case> {};

TEST_P(DtlsFatalTest, EndsTheRead) {
  feed(GetParam().datagram);
  bytes got;
  EXPECT_LE(read(rt_app, &got), 0);
  EXPECT_EQ(last_reason(), GetParam().reason);
  EXPECT_EQ(sent_alert(), GetParam().alert);
}

// Alert 10 is unexpected_message and 47 is illegal_parameter. A fatal alert from the peer gets no
// alert in answer, and its number is added to the reason offset. The case names become test names,
// so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Records, DtlsFatalTest,
    testing::Values(
        fatal_case{"AlertOfThreeBytes", record(rt_alert, 0, 1, {1, 0, 0}), SSL_R_INVALID_ALERT, 10},
        fatal_case{"UnknownAlertLevel", record(rt_alert, 0, 1, {3, 0}), SSL_R_UNKNOWN_ALERT_TYPE,
                   47},
        fatal_case{"UnknownRecordType", record(24, 0, 1, {1}), SSL_R_UNEXPECTED_RECORD, 10},
        fatal_case{"PeersFatalAlert", record(rt_alert, 0, 1, {2, 40}), SSL_AD_REASON_OFFSET + 40,
                   -1}),
    [](const testing::TestParamInfo<fatal_case>& info) { return std::string(info.param.name); });

// One such warning is ignored in WarningsAndCloseNotify; here a single read meets five with no
// other record between them.
TEST_F(DtlsRecordTest, FiveWarningsInARowAreFatal) {
  for (std::uint64_t seq = 1; seq <= 5; ++seq) feed(record(rt_alert, 0, seq, {1, 100}));
  bytes got;
  EXPECT_EQ(read(rt_app, &got), -1);
  EXPECT_EQ(last_reason(), SSL_R_TOO_MANY_WARN_ALERTS);
  EXPECT_EQ(sent_alert(), 10);
}

TEST_F(DtlsRecordTest, ApplicationDataInTheFirstHandshakeIsFatal) {
  s()->statem.in_init = 1;
  s()->statem.in_handshake = 1;
  feed(record(rt_app, 0, 1, text("too soon")));
  bytes got;
  EXPECT_EQ(read(rt_app, &got), -1);
  EXPECT_EQ(last_reason(), SSL_R_APP_DATA_IN_HANDSHAKE);
}

}  // namespace
}  // namespace dtls_test
