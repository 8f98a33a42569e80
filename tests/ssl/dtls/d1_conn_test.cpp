// The DTLS connection: control commands, the retransmission timer with its
// back-off and give-up rule, the path MTU and the record payload per suite,
// and SRTP profile lists.
#include <sys/time.h>

#include <string>
#include <vector>

#include "ssl/record/ssl3_record_enc_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/dtls/d1_fixture.h"

namespace {

using dtls_test::DtlsConnectionTest;

// Drives one DTLS connection through its public control calls and the internal timer and MTU
// functions, then reads the connection's d1 state directly to see the effect. Most inputs are
// planted in that state by hand, such as an MTU or a deadline long past, so no test needs a socket
// or has to sleep. Durations are plain microseconds, while a deadline is an absolute time split
// into seconds and microseconds. Tests that force expiries empty the error queue afterwards,
// because the reason checks look at the newest entry.
constexpr std::uint32_t second = 1000000;

// Adds in 64 bits, since seconds since the epoch times a million does not fit in 32, and then
// splits the sum again so that the microseconds carry over: 10 s 990000 us plus 40000 gives {11,
// 30000}.
dtls1_timeval now_plus(std::uint32_t us) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  std::uint64_t t = static_cast<std::uint64_t>(now.tv_sec) * second + now.tv_usec + us;
  return {static_cast<std::uint32_t>(t / second), static_cast<std::uint32_t>(t % second)};
}

class DtlsControlTest : public DtlsConnectionTest {};

// All rows run on one connection, each refused value just before the smallest accepted one.
// Success is reported in two ways: the link MTU command returns 1, the MTU command returns the
// value it set.
TEST_F(DtlsControlTest, MtuControlsRefuseValuesBelowTheirMinimum) {
  struct {
    int cmd;
    long arg;
    long result;
  } const cases[] = {
      {DTLS_CTRL_SET_LINK_MTU, 255, 0},     {DTLS_CTRL_SET_LINK_MTU, 256, 1},
      {SSL_CTRL_SET_MTU, 207, 0},           {SSL_CTRL_SET_MTU, 208, 208},
      {DTLS_CTRL_GET_LINK_MIN_MTU, 0, 256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SSL_ctrl(s_.get(), c.cmd, c.arg, nullptr), c.result) << c.cmd << " " << c.arg;
  }
  // Both accepted minimums must still stand after the whole table has run.
  EXPECT_EQ(d1()->link_mtu, 256u);
  EXPECT_EQ(d1()->mtu, 208u);
  // Commands of the stream protocols still reach them.
  s_->s3->flags = 0x100;
  EXPECT_EQ(SSL_ctrl(s_.get(), SSL_CTRL_GET_FLAGS, 0, nullptr), 0x100);
}

// 28 bytes is an IPv4 header (20) plus a UDP header (8), so a link of 1200 gives 1172 and one of
// 1500 gives 1472. The query uses the link value up and leaves 0, so the second pass depends only
// on its own setting.
TEST_F(DtlsControlTest, LinkMtuLessTheDatagramOverheadIsTheMtu) {
  for (long link : {1200L, 1500L}) {
    ASSERT_EQ(DTLS_set_link_mtu(s_.get(), link), 1);
    ASSERT_EQ(dtls1_query_mtu(s_.get()), 1);
    EXPECT_EQ(d1()->mtu, static_cast<std::uint32_t>(link - 28));
    EXPECT_EQ(d1()->link_mtu, 0u);
  }
}

// With neither MTU set, the query settles on the 256-byte link minimum less 28 bytes, which is
// 228, and passes that to the write BIO.
TEST_F(DtlsControlTest, UnknownMtuBecomesTheSmallestAndTheBioIsTold) {
  ASSERT_EQ(dtls1_query_mtu(s_.get()), 1);
  EXPECT_EQ(d1()->mtu, 256u - 28u);
  EXPECT_EQ(BIO_ctrl(s_->wbio, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr), 228);

  // The first half left 228 here. Only from an unknown MTU does the option show its effect: the
  // query then fails instead of choosing a value.
  d1()->mtu = 0;
  SSL_set_options(s_.get(), SSL_OP_NO_QUERY_MTU);
  EXPECT_EQ(dtls1_query_mtu(s_.get()), 0);
}

