/*
 * Checks the rules that decide which protocol versions a connection may use: the enabled range,
 * the storing of minimum and maximum bounds, the version a ClientHello offers, support for a
 * single version, and the downgrade check. Each test builds its connection with make and then
 * changes options, bounds, security level or callbacks directly on the objects. Result conventions
 * differ: the range and ClientHello functions return 0 for success and a reason code otherwise,
 * while the others return 1 for yes and 0 for no.
 */
#include <gtest/gtest.h>

#include "ssl/cert_local.h"
#include "ssl/statem/statem_version.h"
#include "tests/ssl/version_conn_fixture.h"
#include "tolvane/err.h"

namespace {

// No connection exists until a test calls make, since nothing here creates one during set-up.
class VersionRangeTest : public ssl_test::TlsConnTest {};

// Bounds of 0 set no limit. When result is not 0 the last three fields are not compared.
struct range_case {
  const char* what;
  const SSL_METHOD* (*method)(void);
  std::uint32_t options;
  int min_bound, max_bound, sec_level;
  int result, min, max, real_max;
};

TEST_F(VersionRangeTest, EnabledRangeIsTheTopmostRun) {
  // min and max enclose the unbroken run of enabled versions at the top: with 1.2 off, 1.1 and 1.0
  // are lost too and both ends are 0x304. real_max ignores the options and bounds, so "no 1.3"
  // still reports 0x304. Security level 3 drops TLS 1.0. In the DTLS rows 0x100 is the oldest
  // version, although 0xfeff is the larger number.
  const range_case cases[] = {
      {"all", TLS_method, 0, 0, 0, 1, 0, 0x301, 0x304, 0x304},
      {"no 1.3", TLS_method, SSL_OP_NO_TLSv1_3, 0, 0, 1, 0, 0x301, 0x303, 0x304},
      {"no 1.3, 1.2", TLS_method, SSL_OP_NO_TLSv1_3 | SSL_OP_NO_TLSv1_2, 0, 0, 1, 0, 0x301, 0x302,
       0x304},
      // A hole ends the range: the versions below it stay off.
      {"no 1.2", TLS_method, SSL_OP_NO_TLSv1_2, 0, 0, 1, 0, 0x304, 0x304, 0x304},
      {"no 1.1", TLS_method, SSL_OP_NO_TLSv1_1, 0, 0, 1, 0, 0x303, 0x304, 0x304},
      {"no 1.0", TLS_method, SSL_OP_NO_TLSv1, 0, 0, 1, 0, 0x302, 0x304, 0x304},
      {"none", TLS_method,
       SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2 | SSL_OP_NO_TLSv1_3, 0, 0, 1,
       SSL_R_NO_PROTOCOLS_AVAILABLE, 0, 0, 0},
      {"bounds", TLS_method, 0, 0x302, 0x303, 1, 0, 0x302, 0x303, 0x304},
      {"level 3", TLS_method, 0, 0, 0, 3, 0, 0x302, 0x304, 0x304},
      {"dtls all", DTLS_method, 0, 0, 0, 1, 0, 0x100, 0xfefd, 0xfefd},
      {"dtls no 1.2", DTLS_method, SSL_OP_NO_DTLSv1_2, 0, 0, 1, 0, 0x100, 0xfeff, 0xfefd},
      {"dtls no 1.0", DTLS_method, SSL_OP_NO_DTLSv1, 0, 0, 1, 0, 0xfefd, 0xfefd, 0xfefd},
      {"dtls max 1.0", DTLS_method, 0, 0, 0xfeff, 1, 0, 0x100, 0xfeff, 0xfefd},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.method(), 0);
    // Assigned and not added, so the row alone decides which versions are off, whatever the new
    // connection started with.
    ssl_->options = c.options;
    ssl_->min_proto_version = c.min_bound;
    ssl_->max_proto_version = c.max_bound;
    ssl_->cert->sec_level = c.sec_level;
    // No version is -1, so an output left unwritten fails the comparison.
    int min = -1, max = -1, real_max = -1;
    EXPECT_EQ(ssl_get_min_max_version(ssl_.get(), &min, &max, &real_max), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(real_max, c.real_max);
    EXPECT_EQ(ssl_get_min_max_version(ssl_.get(), &min, &max, nullptr), 0);
  }
}

TEST_F(VersionRangeTest, FixedMethodsHaveTheirOwnVersion) {
  make(tlsv1_2_method(), 0);
  int min = 0, max = 0, real_max = 0;
  EXPECT_EQ(ssl_get_min_max_version(ssl_.get(), &min, &max, nullptr), 0);
  EXPECT_EQ(min, 0x303);
  EXPECT_EQ(max, 0x303);
  // A fixed method refuses a request for real_max, while a null pointer in that place, as above,
  // works.
  EXPECT_EQ(ssl_get_min_max_version(ssl_.get(), &min, &max, &real_max), ERR_R_INTERNAL_ERROR);
}

TEST_F(VersionRangeTest, Bounds) {
  struct bound_case {
    // result is 1 for an accepted version, even if it is not stored, so bound tells the two apart.
    int method_version, version, result, bound;  // bound after, from 0x1234
  };
  // A value of 0 removes the bound. A version valid for the other protocol family is accepted
  // without effect, as is a known version on a fixed method: {0x303, 0x302} returns 1 and leaves
  // 0x1234. Values outside both families' ranges, such as 0x2ff or 0xfefc, return 0 and also leave
  // it.
  const bound_case cases[] = {
      {TLS_ANY_VERSION, 0, 1, 0},
      {TLS_ANY_VERSION, 0x303, 1, 0x303},
      {TLS_ANY_VERSION, 0x300, 1, 0x300},
      {TLS_ANY_VERSION, 0x2ff, 0, 0x1234},
      {TLS_ANY_VERSION, 0x305, 0, 0x1234},
      {TLS_ANY_VERSION, 0xfeff, 1, 0x1234},  // a datagram version is not stored
      {DTLS_ANY_VERSION, 0x304, 1, 0x1234},
      {DTLS_ANY_VERSION, 0x305, 0, 0x1234},
      {DTLS_ANY_VERSION, 0xff00, 1, 0xff00},
      {DTLS_ANY_VERSION, 0x100, 1, 0x100},
      {DTLS_ANY_VERSION, 0xfefc, 0, 0x1234},
      {0x303, 0x302, 1, 0x1234},
      {0x303, 0x305, 0, 0x1234},
      {0x303, 0, 1, 0},
  };
  for (const bound_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.method_version << " " << c.version);
    int bound = 0x1234;
    EXPECT_EQ(ssl_set_version_bound(c.method_version, c.version, &bound), c.result);
    EXPECT_EQ(bound, c.bound);
  }
  // Through the control commands.
  make(DTLS_method(), 0);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, 0xfeff, nullptr), 1);
  EXPECT_EQ(ctx_->max_proto_version, 0xfeff);
  // A refused version leaves the context's minimum at 0, that is, unset.
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, 0xfefc, nullptr), 0);
  EXPECT_EQ(ctx_->min_proto_version, 0);
}

