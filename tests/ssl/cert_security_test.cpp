// Security levels: the default callback's answers level by level, the
// callback and level settings of contexts and connections, and the other
// holder settings they show.
#include <gtest/gtest.h>

#include <string>

#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_local.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

// Holds a TLS and a DTLS connection, because the version question is answered by different rules:
// DTLS version numbers go down as versions go up.
class CertSecurityTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    tls_.reset(SSL_CTX_new(TLS_method()));
    dtls_.reset(SSL_CTX_new(DTLS_method()));
    ASSERT_NE(tls_, nullptr);
    ASSERT_NE(dtls_, nullptr);
    s_.reset(SSL_new(tls_.get()));
    d_.reset(SSL_new(dtls_.get()));
    ASSERT_NE(s_, nullptr);
    ASSERT_NE(d_, nullptr);
  }
  void TearDown() override {
    // The connections are released before the contexts they were made from, and both before the
    // base fixture takes its own state down.
    s_.reset();
    d_.reset();
    tls_.reset();
    dtls_.reset();
    qz_test::OpenerTest::TearDown();
  }
  ctx_ptr tls_, dtls_;
  ssl_ptr s_, d_;
};

// The table has no RC4 suite: a record of the shape RC4-SHA had.
const SSL_CIPHER rc4_sha = {1,          "RC4-SHA", "TLS_RSA_WITH_RC4_128_SHA",
                            0x03000005, SSL_kRSA,  SSL_aRSA,
                            SSL_RC4,    SSL_SHA1,  0x300,
                            0x303,      0,         0,
                            SSL_MEDIUM, 0,         128,
                            128};

// Finds a suite by its registry name. The RC4 name is caught first, as the table would return null
// for it; an unknown name fails the test but still returns null to the caller.
const SSL_CIPHER* suite(const char* registry_name) {
  if (std::string(registry_name) == rc4_sha.standard_name) return &rc4_sha;
  const SSL_CIPHER* c = ssl3_suite_by_registry_name(registry_name);
  EXPECT_NE(c, nullptr) << registry_name;
  return c;
}