// Payload is the MTU less the 13-byte record header and the suite's own cost. For CBC, 1000 - 13 -
// 16 leaves 971, rounded down to 960, less 20 for the MAC and 1 for padding: 939. With
// encrypt-then-MAC the 20 come off first, so 951 rounds down to 944 and gives 943. The last two
// rows leave no room: 37 is exactly 13 + 8 + 16, and 50 leaves one 16-byte block for 21 bytes of
// MAC and padding. Both must give 0, not a wrapped unsigned value.
TEST_F(DtlsControlTest, DataMtuPerSuite) {
  struct {
    const char* suite;
    std::uint32_t mtu;
    bool etm;
    std::size_t payload;
  } const cases[] = {
      {"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 1000, false, 1000 - 13 - 8 - 16},
      {"TLS_ECDHE_ECDSA_WITH_AES_128_CCM", 1000, false, 1000 - 13 - 8 - 16},
      {"TLS_ECDHE_ECDSA_WITH_AES_128_CCM_8", 1000, false, 1000 - 13 - 8 - 8},
      {"TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", 1000, false, 1000 - 13 - 16},
      // IV outside, then whole blocks holding the MAC and the padding byte.
      {"TLS_RSA_WITH_AES_128_CBC_SHA", 1000, false, 960 - 20 - 1},
      // With encrypt-then-MAC the MAC is outside the blocks.
      {"TLS_RSA_WITH_AES_128_CBC_SHA", 1000, true, 944 - 1},
      {"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 37, false, 0},
      {"TLS_RSA_WITH_AES_128_CBC_SHA", 50, false, 0},
  };
  EXPECT_EQ(DTLS_get_data_mtu(s_.get()), 0u);  // no suite yet
  // A stream connection has neither an MTU nor a timer.
  ssl_test::ctx_ptr tls_ctx(SSL_CTX_new(TLS_method()));
  ssl_test::ssl_ptr tls(SSL_new(tls_ctx.get()));
  tls->session = SSL_SESSION_new();
  tls->session->cipher = ssl3_suite_by_registry_name("TLS_RSA_WITH_AES_128_CBC_SHA");
  EXPECT_EQ(DTLS_get_data_mtu(tls.get()), 0u);
  // Nothing is asserted here; the call only has to be harmless on a connection that has no DTLS
  // state.
  DTLS_set_timer_cb(tls.get(), nullptr);
  SSL_SESSION* session = SSL_SESSION_new();
  ASSERT_NE(session, nullptr);
  // The connection takes its own reference, so the local one can be dropped while the loop goes on
  // using s_->session.
  ASSERT_EQ(SSL_set_session(s_.get(), session), 1);
  SSL_SESSION_free(session);
  for (const auto& c : cases) {
    const SSL_CIPHER* suite = ssl3_suite_by_registry_name(c.suite);
    ASSERT_NE(suite, nullptr) << c.suite;
    // The suite, MTU and flag are written straight into the connection in place of a handshake.
    // The flags are assigned, not or-ed, so that encrypt-then-MAC does not leak into the next row.
    s_->session->cipher = suite;
    d1()->mtu = c.mtu;
    s_->s3->flags = c.etm ? TLS1_FLAGS_ENCRYPT_THEN_MAC_READ : 0;
    EXPECT_EQ(DTLS_get_data_mtu(s_.get()), c.payload) << c.suite << " etm " << c.etm;
  }
}

class DtlsTimerTest : public DtlsConnectionTest {
 protected:
  // Puts the deadline one second after the epoch, so the next handling finds it passed without any
  // waiting.
  void expire() { d1()->next_timeout = {1, 0}; }
};

// Starts at 1 s and doubles on each expiry. The sixth would give 64 and is held at 60, and the
// seventh shows that it stays there. Each pass needs expire() again, because a deadline still
// ahead is left alone.
TEST_F(DtlsTimerTest, IntervalDoublesUpToSixtySeconds) {
  dtls1_start_timer(s_.get());
  EXPECT_EQ(d1()->timeout_duration_us, second);
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < 7; i++) {
    expire();
    DTLSv1_handle_timeout(s_.get());
    seen.push_back(d1()->timeout_duration_us / second);
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 4, 8, 16, 32, 60, 60}));
  ERR_clear_error();
}