TEST_F(VersionRangeTest, ClientHelloVersion) {
  make(TLS_client_method(), 0);
  EXPECT_EQ(ssl_set_client_hello_version(ssl_.get()), 0);
  EXPECT_EQ(ssl_->version, 0x304);
  EXPECT_EQ(ssl_->client_version, 0x303);  // TLS 1.3 offers the legacy version of TLS 1.2
  ssl_->max_proto_version = 0x302;
  EXPECT_EQ(ssl_set_client_hello_version(ssl_.get()), 0);
  EXPECT_EQ(ssl_->version, 0x302);
  EXPECT_EQ(ssl_->client_version, 0x302);
  // A renegotiation keeps what the first hello offered.
  ssl_->s3->tmp.finish_md_len = 12;
  // Non-zero lengths for both Finished messages make the connection look as if a handshake had
  // completed. Lifting the limit would otherwise raise the offer to 0x304, yet it stays at 0x302.
  ssl_->s3->tmp.peer_finish_md_len = 12;
  ssl_->max_proto_version = 0;
  EXPECT_EQ(ssl_set_client_hello_version(ssl_.get()), 0);
  EXPECT_EQ(ssl_->version, 0x302);
  make(DTLS_client_method(), 0);
  EXPECT_EQ(ssl_set_client_hello_version(ssl_.get()), 0);
  EXPECT_EQ(ssl_->version, 0xfefd);
  EXPECT_EQ(ssl_->client_version, 0xfefd);
  // With both DTLS versions off the call fails and must not touch the version set just before.
  ssl_->options |= SSL_OP_NO_DTLSv1 | SSL_OP_NO_DTLSv1_2;
  const int before = ssl_->version;
  EXPECT_EQ(ssl_set_client_hello_version(ssl_.get()), SSL_R_NO_PROTOCOLS_AVAILABLE);
  EXPECT_EQ(ssl_->version, before);
}