TEST_F(CertSecurityTest, TheDefaultCallbackLevelByLevel) {
  // One call of ssl_security and its expected answer. For version questions nid carries the
  // protocol version.
  struct question {
    int level;
    bool dtls;
    int op, bits, nid;
    const char* suite;  // the object of the cipher questions
    int expected;
    const char* what;
  };
  // Levels 1 to 5 want 80, 112, 128, 192 and 256 bits, so 111 bits fail at level 2. A SHA-1 MAC
  // counts as 160 bits: enough for the 128 of level 3, too few for the 192 of level 4. Version,
  // ticket and compression rows pass 0 bits and may still expect 1, because those questions are
  // decided by the level and not by bits.
  const question questions[] = {
      {0, false, SSL_SECOP_TMP_DH, 79, 0, nullptr, 0, "level 0 still wants 80-bit DH"},
      {0, false, SSL_SECOP_TMP_DH, 80, 0, nullptr, 1, "level 0, 80-bit DH"},
      {0, false, SSL_SECOP_CIPHER_SUPPORTED, 0, 0, "TLS_DH_anon_WITH_AES_128_CBC_SHA", 1,
       "level 0 allows anonymous suites"},
      {0, false, SSL_SECOP_VERSION, 0, 0x300, nullptr, 1, "level 0 allows SSL 3.0"},
      {1, false, SSL_SECOP_TMP_DH, 79, 0, nullptr, 0, "level 1, 79-bit DH"},
      {1, false, SSL_SECOP_EE_KEY, 79, 0, nullptr, 0, "level 1, 79-bit key"},
      {1, false, SSL_SECOP_EE_KEY, 80, 0, nullptr, 1, "level 1, 80-bit key"},
      {1, false, SSL_SECOP_CIPHER_SHARED, 128, 0, "TLS_DH_anon_WITH_AES_128_CBC_SHA", 0, "no authentication"},
      {1, false, SSL_SECOP_CIPHER_CHECK, 128, 0, "TLS_RSA_WITH_NULL_MD5", 0, "MD5 MAC"},
      {1, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_RSA_WITH_RC4_128_SHA", 1, "RC4 at level 1"},
      {1, false, SSL_SECOP_VERSION, 0, 0x300, nullptr, 1, "SSL 3.0 at level 1"},
      {1, false, SSL_SECOP_COMPRESSION, 0, 0, nullptr, 1, "compression at level 1"},
      {2, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_RSA_WITH_RC4_128_SHA", 0, "RC4"},
      {2, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_RSA_WITH_AES_128_CBC_SHA", 1, "plain RSA at level 2"},
      {2, false, SSL_SECOP_CIPHER_SUPPORTED, 111, 0, "TLS_RSA_WITH_AES_128_CBC_SHA", 0, "fewer bits than the level"},
      {2, false, SSL_SECOP_COMPRESSION, 0, 0, nullptr, 0, "compression at level 2"},
      {2, false, SSL_SECOP_TICKET, 0, 0, nullptr, 1, "tickets at level 2"},
      {2, false, SSL_SECOP_VERSION, 0, 0x300, nullptr, 0, "SSL 3.0 at level 2"},
      {2, false, SSL_SECOP_VERSION, 0, 0x301, nullptr, 1, "TLS 1.0 at level 2"},
      {3, false, SSL_SECOP_VERSION, 0, 0x301, nullptr, 0, "TLS 1.0 at level 3"},
      {3, false, SSL_SECOP_VERSION, 0, 0x302, nullptr, 1, "TLS 1.1 at level 3"},
      {3, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_RSA_WITH_AES_128_GCM_SHA256", 0,
       "plain RSA key exchange at level 3"},
      {3, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 1, "ECDHE at level 3"},
      {3, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 1, "DHE at level 3"},
      {3, false, SSL_SECOP_CIPHER_SUPPORTED, 128, 0, "TLS_AES_128_GCM_SHA256", 1, "a TLS 1.3 suite at level 3"},
      {3, false, SSL_SECOP_TICKET, 0, 0, nullptr, 0, "tickets at level 3"},
      {4, false, SSL_SECOP_VERSION, 0, 0x302, nullptr, 0, "TLS 1.1 at level 4"},
      {4, false, SSL_SECOP_VERSION, 0, 0x303, nullptr, 1, "TLS 1.2 at level 4"},
      {3, false, SSL_SECOP_CIPHER_SUPPORTED, 256, 0, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", 1,
       "SHA-1 MAC at 128 bits"},
      {4, false, SSL_SECOP_CIPHER_SUPPORTED, 256, 0, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", 0,
       "SHA-1 MAC above 160 bits"},
      {5, false, SSL_SECOP_CIPHER_SUPPORTED, 256, 0, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", 1, "AEAD at level 5"},
      {5, false, SSL_SECOP_SIGALG_CHECK, 255, 0, nullptr, 0, "other questions: bits only"},
      {5, false, SSL_SECOP_SIGALG_CHECK, 256, 0, nullptr, 1, "other questions: enough bits"},
      {3, true, SSL_SECOP_VERSION, 0, 0xfeff, nullptr, 1, "DTLS 1.0 at level 3"},
      {4, true, SSL_SECOP_VERSION, 0, 0xfeff, nullptr, 0, "DTLS 1.0 at level 4"},
      {4, true, SSL_SECOP_VERSION, 0, 0x100, nullptr, 0, "pre-standard DTLS at level 4"},
      {4, true, SSL_SECOP_VERSION, 0, 0xfefd, nullptr, 1, "DTLS 1.2 at level 4"},
      {9, false, SSL_SECOP_VERSION, 0, 0x302, nullptr, 0, "level 9 counts as 5"},
      {-1, false, SSL_SECOP_TMP_DH, 79, 0, nullptr, 0, "a negative level counts as 0"},
      {-1, false, SSL_SECOP_EE_KEY, 1, 0, nullptr, 1, "a negative level allows small keys"},
  };
  for (const question& q : questions) {
    SSL* s = q.dtls ? d_.get() : s_.get();
    // Set anew for each row, so the rows do not depend on their order.
    SSL_set_security_level(s, q.level);
    // The callback's object parameter is a plain void pointer shared by all questions, hence the
    // cast. Questions that are not about a suite pass null.
    void* object = q.suite != nullptr ? const_cast<SSL_CIPHER*>(suite(q.suite)) : nullptr;
    EXPECT_EQ(ssl_security(s, q.op, q.bits, q.nid, object), q.expected) << q.what;
  }
}

// The two levels are set far apart so that the answer shows which one was used: 191 bits are one
// short of the 192 of level 4, but plenty for level 0.
TEST_F(CertSecurityTest, TheContextsLevelWhenAContextIsAsked) {
  SSL_CTX_set_security_level(tls_.get(), 4);
  SSL_set_security_level(s_.get(), 0);
  EXPECT_EQ(ssl_ctx_security(tls_.get(), SSL_SECOP_EE_KEY, 191, 0, nullptr), 0);
  EXPECT_EQ(ssl_security(s_.get(), SSL_SECOP_EE_KEY, 191, 0, nullptr), 1);
  // With both a connection and a context given, the context's level decides; the connection's
  // level 0 would have answered 1.
  EXPECT_EQ(ssl_security_default_callback(s_.get(), tls_.get(), SSL_SECOP_EE_KEY, 191, 0, nullptr, nullptr), 0);
}

TEST_F(CertSecurityTest, LevelBitsAreClamped) {
  const struct {
    // level is what gets set, bits what it demands, and stored the clamped level reported next to
    // the bits.
    int level, bits, stored;
  } levels[] = {{-3, 0, 0}, {0, 0, 0}, {1, 80, 1}, {2, 112, 2}, {3, 128, 3}, {4, 192, 4}, {5, 256, 5}, {9, 256, 5}};
  for (const auto& l : levels) {
    SSL_CTX_set_security_level(tls_.get(), l.level);
    // The setter keeps the number as given, even -3 or 9. Clamping to 0 through 5 takes place when
    // the level is read for a decision, so 9 is still returned here while the call below reports
    // 5.
    EXPECT_EQ(SSL_CTX_get_security_level(tls_.get()), l.level);
    // A value outside the table, so a call that does not write the level is noticed.
    int level = -99;
    EXPECT_EQ(ssl_get_security_level_bits(nullptr, tls_.get(), &level), l.bits) << l.level;
    EXPECT_EQ(level, l.stored);
    // The level pointer is optional; the bits come back without it.
    EXPECT_EQ(ssl_get_security_level_bits(nullptr, tls_.get(), nullptr), l.bits);
  }
}

// The arguments of the last callback call, kept so that a test can check what was passed on.
struct asked {
  const SSL* s;
  const SSL_CTX* ctx;
  int op, bits, nid;
  void* other;
  void* ex;
};

// Stores its arguments through ex, so a pointer to an asked record must be set as the ex data
// before any question is put.
int recording_callback(const SSL* s, const SSL_CTX* ctx, int op, int bits, int nid, void* other, void* ex) {
  *static_cast<asked*>(ex) = {s, ctx, op, bits, nid, other, ex};
  // Neither 0 nor 1, so the tests can tell that the callback's answer is handed back unchanged.
  return 7;
}

TEST_F(CertSecurityTest, TheHoldersCallbackAnswers) {
  asked seen{};
  SSL_CTX_set_security_callback(tls_.get(), recording_callback);
  SSL_CTX_set0_security_ex_data(tls_.get(), &seen);
  EXPECT_EQ(SSL_CTX_get_security_callback(tls_.get()), recording_callback);
  EXPECT_EQ(SSL_CTX_get0_security_ex_data(tls_.get()), &seen);
  // Its address is all that counts: it must reach the callback as it was passed.
  int object = 0;
  EXPECT_EQ(ssl_ctx_security(tls_.get(), SSL_SECOP_TICKET, 5, 6, &object), 7);
  // A question put to a context arrives with a null connection. Further down, one put to a
  // connection arrives with a null context.
  EXPECT_EQ(seen.s, nullptr);
  EXPECT_EQ(seen.ctx, tls_.get());
  EXPECT_EQ(seen.op, SSL_SECOP_TICKET);
  EXPECT_EQ(seen.bits, 5);
  EXPECT_EQ(seen.nid, 6);
  EXPECT_EQ(seen.other, &object);

  // A connection made now copies them; its own settings stay its own.
  ssl_ptr s(SSL_new(tls_.get()));
  // The fixture's s_ was made before the callback was set and so does not have it, which is why a
  // new connection is needed.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_get_security_callback(s.get()), recording_callback);
  EXPECT_EQ(SSL_get0_security_ex_data(s.get()), &seen);
  EXPECT_EQ(ssl_security(s.get(), SSL_SECOP_VERSION, 0, 0x303, nullptr), 7);
  EXPECT_EQ(seen.s, s.get());
  EXPECT_EQ(seen.ctx, nullptr);
  // A second record, so that a change on the connection can be told from one on the context.
  asked mine{};
  SSL_set0_security_ex_data(s.get(), &mine);
  SSL_set_security_callback(s.get(), ssl_security_default_callback);
  // The default callback does not use the ex data; it allows TLS 1.2 at the level the connection
  // took from its context.
  EXPECT_EQ(ssl_security(s.get(), SSL_SECOP_VERSION, 0, 0x303, nullptr), 1);
  EXPECT_EQ(SSL_CTX_get_security_callback(tls_.get()), recording_callback);
  EXPECT_EQ(SSL_CTX_get0_security_ex_data(tls_.get()), &seen);
}

// Both commands return the flags as they stand afterwards: 0x1, then 0x10001 with 0x10000 added,
// then 0x10000 once 0x1 is cleared.
TEST_F(CertSecurityTest, CertificateFlagCommands) {
  EXPECT_EQ(SSL_CTX_ctrl(tls_.get(), SSL_CTRL_CERT_FLAGS, 0x1, nullptr), 0x1);
  EXPECT_EQ(SSL_CTX_ctrl(tls_.get(), SSL_CTRL_CERT_FLAGS, 0x10000, nullptr), 0x10001);
  EXPECT_EQ(SSL_CTX_ctrl(tls_.get(), SSL_CTRL_CLEAR_CERT_FLAGS, 0x1, nullptr), 0x10000);
  // The connection was made before the context's flags changed, so its own start at 0 and the
  // result is 0x1, not 0x10001.
  EXPECT_EQ(SSL_ctrl(s_.get(), SSL_CTRL_CERT_FLAGS, 0x1, nullptr), 0x1);
  // Clearing may name bits that are not set: 0x3 takes away 0x1 and ignores 0x2.
  EXPECT_EQ(SSL_ctrl(s_.get(), SSL_CTRL_CLEAR_CERT_FLAGS, 0x3, nullptr), 0);
  EXPECT_EQ(tls_->cert->cert_flags, 0x10000u);
}

TEST_F(CertSecurityTest, PskIdentityHints) {
  // 128 characters is the longest hint accepted, so 129 is the first length refused.
  const std::string longest(128, 'h');
  EXPECT_EQ(SSL_CTX_use_psk_identity_hint(tls_.get(), longest.c_str()), 1);
  EXPECT_EQ(tls_->cert->psk_identity_hint, longest);
  const std::string too_long(129, 'h');
  EXPECT_EQ(SSL_CTX_use_psk_identity_hint(tls_.get(), too_long.c_str()), 0);
  EXPECT_EQ(qz_test::last_raised_error(), (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CTX_USE_PSK_IDENTITY_HINT,
                                                                 SSL_R_DATA_LENGTH_TOO_LONG, "ssl/ssl_cert_access"}));
  // The length is checked before the old hint is given up, so a refused call leaves it in place.
  EXPECT_EQ(tls_->cert->psk_identity_hint, longest);
  // Null is a valid argument that removes the hint, and it counts as success.
  EXPECT_EQ(SSL_CTX_use_psk_identity_hint(tls_.get(), nullptr), 1);
  EXPECT_EQ(tls_->cert->psk_identity_hint, nullptr);

  EXPECT_EQ(SSL_use_psk_identity_hint(s_.get(), too_long.c_str()), 0);
  // The connection's setter raises the error under its own function code, so the two callers can
  // be told apart.
  EXPECT_EQ(qz_test::last_raised_error().func, SSL_F_SSL_USE_PSK_IDENTITY_HINT);
  EXPECT_EQ(SSL_use_psk_identity_hint(s_.get(), "mine"), 1);
  EXPECT_STREQ(s_->cert->psk_identity_hint, "mine");
  EXPECT_EQ(SSL_use_psk_identity_hint(nullptr, "mine"), 0);
}

// Serves as an address to store and compare; the test below does not make it run.
int cert_cb(SSL*, void*) { return 1; }

TEST_F(CertSecurityTest, CurrentSlotAccessorsAndCallbacks) {
  // The current slot exists but is empty, so the accessors answer null rather than fail.
  EXPECT_EQ(SSL_CTX_get0_certificate(tls_.get()), nullptr);
  EXPECT_EQ(SSL_CTX_get0_privatekey(tls_.get()), nullptr);
  EXPECT_EQ(SSL_get_certificate(s_.get()), nullptr);
  EXPECT_EQ(SSL_get_privatekey(s_.get()), nullptr);
  int arg = 0;
  SSL_CTX_set_cert_cb(tls_.get(), cert_cb, &arg);
  EXPECT_EQ(tls_->cert->cert_cb, cert_cb);
  EXPECT_EQ(tls_->cert->cert_cb_arg, &arg);
  // A null argument is stored as it is, and the context keeps its own &arg.
  SSL_set_cert_cb(s_.get(), cert_cb, nullptr);
  EXPECT_EQ(s_->cert->cert_cb, cert_cb);
  EXPECT_EQ(s_->cert->cert_cb_arg, nullptr);
  // Clearing has to work on a holder without certificates too.
  SSL_certs_clear(s_.get());
  EXPECT_EQ(SSL_get_certificate(s_.get()), nullptr);
}

}  // namespace