TEST_F(DtlsTimerTest, RunningTimerIsNotExpiredAndNothingHappens) {
  dtls1_start_timer(s_.get());
  EXPECT_EQ(DTLSv1_handle_timeout(s_.get()), 0);
  EXPECT_EQ(d1()->num_alerts, 0u);
  dtls1_timeval left{};
  ASSERT_EQ(DTLSv1_get_timeout(s_.get(), &left), 1);
  const std::uint32_t left_us = left.tv_sec * second + left.tv_usec;
  EXPECT_LE(left_us, second);
  // Allows up to 100 ms to pass between starting the timer and reading it.
  EXPECT_GT(left_us, 900000u);
}

// Calls the counter directly, without a timer. The first two expiries leave the MTU at 1400, the
// third lowers it to 548 unless MTU queries are switched off, and the thirteenth returns -1.
TEST_F(DtlsTimerTest, ThirdExpiryFallsBackInMtuThirteenthGivesUp) {
  struct {
    std::uint32_t options;
    std::uint32_t mtu_after_third;
  } const cases[] = {{0, 548}, {SSL_OP_NO_QUERY_MTU, 1400}};
  for (const auto& c : cases) {
    // SSL_set_options only adds bits, so the option is cleared first. Stopping the timer then
    // zeroes the expiry count, without which the second row would carry on from thirteen.
    SSL_clear_options(s_.get(), SSL_OP_NO_QUERY_MTU);
    SSL_set_options(s_.get(), c.options);
    dtls1_stop_timer(s_.get());
    d1()->mtu = 1400;
    for (int expiry = 1; expiry <= 12; expiry++) {
      ASSERT_EQ(dtls1_check_timeout_num(s_.get()), 0) << expiry;
      if (expiry == 2) EXPECT_EQ(d1()->mtu, 1400u);
      if (expiry == 3) EXPECT_EQ(d1()->mtu, c.mtu_after_third);
    }
    EXPECT_EQ(dtls1_check_timeout_num(s_.get()), -1);
    EXPECT_EQ(last_reason(), SSL_R_READ_TIMEOUT_EXPIRED);
    // Giving up is fatal to the handshake, so the state is put back by hand before the next row
    // reuses the connection.
    s_->statem.state = 0;
  }
}

TEST_F(DtlsTimerTest, CallbackChoosesEachInterval) {
  // Static because a lambda passed as a plain function pointer cannot capture a local. It outlives
  // the test body, hence the clear for repeated runs.
  static std::vector<unsigned int> asked;
  asked.clear();
  DTLS_set_timer_cb(s_.get(), [](SSL*, unsigned int previous) -> unsigned int {
    asked.push_back(previous);
    return previous + 20000;
  });
  // The first start asks with 0 and gets 20000. The restart does not ask, and the two expiries ask
  // with 20000 and 40000, which ends at 60000.
  dtls1_start_timer(s_.get());
  EXPECT_EQ(d1()->timeout_duration_us, 20000u);
  // A running timer keeps its interval when restarted.
  dtls1_start_timer(s_.get());
  for (int i = 0; i < 2; i++) {
    expire();
    DTLSv1_handle_timeout(s_.get());
  }
  EXPECT_EQ(asked, (std::vector<unsigned int>{0, 20000, 40000}));
  EXPECT_EQ(d1()->timeout_duration_us, 60000u);
  EXPECT_EQ(d1()->read_timeouts, 2u);
  ERR_clear_error();
}

