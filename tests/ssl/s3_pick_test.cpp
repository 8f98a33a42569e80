// The server's suite choice: whose order counts, ChaCha20 priority,
// version bounds, the security level and the SHA-256 preference of a
// TLS 1.3 server that can only serve callback PSKs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ssl/cert_local.h"
#include "tests/ssl/s3_fixture.h"
#include "tests/ssl/ssl_cipher_fixture.h"
#include "tolvane/x509.h"

namespace {

using ssl_test::suite_named;

constexpr const char* aes256 = "TLS_AES_256_GCM_SHA384";
constexpr const char* chacha = "TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* aes128 = "TLS_AES_128_GCM_SHA256";
constexpr const char* ccm = "TLS_AES_128_CCM_SHA256";

unsigned int psk_server_cb(SSL*, const char*, unsigned char*, unsigned int) { return 0; }

class StatePickTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    use_method(0x304, tlsv1_3_method());
  }
  void TearDown() override {
    sk_SSL_CIPHER_free(clnt_);
    sk_SSL_CIPHER_free(srvr_);
    StateTest::TearDown();
  }

  static STACK_OF(SSL_CIPHER) * list(std::initializer_list<const char*> names) {
    STACK_OF(SSL_CIPHER)* sk = sk_SSL_CIPHER_new_null();
    for (const char* n : names) {
      const SSL_CIPHER* c = suite_named(n);
      EXPECT_NE(c, nullptr) << n;
      sk_SSL_CIPHER_push(sk, c);
    }
    return sk;
  }

  // The choice for these lists, by name, or "(none)".
  std::string pick(std::initializer_list<const char*> client,
                   std::initializer_list<const char*> server) {
    sk_SSL_CIPHER_free(clnt_);
    sk_SSL_CIPHER_free(srvr_);
    clnt_ = list(client);
    srvr_ = list(server);
    const SSL_CIPHER* c = ssl3_pick_suite(s(), clnt_, srvr_);
    return c != nullptr ? c->name : "(none)";
  }

  STACK_OF(SSL_CIPHER)* clnt_ = nullptr;
  STACK_OF(SSL_CIPHER)* srvr_ = nullptr;
};

TEST_F(StatePickTest, ClientOrderUnlessTheServerPrefersItsOwn) {
  EXPECT_EQ(pick({aes128, aes256}, {aes256, chacha, aes128}), aes128);
  s()->options |= SSL_OP_CIPHER_SERVER_PREFERENCE;
  EXPECT_EQ(pick({aes128, aes256}, {aes256, chacha, aes128}), aes256);
  EXPECT_EQ(pick({ccm}, {aes256, aes128}), "(none)");
  s()->options &= ~SSL_OP_CIPHER_SERVER_PREFERENCE;
  // Suite B mode takes the server's order too.
  s()->cert->cert_flags |= SSL_CERT_FLAG_SUITEB_MASK;
  EXPECT_EQ(pick({aes128, aes256}, {aes256, aes128}), aes256);
}

// A client that puts ChaCha20 first gets it from a server that prefers its
// own order, when the server asks for that priority.
TEST_F(StatePickTest, ChaChaPriority) {
  s()->options |= SSL_OP_CIPHER_SERVER_PREFERENCE;
  EXPECT_EQ(pick({chacha, aes128, aes256}, {aes256, chacha, aes128}), aes256);
  s()->options |= SSL_OP_PRIORITIZE_CHACHA;
  EXPECT_EQ(pick({chacha, aes128, aes256}, {aes256, chacha, aes128}), chacha);
  // The client's first suite decides.
  EXPECT_EQ(pick({aes128, chacha, aes256}, {aes256, chacha, aes128}), aes256);
  // A server without ChaCha20 keeps its order.
  EXPECT_EQ(pick({chacha, aes128, aes256}, {aes256, aes128}), aes256);
  // Without server preference the option does nothing.
  s()->options &= ~SSL_OP_CIPHER_SERVER_PREFERENCE;
  EXPECT_EQ(pick({aes128, chacha}, {chacha, aes128}), aes128);
}

TEST_F(StatePickTest, SuitesOutsideTheVersionAreSkipped) {
  EXPECT_EQ(pick({"ECDHE-RSA-AES128-GCM-SHA256", aes256}, {"ECDHE-RSA-AES128-GCM-SHA256", aes256}),
            aes256);
  EXPECT_EQ(pick({"AES128-SHA"}, {"AES128-SHA"}), "(none)");
}

TEST_F(StatePickTest, TheSecurityLevelRefusesWeakSuites) {
  SSL_set_security_level(s(), 4);  // 192 bits
  EXPECT_EQ(pick({aes128, aes256}, {aes128, aes256}), aes256);
  EXPECT_EQ(pick({aes128, ccm}, {aes128, ccm}), "(none)");
}

TEST_F(StatePickTest, CallbackPskServersPreferSha256WithoutCertificates) {
  EXPECT_EQ(pick({aes256, aes128}, {aes256, aes128}), aes256);
  s()->psk_server_callback = psk_server_cb;
  EXPECT_EQ(pick({aes256, aes128}, {aes256, aes128}), aes128);
  // No SHA-256 suite shared: the first acceptable one.
  EXPECT_EQ(pick({aes256}, {aes256, aes128}), aes256);

  // With a certificate and key in any slot the client's order counts.
  CERT_PKEY& slot = s()->cert->pkeys[SSL_PKEY_ED448];
  slot.x509 = X509_new();
  EXPECT_EQ(pick({aes256, aes128}, {aes256, aes128}), aes128);  // no key yet
  slot.privatekey = EVP_PKEY_new();
  EXPECT_EQ(pick({aes256, aes128}, {aes256, aes128}), aes256);
}

}  // namespace
