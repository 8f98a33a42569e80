// The server's suite choice: whose order counts, ChaCha20 priority,
// version bounds, the security level and the SHA-256 preference of a
// TLS 1.3 server that can only serve callback PSKs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ssl/cert_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tests/ssl/certtool_credentials.h"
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

// Below TLS 1.3 the certificate slots and the PSK and SRP settings decide
// which key exchanges and authentications the server can offer.
class StatePickTls12Test : public StatePickTest {
 protected:
  void SetUp() override {
    StatePickTest::SetUp();
    use_method(0x303, tlsv1_2_method());
    s()->server = 1;
  }
};

constexpr const char* psk_aes128 = "PSK-AES128-GCM-SHA256";
constexpr const char* psk_chacha = "PSK-CHACHA20-POLY1305";
constexpr const char* psk_aes256 = "PSK-AES256-GCM-SHA384";
constexpr const char* dhe_psk_chacha = "DHE-PSK-CHACHA20-POLY1305";
constexpr const char* ecdhe_psk_chacha = "ECDHE-PSK-CHACHA20-POLY1305";

TEST_F(StatePickTls12Test, PskSuitesNeedTheServerCallback) {
  EXPECT_EQ(pick({psk_aes128, "AES128-SHA"}, {psk_aes128, "AES128-SHA"}), "(none)");
  s()->psk_server_callback = psk_server_cb;
  EXPECT_EQ(pick({psk_aes128, "AES128-SHA"}, {psk_aes128, "AES128-SHA"}), psk_aes128);
  // Without a certificate nothing RSA-authenticated is offered.
  EXPECT_EQ(pick({"AES128-SHA", psk_aes128}, {"AES128-SHA", psk_aes128}), psk_aes128);
  // TLS 1.3 suites lie above the version.
  EXPECT_EQ(pick({aes128}, {aes128}), "(none)");
}

TEST_F(StatePickTls12Test, SrpSuitesNeedTheSrpMask) {
  EXPECT_EQ(pick({"SRP-AES-128-CBC-SHA"}, {"SRP-AES-128-CBC-SHA"}), "(none)");
  s()->srp_ctx.srp_Mask |= 0x20;
  EXPECT_EQ(pick({"SRP-AES-128-CBC-SHA"}, {"SRP-AES-128-CBC-SHA"}), "SRP-AES-128-CBC-SHA");
}

// Server list A, B, C, D with ChaCha20 at B and D: a client that starts with
// ChaCha20 meets the order B, D, A, C.
TEST_F(StatePickTls12Test, ChaChaSuitesMoveToTheFrontInTheirOrder) {
  s()->psk_server_callback = psk_server_cb;
  ASSERT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
  s()->options |= SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA;
  const auto server = {psk_aes128, psk_chacha, psk_aes256, dhe_psk_chacha};
  EXPECT_EQ(pick({dhe_psk_chacha, psk_aes128, psk_chacha}, server), psk_chacha);
  EXPECT_EQ(pick({dhe_psk_chacha, psk_aes256, psk_aes128}, server), dhe_psk_chacha);
  EXPECT_EQ(pick({ecdhe_psk_chacha, psk_aes256, psk_aes128}, server), psk_aes128);
  EXPECT_EQ(pick({ecdhe_psk_chacha, psk_aes256}, server), psk_aes256);
  // Plain server preference: the server's own order.
  s()->options &= ~SSL_OP_PRIORITIZE_CHACHA;
  EXPECT_EQ(pick({dhe_psk_chacha, psk_aes256, psk_chacha}, server), psk_chacha);
  EXPECT_EQ(pick({dhe_psk_chacha, psk_aes256}, server), psk_aes256);
}

constexpr const char* ecdsa_aes128 = "ECDHE-ECDSA-AES128-GCM-SHA256";

// A server with an ECDSA certificate facing a client that offered P-256 and
// no signature algorithms.
class StatePickEcdheTest : public StatePickTls12Test {
 protected:
  void SetUp() override {
    StatePickTls12Test::SetUp();
    s()->psk_server_callback = psk_server_cb;
    s()->ext.peer_supportedgroups = &peer_group_;
    s()->ext.peer_supportedgroups_len = 1;
    CERT_PKEY& slot = s()->cert->pkeys[SSL_PKEY_ECC];
    slot.x509 = ssl_test::certtool_cert("ecdsa").release();
    slot.privatekey = ssl_test::certtool_key("ecdsa").release();
    ASSERT_NE(slot.x509, nullptr);
    ASSERT_NE(slot.privatekey, nullptr);
    ASSERT_EQ(tls1_set_server_sigalgs(s()), 1);
  }
  void TearDown() override {
    s()->ext.peer_supportedgroups = nullptr;
    s()->ext.peer_supportedgroups_len = 0;
    StatePickTls12Test::TearDown();
  }
  std::uint16_t peer_group_ = 23;  // P-256
};

TEST_F(StatePickEcdheTest, EcdheNeedsASharedCurve) {
  EXPECT_EQ(pick({ecdsa_aes128, psk_aes128}, {ecdsa_aes128, psk_aes128}), ecdsa_aes128);
  // A client that offered only groups we do not know, or none, gets the next suite.
  peer_group_ = 0x0a0a;
  EXPECT_EQ(pick({ecdsa_aes128, psk_aes128}, {ecdsa_aes128, psk_aes128}), psk_aes128);
  s()->ext.peer_supportedgroups_len = 0;
  EXPECT_EQ(pick({ecdsa_aes128, psk_aes128}, {ecdsa_aes128, psk_aes128}), psk_aes128);
}

// A client known to mishandle ECDHE-ECDSA gets it only when nothing else is
// shared.
TEST_F(StatePickEcdheTest, FingerprintedClientsGetEcdsaLast) {
  s3()->is_fingerprinted_client = 1;
  EXPECT_EQ(pick({ecdsa_aes128, psk_aes128}, {ecdsa_aes128, psk_aes128}), psk_aes128);
  EXPECT_EQ(pick({ecdsa_aes128}, {ecdsa_aes128}), ecdsa_aes128);
  s3()->is_fingerprinted_client = 0;
}

}  // namespace