TEST_F(DtlsTimerTest, TimeLeftBelowFifteenMillisecondsCountsAsExpired) {
  dtls1_timeval left{};
  EXPECT_EQ(DTLSv1_get_timeout(s_.get(), &left), 0);  // not running

  // Just under the limit. Time passing before the call only shrinks what is left, so a slow
  // machine cannot upset this check.
  d1()->next_timeout = now_plus(14999);
  ASSERT_EQ(DTLSv1_get_timeout(s_.get(), &left), 1);
  EXPECT_EQ(left.tv_sec, 0u);
  EXPECT_EQ(left.tv_usec, 0u);
  EXPECT_EQ(dtls1_is_timer_expired(s_.get()), 1);

  // The upper bound is exact, and the lower one tolerates 50 ms of delay.
  d1()->next_timeout = now_plus(1200000);
  ASSERT_EQ(DTLSv1_get_timeout(s_.get(), &left), 1);
  EXPECT_EQ(left.tv_sec, 1u);
  EXPECT_GT(left.tv_usec, 150000u);
  EXPECT_LE(left.tv_usec, 200000u);
  EXPECT_EQ(dtls1_is_timer_expired(s_.get()), 0);

  d1()->next_timeout = now_plus(40000);
  ASSERT_EQ(DTLSv1_get_timeout(s_.get(), &left), 1);
  EXPECT_GT(left.tv_usec, 15000u);
  EXPECT_EQ(dtls1_is_timer_expired(s_.get()), 0);
}

// One expiry first doubles the interval and counts a timeout, so the values checked after the stop
// prove a reset and not an untouched state.
TEST_F(DtlsTimerTest, StopResetsCountersAndInterval) {
  dtls1_start_timer(s_.get());
  expire();
  DTLSv1_handle_timeout(s_.get());
  ERR_clear_error();
  dtls1_stop_timer(s_.get());
  EXPECT_EQ(d1()->num_alerts, 0u);
  EXPECT_EQ(d1()->read_timeouts, 0u);
  EXPECT_EQ(d1()->timeout_duration_us, second);
  dtls1_timeval left{};
  EXPECT_EQ(DTLSv1_get_timeout(s_.get(), &left), 0);
}

class DtlsStateTest : public DtlsConnectionTest {};

TEST_F(DtlsStateTest, ClearKeepsTimerCallbackAndMtuOnlyWithoutQuery) {
  // Without captures the lambda converts to the same function pointer each time, which makes the
  // comparison below valid.
  auto cb = [](SSL*, unsigned int) -> unsigned int { return 1000; };
  DTLS_set_timer_cb(s_.get(), cb);
  d1()->mtu = 1400;
  d1()->handshake_read_seq = 5;
  ASSERT_EQ(SSL_clear(s_.get()), 1);
  EXPECT_EQ(d1()->timer_cb, static_cast<DTLS_timer_cb>(cb));
  EXPECT_EQ(d1()->mtu, 0u);
  EXPECT_EQ(d1()->handshake_read_seq, 0u);
  EXPECT_NE(d1()->buffered_messages, nullptr);
  EXPECT_EQ(s_->version, 0xfefd);

  SSL_set_options(s_.get(), SSL_OP_NO_QUERY_MTU);
  d1()->mtu = 1400;
  ASSERT_EQ(SSL_clear(s_.get()), 1);
  EXPECT_EQ(d1()->mtu, 1400u);
  EXPECT_EQ(SSL_get_default_timeout(s_.get()), 7200);
}

TEST_F(DtlsStateTest, ServerStartsWithFullCookieCapacityAndPreStandardVersionByOption) {
  ssl_test::ssl_ptr server(SSL_new(ctx_.get()));
  ASSERT_NE(server, nullptr);
  SSL_set_accept_state(server.get());
  ASSERT_EQ(SSL_clear(server.get()), 1);
  EXPECT_EQ(server->d1->cookie_len, 256u);

  ssl_test::ctx_ptr ctx(SSL_CTX_new(DTLS_client_method()));
  ssl_test::ssl_ptr cisco(SSL_new(ctx.get()));
  ASSERT_NE(cisco, nullptr);
  EXPECT_EQ(cisco->version, 0xfefd);  // any-version methods ignore the option
  ssl_test::ctx_ptr ctx10(SSL_CTX_new(dtlsv1_client_method()));
  ssl_test::ssl_ptr old(SSL_new(ctx10.get()));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->version, 0xfeff);
  // The version is settled during SSL_clear, so the option needs a clear after it to take effect.
  SSL_set_options(old.get(), SSL_OP_CISCO_ANYCONNECT);
  ASSERT_EQ(SSL_clear(old.get()), 1);
  EXPECT_EQ(old->version, 0x100);
  EXPECT_EQ(old->client_version, 0x100);
}

