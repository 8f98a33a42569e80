// Certificate suites below TLS 1.3 between our client and our server:
// each key exchange with the certificate kind it needs, verified against
// the CA with the host name checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ssl/handshake/cert_fixture.h"
#include "tolvane/x509v3.h"

namespace {

using namespace cert_test;

// What a suite needs besides the certificate.
enum class Extra { none, psk, srp };

// One row of the table below. The name becomes part of the test name, so it must be unique and
// hold only letters, digits and underscores. The cipher is both the list the two ends are given
// and the name expected of the negotiated suite.
struct CertSuite {
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
  // instead of its raw bytes.
  friend void PrintTo(const CertSuite& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int version;
  const char* cipher;
  const char* kind;
  Extra extra = Extra::none;
  // A row that leaves this out, such as plain_rsa, expects the client to see no ephemeral key at
  // all.
  int ephemeral_type = NID_undef;  // the server's key exchange key, if any
};

int srp_user(SSL* s, int*, void*) {
  const char* user = SSL_get_srp_username(s);
  // The name is null when the client sent none. A fatal return ends the handshake.
  if (user == nullptr || std::strcmp(user, "alice") != 0) return SSL3_AL_FATAL;
  // The verifier is derived from the password on the spot, in the named 1024-bit group. Zero lets
  // the handshake go on.
  return SSL_set_srp_server_param_pw(s, "alice", "password", "1024") == 1 ? 0 : SSL3_AL_FATAL;
}

// The ECDSA leaf with keyEncipherment as its only key usage (certtool
// always adds digitalSignature to an ECDSA key), signed again by its CA.
x509_ptr ecdsa_leaf_that_may_not_sign() {
  x509_ptr leaf = ssl_test::certtool_cert("ecdsa");
  const pkey_ptr ca_key = ssl_test::certtool_key("ecdsa", "ca-key");
  ASN1_BIT_STRING* usage = ASN1_BIT_STRING_new();
  // X.509 numbers the key usage bits from digitalSignature at 0, which puts keyEncipherment at 2.
  constexpr int key_encipherment_bit = 2;
  // The order matters: the null checks guard the calls after them, and the extension is replaced
  // before signing because the signature covers it. X509_sign returns the signature's length,
  // hence the test for more than zero.
  const bool made =
      leaf != nullptr && ca_key != nullptr &&
      ASN1_BIT_STRING_set_bit(usage, key_encipherment_bit, 1) == 1 &&
      X509_add1_ext_i2d(leaf.get(), NID_X509v3_Key_Usage, usage, 1, X509V3_ADD_REPLACE) == 1 &&
      X509_sign(leaf.get(), ca_key.get(), EVP_sha256()) > 0;
  ASN1_BIT_STRING_free(usage);
  // On failure the leaf is freed here and the caller gets null, which use() reports as a failed
  // assertion.
  return made ? std::move(leaf) : nullptr;
}

class CertTls12 : public CertPairTest, public ::testing::WithParamInterface<CertSuite> {};

TEST_P(CertTls12, ServerAuthenticatesWithTheSuitesCertificate) {
  const CertSuite& c = GetParam();
  // For srp_rsa this gives "SRP-RSA-AES-128-CBC-SHA:@SECLEVEL=0", applied to both ends. The check
  // of the negotiated name uses c.cipher, without the suffix.
  const std::string ciphers = std::string(c.cipher) + (c.extra == Extra::srp ? ":@SECLEVEL=0" : "");
  ctx_ptr client_ctx = cert_context(false, c.version, 0, ciphers.c_str());
  ctx_ptr server_ctx = cert_context(true, c.version, 0, ciphers.c_str());
  // The DHE rows need DH parameters on the server, and this lets it choose them itself. The other
  // rows are unaffected.
  ASSERT_EQ(SSL_CTX_ctrl(server_ctx.get(), SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
  use_kind(server_ctx.get(), c.kind);
  trust(client_ctx.get(), c.kind);
  if (c.extra == Extra::psk) {
    SSL_CTX_set_psk_server_callback(server_ctx.get(), server_psk);
    SSL_CTX_set_psk_client_callback(client_ctx.get(), client_psk);
  } else if (c.extra == Extra::srp) {
    ASSERT_EQ(SSL_CTX_set_srp_username_callback(server_ctx.get(), srp_user), 1);
    // Name and password must match those in srp_user, or the handshake fails. The casts are there
    // because the functions take a non-const char pointer.
    ASSERT_EQ(SSL_CTX_set_srp_username(client_ctx.get(), const_cast<char*>("alice")), 1);
    ASSERT_EQ(SSL_CTX_set_srp_password(client_ctx.get(), const_cast<char*>("password")), 1);
  }
  Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(p.client.get())), c.cipher);
  EXPECT_EQ(SSL_version(p.client.get()), c.version);
  EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
  const x509_ptr expected = ssl_test::certtool_cert(c.kind);
  const x509_ptr peer(SSL_get_peer_certificate(p.client.get()));
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(X509_cmp(peer.get(), expected.get()), 0);
  // The pointer stays null when the server sent no ephemeral key, so plain_rsa compares NID_undef
  // with its default. A key that is returned belongs to the test; freeing null does nothing.
  EVP_PKEY* ephemeral = nullptr;
  SSL_ctrl(p.client.get(), SSL_CTRL_GET_PEER_TMP_KEY, 0, &ephemeral);
  EXPECT_EQ(ephemeral == nullptr ? NID_undef : EVP_PKEY_base_id(ephemeral), c.ephemeral_type);
  EVP_PKEY_free(ephemeral);
  // No certificate was asked of the client.
  EXPECT_EQ(SSL_get_peer_certificate(p.server.get()), nullptr);
  exchange(p.client.get(), p.server.get());
}

// The ECDHE rows expect X25519 whatever the certificate's curve, ecdsa-p521 included: the
// certificate key only signs the exchange. Ed25519 has no suite names of its own in TLS 1.2 and
// goes under ECDHE-ECDSA.
INSTANTIATE_TEST_SUITE_P(
    Suites, CertTls12,
    ::testing::Values(
        CertSuite{"ecdhe_rsa", kTls12, "ECDHE-RSA-AES128-GCM-SHA256", "rsa", Extra::none,
                  EVP_PKEY_X25519},
        CertSuite{"ecdhe_ecdsa", kTls12, "ECDHE-ECDSA-AES256-GCM-SHA384", "ecdsa", Extra::none,
                  EVP_PKEY_X25519},
        CertSuite{"ecdhe_ecdsa_p521", kTls12, "ECDHE-ECDSA-AES128-SHA256", "ecdsa-p521",
                  Extra::none, EVP_PKEY_X25519},
        CertSuite{"ecdhe_rsa_pss_key", kTls12, "ECDHE-RSA-AES128-GCM-SHA256", "rsa-pss",
                  Extra::none, EVP_PKEY_X25519},
        CertSuite{"ecdhe_ed25519", kTls12, "ECDHE-ECDSA-CHACHA20-POLY1305", "ed25519", Extra::none,
                  EVP_PKEY_X25519},
        CertSuite{"dhe_rsa_auto", kTls12, "DHE-RSA-AES128-GCM-SHA256", "rsa", Extra::none,
                  EVP_PKEY_DH},
        CertSuite{"dhe_dss", kTls12, "DHE-DSS-AES128-GCM-SHA256", "dsa", Extra::none, EVP_PKEY_DH},
        CertSuite{"plain_rsa", kTls12, "AES128-GCM-SHA256", "rsa"},
        CertSuite{"rsa_psk", kTls12, "RSA-PSK-AES128-GCM-SHA256", "rsa", Extra::psk},
        CertSuite{"srp_rsa", kTls12, "SRP-RSA-AES-128-CBC-SHA", "rsa", Extra::srp},
        CertSuite{"srp_dss", kTls12, "SRP-DSS-AES-128-CBC-SHA", "dsa", Extra::srp},
        CertSuite{"tls11_ecdhe_ecdsa", kTls11, "ECDHE-ECDSA-AES128-SHA", "ecdsa", Extra::none,
                  EVP_PKEY_X25519},
        CertSuite{"tls10_dhe_rsa", kTls10, "DHE-RSA-AES128-SHA", "rsa", Extra::none, EVP_PKEY_DH},
        CertSuite{"tls10_plain_rsa", kTls10, "AES256-SHA", "rsa"}),
    [](const auto& info) { return std::string(info.param.name); });

// A suite whose certificate kind the server lacks is not chosen: with an
// ECDSA certificate only, an RSA suite finds no shared cipher.
TEST_F(CertTls12, SuiteWithoutItsCertificateIsNotChosen) {
  // Only the client's list is narrowed, so the server's certificate is what rules the suite out.
  // As a TEST_F this runs once, outside the table, and must not call GetParam().
  ctx_ptr client_ctx = cert_context(false, kTls12, 0, "ECDHE-RSA-AES128-GCM-SHA256");
  ctx_ptr server_ctx = cert_context(true, kTls12);
  use_kind(server_ctx.get(), "ecdsa");
  Pair p = pair(client_ctx.get(), server_ctx.get());
  SentAlerts server_alerts;
  record_alerts(p.server.get(), &server_alerts);
  int reason = 0;
  // The server fails while choosing a suite, before it sends a certificate, so the client needs no
  // trusted CA here.
  EXPECT_EQ(first_failure(p.client.get(), p.server.get(), &reason), p.server.get());
  EXPECT_EQ(reason, SSL_R_NO_SHARED_CIPHER);
  EXPECT_EQ(server_alerts.descriptions, std::vector<int>{SSL_AD_HANDSHAKE_FAILURE});
  // first_failure only peeks at the error, so the queue is emptied here to keep it out of later
  // checks.
  ERR_clear_error();
}

// An ECDSA key whose certificate allows no signature cannot serve an
// ECDHE-ECDSA suite.
TEST_F(CertTls12, EcdsaKeyThatMayNotSignIsNotUsed) {
  ctx_ptr client_ctx = cert_context(false, kTls12, 0, "ECDHE-ECDSA-AES128-GCM-SHA256");
  ctx_ptr server_ctx = cert_context(true, kTls12);
  // Signing the leaf again leaves its public key alone, so the usual ECDSA key still matches it.
  use(server_ctx.get(), ecdsa_leaf_that_may_not_sign(), ssl_test::certtool_key("ecdsa"));
  Pair p = pair(client_ctx.get(), server_ctx.get());
  SentAlerts server_alerts;
  record_alerts(p.server.get(), &server_alerts);
  int reason = 0;
  EXPECT_EQ(first_failure(p.client.get(), p.server.get(), &reason), p.server.get());
  // The reason and the alert are the same as for a server with no ECDSA certificate: the suite is
  // passed over during selection, not failed later at the signature.
  EXPECT_EQ(reason, SSL_R_NO_SHARED_CIPHER);
  EXPECT_EQ(server_alerts.descriptions, std::vector<int>{SSL_AD_HANDSHAKE_FAILURE});
  ERR_clear_error();
}

}  // namespace
