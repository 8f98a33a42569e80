/*
 * Checks which protocol version ssl_choose_server_version and ssl_choose_client_version settle on,
 * and what a refusal leaves on the connection. The server fixture builds a ClientHello by hand for
 * each call; the client fixture plants the end of the server random and passes the answered
 * version directly. The server function returns 0 on success and a reason code otherwise, while
 * the client function returns 1 on success and 0 on failure, with the reason in the error queue. A
 * successful choice replaces a version-flexible method with a fixed one, so a fresh choice needs
 * make or serve first, and options or randoms are set after that.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "ssl/statem/statem_clienthello.h"
#include "ssl/statem/statem_version.h"
#include "support/raised_error.h"
#include "tests/ssl/version_conn_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;

// A server connection and the parsed ClientHello it chooses from.
class ServerChoiceTest : public ssl_test::TlsConnTest {
 protected:
  void SetUp() override {
    ssl_test::TlsConnTest::SetUp();
    serve(TLS_server_method());
  }
  // A TLS 1.3 server needs something to authenticate with.
  void serve(const SSL_METHOD* method) {
    // The callback is installed after make, because make replaces the context and with it any
    // callback set earlier.
    make(method, 1);
    ctx_->servername_cb = [](SSL*, int*, void*) { return 0; };
  }
  // supported_versions with this body; none when absent.
  int choose(unsigned legacy, const bytes* body) {
    // Both structures are reset so that no extension or parsed flag survives from an earlier call
    // on the same fixture.
    hello_ = CLIENTHELLO_MSG{};
    exts_ = {};
    hello_.legacy_version = legacy;
    hello_.pre_proc_exts = exts_.data();
    hello_.pre_proc_exts_len = exts_.size();
    if (body != nullptr) {
      // The slot is filled as if the extension had already been collected but not yet interpreted.
      // The packet refers to the caller's bytes, so body has to outlive the call. Its first byte
      // is the length of the list in bytes, then come two bytes per version: {2, 3, 4} offers only
      // 0x304.
      RAW_EXTENSION& ext = exts_[TLSEXT_IDX_supported_versions];
      ext.present = 1;
      ext.type = 43;
      PACKET_buf_init(&ext.data, body->data(), body->size());
    }
    // Starts from a value that is no enumerator the tests expect, so a choice that forgets to
    // write the signal cannot pass for DOWNGRADE_NONE.
    dgrd_ = static_cast<DOWNGRADE>(-1);
    return ssl_choose_server_version(ssl_.get(), &hello_, &dgrd_);
  }

  // hello_ points into exts_, and both are members so that a test can still look at the parsed
  // flag once choose has returned.
  CLIENTHELLO_MSG hello_{};
  std::array<RAW_EXTENSION, 26> exts_{};
  DOWNGRADE dgrd_{};
};

TEST_F(ServerChoiceTest, FromSupportedVersions) {
  // A non-zero result is the expected reason code; version and dgrd are then placeholders that the
  // loop does not compare.
  struct sv_case {
    const char* what;
    bytes body;
    unsigned legacy;
    int result, version;
    DOWNGRADE dgrd;
  };
  // The choice follows the server's preference and not the list's order: {4, 3, 3, 3, 4} names
  // 0x303 first and still gives 0x304. Unknown entries such as 0x7a7a are passed over. The length
  // byte must match the rest exactly, and an odd length fails too: {3, 3, 4, 3} does hold three
  // bytes, but they are not whole versions.
  const sv_case cases[] = {
      {"unknown and 1.3", {4, 0x7a, 0x7a, 3, 4}, 0x303, 0, 0x304, DOWNGRADE_NONE},
      {"newest first wins", {4, 3, 3, 3, 4}, 0x303, 0, 0x304, DOWNGRADE_NONE},
      {"1.2 only", {2, 3, 3}, 0x303, 0, 0x303, DOWNGRADE_TO_1_2},
      {"1.1 only", {2, 3, 2}, 0x303, 0, 0x302, DOWNGRADE_TO_1_1},
      {"odd list", {3, 3, 4, 3}, 0x303, SSL_R_LENGTH_MISMATCH, 0, DOWNGRADE_NONE},
      {"short list", {4, 3, 4}, 0x303, SSL_R_LENGTH_MISMATCH, 0, DOWNGRADE_NONE},
      {"trailing byte", {2, 3, 4, 0}, 0x303, SSL_R_LENGTH_MISMATCH, 0, DOWNGRADE_NONE},
      {"empty body", {}, 0x303, SSL_R_LENGTH_MISMATCH, 0, DOWNGRADE_NONE},
      {"legacy SSL 3.0", {2, 3, 4}, 0x300, SSL_R_BAD_LEGACY_VERSION, 0, DOWNGRADE_NONE},
      {"nothing known", {4, 3, 0, 0x7f, 0x1c}, 0x303, SSL_R_UNSUPPORTED_PROTOCOL, 0,
       DOWNGRADE_NONE},
      {"datagram versions", {2, 0xfe, 0xfd}, 0x303, SSL_R_UNSUPPORTED_PROTOCOL, 0,
       DOWNGRADE_NONE},
  };
  for (const sv_case& c : cases) {
    SCOPED_TRACE(c.what);
    serve(TLS_server_method());
    const int before = ssl_->version;
    EXPECT_EQ(choose(c.legacy, &c.body), c.result);
    // Holds for the refused rows as well: the extension counts as parsed and the legacy version is
    // recorded even when the list is malformed.
    EXPECT_EQ(exts_[TLSEXT_IDX_supported_versions].parsed, 1);
    EXPECT_EQ(ssl_->client_version, static_cast<int>(c.legacy));
    // A refusal must leave version and method as they were, so nothing is half switched.
    if (c.result != 0) {
      EXPECT_EQ(ssl_->version, before);
      EXPECT_EQ(ssl_->method, TLS_server_method());
      continue;
    }
    EXPECT_EQ(ssl_->version, c.version);
    EXPECT_EQ(dgrd_, c.dgrd);
    EXPECT_EQ(ssl_->method->version, c.version);
  }
}

TEST_F(ServerChoiceTest, DowngradeSignalFollowsWhatTheServerEnables) {
  // Six bytes of list: 0x303, 0x302 and 0x301.
  const bytes up_to_1_2{6, 3, 3, 3, 2, 3, 1};
  const bytes only_1_1{2, 3, 2};
  // Without anything to authenticate TLS 1.3 with, 1.2 is no downgrade.
  make(TLS_server_method(), 1);
  EXPECT_EQ(choose(0x303, &up_to_1_2), 0);
  EXPECT_EQ(dgrd_, DOWNGRADE_NONE);
  // TLS 1.3 on and 1.2 off: an older client gets no sentinel.
  serve(TLS_server_method());
  // The best version the client offers here is 0x302. With TLS 1.2 off the signal stays
  // DOWNGRADE_NONE, whereas the "1.1 only" row above, with every version on, gives
  // DOWNGRADE_TO_1_1.
  ssl_->options |= SSL_OP_NO_TLSv1_2;
  EXPECT_EQ(choose(0x303, &only_1_1), 0);
  EXPECT_EQ(ssl_->version, 0x302);
  EXPECT_EQ(dgrd_, DOWNGRADE_NONE);
  EXPECT_EQ(choose(0x302, nullptr), 0);
  EXPECT_EQ(dgrd_, DOWNGRADE_NONE);
}

TEST_F(ServerChoiceTest, FromTheLegacyVersion) {
  // A max_bound of 0 sets no upper limit. As in the other table, version and dgrd matter only
  // where result is 0.
  struct legacy_case {
    const char* what;
    const SSL_METHOD* (*method)(void);
    std::uint32_t options;
    int max_bound;
    unsigned legacy;
    int result, version;
    DOWNGRADE dgrd;
  };
  // Without supported_versions the legacy field cannot select TLS 1.3: 0x305 ends at 0x303, and
  // the signal reports the step down. With the limit at 0x302 a client at 0x303 gets 0x302 and no
  // signal, since the server enables nothing newer. DTLS numbers fall as versions rise, so 0xfeff
  // (1.0) is older than 0xfefd (1.2). A fixed method accepts a newer client at its own version but
  // refuses an older one.
  const legacy_case cases[] = {
      {"1.2", TLS_server_method, 0, 0, 0x303, 0, 0x303, DOWNGRADE_TO_1_2},
      {"newer than 1.3", TLS_server_method, 0, 0, 0x305, 0, 0x303, DOWNGRADE_TO_1_2},
      {"1.0", TLS_server_method, 0, 0, 0x301, 0, 0x301, DOWNGRADE_TO_1_1},
      {"SSL 3.0", TLS_server_method, 0, 0, 0x300, SSL_R_VERSION_TOO_LOW, 0, DOWNGRADE_NONE},
      {"1.0 disabled", TLS_server_method, SSL_OP_NO_TLSv1, 0, 0x301, SSL_R_UNSUPPORTED_PROTOCOL,
       0, DOWNGRADE_NONE},
      {"limit 1.1", TLS_server_method, 0, 0x302, 0x303, 0, 0x302, DOWNGRADE_NONE},
      {"dtls 1.2 to a 1.0 server", DTLS_server_method, 0, 0xfeff, 0xfefd, 0, 0xfeff,
       DOWNGRADE_NONE},
      {"dtls 1.0 to a 1.2 server", DTLS_server_method, SSL_OP_NO_DTLSv1, 0, 0xfeff,
       SSL_R_UNSUPPORTED_PROTOCOL, 0, DOWNGRADE_NONE},
      {"fixed 1.2, client 1.0", tlsv1_2_server_method, 0, 0, 0x301, SSL_R_WRONG_SSL_VERSION, 0,
       DOWNGRADE_NONE},
      {"fixed 1.2, client 1.3", tlsv1_2_server_method, 0, 0, 0x304, 0, 0x303, DOWNGRADE_NONE},
  };
  for (const legacy_case& c : cases) {
    SCOPED_TRACE(c.what);
    serve(c.method());
    // Added to the options the new connection already has, so a row only switches further versions
    // off.
    ssl_->options |= c.options;
    ssl_->max_proto_version = c.max_bound;
    const int before = ssl_->version;
    const SSL_METHOD* const before_method = ssl_->method;
    EXPECT_EQ(choose(c.legacy, nullptr), c.result);
    if (c.result != 0) {
      EXPECT_EQ(ssl_->version, before);
      EXPECT_EQ(ssl_->method, before_method);
      continue;
    }
    EXPECT_EQ(ssl_->version, c.version);
    EXPECT_EQ(ssl_->method->version, c.version);
    EXPECT_EQ(dgrd_, c.dgrd);
  }
  // Over DTLS a supported_versions extension is not read.
  serve(DTLS_server_method());
  // The extension is marked present and lists 0x304, so a parsed flag of 0 shows that it was
  // ignored and not merely missing.
  const bytes tls13{2, 3, 4};
  EXPECT_EQ(choose(0xfefd, &tls13), 0);
  EXPECT_EQ(ssl_->version, 0xfefd);
  EXPECT_EQ(exts_[TLSEXT_IDX_supported_versions].parsed, 0);
}

TEST_F(ServerChoiceTest, AfterAHelloRetryRequest) {
  const bytes tls13{2, 3, 4};
  const bytes tls12{2, 3, 3};
  // A second hello has to offer TLS 1.3 again through supported_versions; leaving the extension
  // out or listing only 0x303 is refused. Both refusals leave the connection usable for the next
  // call.
  ssl_->hello_retry_request = 2;
  EXPECT_EQ(choose(0x303, nullptr), SSL_R_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(choose(0x303, &tls12), SSL_R_UNSUPPORTED_PROTOCOL);
  // The first hello settled the version: nothing changes.
  ssl_->version = 0x304;
  ssl_->method = tlsv1_3_server_method();
  EXPECT_EQ(choose(0x303, &tls13), 0);
  EXPECT_EQ(ssl_->version, 0x304);
  EXPECT_EQ(ssl_->method, tlsv1_3_server_method());
  // Having 0x304 already settled does not excuse a second hello that no longer offers it.
  EXPECT_EQ(choose(0x303, &tls12), SSL_R_UNSUPPORTED_PROTOCOL);
}

// A client connection and the version a ServerHello answers with.
class ClientChoiceTest : public ssl_test::TlsConnTest {
 protected:
  void SetUp() override {
    ssl_test::TlsConnTest::SetUp();
    make(TLS_client_method(), 0);
    ERR_clear_error();
  }
  // Call after make, which replaces the protocol state. The filler keeps a sentinel from appearing
  // by chance, and offset 24 puts the eight bytes at the very end of the 32-byte random. A null
  // tail leaves only filler.
  void server_random_ends_with(const unsigned char* tail) {
    std::memset(ssl_->s3->server_random, 0x5a, SSL3_RANDOM_SIZE);
    if (tail != nullptr) {
      std::memcpy(ssl_->s3->server_random + 24, tail, TLS_DOWNGRADE_SENTINEL_LEN);
    }
  }
  // Clearing the queue at the end matters: the check reads the first raised error, so a leftover
  // would hide the reason of the next failure.
  void expect_failed(int alert_reason) {
    EXPECT_EQ(qz_test::first_raised_error(),
              (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CHOOSE_CLIENT_VERSION, alert_reason,
                                     "ssl/statem/statem_version_client"}));
    EXPECT_EQ(ssl_->statem.state, 1);  // failed for good
    EXPECT_EQ(ssl_->statem.in_init, 1);
    EXPECT_EQ(ssl_->method, TLS_client_method());
    ERR_clear_error();
  }
};

TEST_F(ClientChoiceTest, SentinelsTheRandomMayNotCarry) {
  // Spelled out byte by byte so that the library's constants are compared with the values of the
  // TLS 1.3 standard and not with themselves.
  const unsigned char downgrd12[] = {'D', 'O', 'W', 'N', 'G', 'R', 'D', 1};
  const unsigned char downgrd11[] = {'D', 'O', 'W', 'N', 'G', 'R', 'D', 0};
  EXPECT_EQ(std::memcmp(tls12downgrade, downgrd12, 8), 0);
  EXPECT_EQ(std::memcmp(tls11downgrade, downgrd11, 8), 0);

  server_random_ends_with(tls12downgrade);
  const int before = ssl_->version;
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 0);
  expect_failed(SSL_R_INAPPROPRIATE_FALLBACK);
  EXPECT_EQ(ssl_->version, before);

  // A client that offered only up to 1.2 takes the same answer.
  make(TLS_client_method(), 0);
  ssl_->max_proto_version = 0x303;
  server_random_ends_with(tls12downgrade);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 1);
  EXPECT_EQ(ssl_->method, tlsv1_2_client_method());
  EXPECT_EQ(ssl_->version, 0x303);

  // A fallback retry knows that 1.3 was offered before.
  make(TLS_client_method(), 0);
  // Switching 1.3 off by option alone makes the sentinel acceptable; adding the fallback mode to
  // the same setup makes it fatal again.
  ssl_->options |= SSL_OP_NO_TLSv1_3;
  server_random_ends_with(tls12downgrade);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 1);
  make(TLS_client_method(), 0);
  ssl_->options |= SSL_OP_NO_TLSv1_3;
  ssl_->mode |= SSL_MODE_SEND_FALLBACK_SCSV;
  server_random_ends_with(tls12downgrade);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 0);
  expect_failed(SSL_R_INAPPROPRIATE_FALLBACK);

  // Below 1.2 the other sentinel counts.
  make(TLS_client_method(), 0);
  server_random_ends_with(tls11downgrade);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x302, nullptr), 0);
  expect_failed(SSL_R_INAPPROPRIATE_FALLBACK);
  make(TLS_client_method(), 0);
  // The 1.2 sentinel in a 1.1 answer is not an error, because only the 1.1 sentinel is looked for
  // there.
  server_random_ends_with(tls12downgrade);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x302, nullptr), 1);
  EXPECT_EQ(ssl_->method, tlsv1_1_client_method());
}

TEST_F(ClientChoiceTest, VersionsOutsideWhatWasOffered) {
  server_random_ends_with(nullptr);
  ssl_->min_proto_version = 0x302;
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x301, nullptr), 0);
  expect_failed(SSL_R_UNSUPPORTED_PROTOCOL);
  make(TLS_client_method(), 0);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x300, nullptr), 0);
  expect_failed(SSL_R_UNSUPPORTED_PROTOCOL);
  make(TLS_client_method(), 0);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x305, nullptr), 0);
  expect_failed(SSL_R_UNSUPPORTED_PROTOCOL);
  make(TLS_client_method(), 0);
  // With every version off the reason changes: nothing could have been offered, so the answer
  // itself is not blamed.
  ssl_->options |= SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2 | SSL_OP_NO_TLSv1_3;
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 0);
  expect_failed(SSL_R_NO_PROTOCOLS_AVAILABLE);
  // After a HelloRetryRequest only TLS 1.3 will do.
  make(TLS_client_method(), 0);
  ssl_->hello_retry_request = 2;
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 0);
  expect_failed(SSL_R_WRONG_SSL_VERSION);
  // A fixed method takes its own version only.
  make(tlsv1_2_client_method(), 0);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, nullptr), 1);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x302, nullptr), 0);
  // expect_failed does not fit here, as it expects the flexible TLS_client_method to be still in
  // place.
  EXPECT_EQ(qz_test::first_raised_error().reason, SSL_R_WRONG_SSL_VERSION);
  EXPECT_EQ(ssl_->version, 0x303);
  // DTLS versions go by their own order.
  make(DTLS_client_method(), 0);
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0xfeff, nullptr), 1);
  EXPECT_EQ(ssl_->method, dtlsv1_client_method());
}

TEST_F(ClientChoiceTest, WithoutSupportedVersionsTheServerVersionStands) {
  // Zeroed entries have present at 0, so the version passed in is the one that gets chosen.
  std::array<RAW_EXTENSION, 26> exts{};
  EXPECT_EQ(ssl_choose_client_version(ssl_.get(), 0x303, exts.data()), 1);  // none present
}

}  // namespace