class SrtpProfilesTest : public DtlsConnectionTest {
 protected:
  // Renders a list as name=id pairs joined by colons, so that one string comparison covers
  // members, order and ids.
  static std::string names(STACK_OF(SRTP_PROTECTION_PROFILE) * profiles) {
    std::string out;
    for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(profiles); i++) {
      const SRTP_PROTECTION_PROFILE* p = sk_SRTP_PROTECTION_PROFILE_value(profiles, i);
      out += (i > 0 ? ":" : "") + std::string(p->name) + "=" + std::to_string(p->id);
    }
    return out;
  }
};

// These setters return 0 for success and 1 for refusal. Names must match whole and in case: the
// rows ending in _8 and _800 surround a valid _80, and a trailing colon leaves an empty last name.
// A repeated profile has a reason of its own.
TEST_F(SrtpProfilesTest, ListsInPreferenceOrderAndRefusals) {
  struct {
    const char* list;
    int result;
    int reason;
  } const cases[] = {
      {"SRTP_AEAD_AES_256_GCM:SRTP_AES128_CM_SHA1_80", 0, 0},
      {"SRTP_AES128_CM_SHA1_32:SRTP_AEAD_AES_128_GCM", 0, 0},
      {"SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_80", 1, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST},
      {"srtp_aes128_cm_sha1_80", 1, SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE},
      {"", 1, SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE},
      {"SRTP_AES128_CM_SHA1_80:", 1, SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE},
      {"SRTP_AES128_CM_SHA1_8", 1, SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE},
      {"SRTP_AES128_CM_SHA1_800", 1, SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE},
  };
  // Differs from the connection's list, so a connection that lost its own list would show this one
  // instead.
  ASSERT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx_.get(), "SRTP_AEAD_AES_128_GCM"), 0);
  for (const auto& c : cases) {
    // Set afresh for each row, since an accepted list replaces it.
    ASSERT_EQ(SSL_set_tlsext_use_srtp(s_.get(), "SRTP_AES128_CM_SHA1_32"), 0);
    EXPECT_EQ(SSL_set_tlsext_use_srtp(s_.get(), c.list), c.result) << c.list;
    EXPECT_EQ(last_reason(), c.reason) << c.list;
    if (c.result != 0) {
      // A refused list leaves the previous one in place.
      EXPECT_EQ(names(SSL_get_srtp_profiles(s_.get())), "SRTP_AES128_CM_SHA1_32=2");
    }
  }
  ASSERT_EQ(SSL_set_tlsext_use_srtp(s_.get(), "SRTP_AEAD_AES_256_GCM:SRTP_AES128_CM_SHA1_80"), 0);
  EXPECT_EQ(names(SSL_get_srtp_profiles(s_.get())),
            "SRTP_AEAD_AES_256_GCM=8:SRTP_AES128_CM_SHA1_80=1");
}

// The connection exists before its context gets a list and still reports it, so the fallback
// happens at the time of the query.
TEST_F(SrtpProfilesTest, ConnectionFallsBackOnItsContext) {
  EXPECT_EQ(SSL_get_srtp_profiles(nullptr), nullptr);
  EXPECT_EQ(SSL_get_srtp_profiles(s_.get()), nullptr);
  ASSERT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx_.get(), "SRTP_AEAD_AES_128_GCM"), 0);
  EXPECT_EQ(names(SSL_get_srtp_profiles(s_.get())), "SRTP_AEAD_AES_128_GCM=7");
  EXPECT_EQ(SSL_get_selected_srtp_profile(s_.get()), nullptr);
}

}  // namespace