TEST_F(VersionRangeTest, SupportedVersions) {
  make(TLS_method(), 0);
  const SSL_METHOD* method = nullptr;
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x303, &method), 1);
  // The method handed back matches the connection's role, here the client one, because make was
  // given 0.
  EXPECT_EQ(method, tlsv1_2_client_method());
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x300, nullptr), 0);
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x305, nullptr), 0);
  ssl_->options |= SSL_OP_NO_TLSv1_2;
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x303, nullptr), 0);
  make(DTLS_method(), 0);
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x100, &method), 1);
  EXPECT_EQ(method, dtls_bad_ver_client_method());
  make(tlsv1_2_method(), 0);
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x303, nullptr), 1);
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x302, nullptr), 0);
}

TEST_F(VersionRangeTest, ServerOffersTls13OnlyWithSomethingToAuthenticateWith) {
  make(TLS_server_method(), 1);
  // Nothing to authenticate with rules out 0x304 only; 0x303 remains available on the same
  // connection.
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x304, nullptr), 0);
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x303, nullptr), 1);
  ctx_->servername_cb = [](SSL*, int*, void*) { return 0; };
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x304, nullptr), 1);
  // Each callback is cleared before the next is set, which shows that any one of the three is
  // enough by itself.
  ctx_->servername_cb = nullptr;
  ssl_->psk_find_session_cb = [](SSL*, const unsigned char*, std::size_t, SSL_SESSION**) {
    return 0;
  };
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x304, nullptr), 1);
  ssl_->psk_find_session_cb = nullptr;
  ssl_->cert->cert_cb = [](SSL*, void*) { return 1; };
  EXPECT_EQ(ssl_version_supported(ssl_.get(), 0x304, nullptr), 1);
}

TEST_F(VersionRangeTest, DowngradeCheckAgainstTheContext) {
  make(TLS_server_method(), 1);
  ssl_->version = 0x304;
  EXPECT_EQ(ssl_check_version_downgrade(ssl_.get()), 1);
  // TLS 1.3 is still enabled, so having settled on 0x303 counts as a downgrade. No callback is set
  // here, so unlike ssl_version_supported the check does not ask for anything to authenticate
  // with.
  ssl_->version = 0x303;
  EXPECT_EQ(ssl_check_version_downgrade(ssl_.get()), 0);
  ssl_->options |= SSL_OP_NO_TLSv1_3;
  EXPECT_EQ(ssl_check_version_downgrade(ssl_.get()), 1);
  // For a context with a fixed method only that method's version passes: 0x303 does, 0x302 does
  // not.
  make(tlsv1_2_server_method(), 1);
  EXPECT_EQ(ssl_check_version_downgrade(ssl_.get()), 1);
  ssl_->version = 0x302;
  EXPECT_EQ(ssl_check_version_downgrade(ssl_.get()), 0);
}

}  // namespace
