// The certificate-backed side of the client's key exchange: the server
// certificate against the suite, and the RSA premaster encrypted to the
// server's key (certtool's certificates and keys).
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/statem_clnt/msg_fixture.h"
#include "tolvane/evp.h"

namespace clnt_test {
namespace {

class ServerCertTest : public ClientMsgTest {
 protected:
  void use_peer(const char* kind) {
    X509_free(ssl()->session->peer);
    ssl()->session->peer = ssl_test::certtool_cert(kind).release();
    ASSERT_NE(ssl()->session->peer, nullptr) << "certtool's " << kind << " certificate";
  }
};

TEST_F(ServerCertTest, CertificateAgainstTheSuite) {
  const struct {
    unsigned char hi, lo;
    const char* kind;
    int alert;  // 0: accepted
    int reason;
  } cases[] = {
      {0x00, 0x2F, "rsa", 0, 0},  // AES128-SHA
      {0x00, 0x2F, "ecdsa", SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_SIGNING_CERT},
      // A PSS-only key signs but cannot decrypt the premaster.
      {0x00, 0x2F, "rsa-pss", SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_RSA_ENCRYPTING_CERT},
      {0xC0, 0x13, "ecdsa", SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_SIGNING_CERT},
      // DHE-RSA-AES128-SHA without the server's DH share.
      {0x00, 0x33, "rsa", SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR},
      // Anonymous suites need no certificate.
      {0x00, 0x34, "ecdsa", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.lo));
    ClientMsgTest::TearDown();
    ClientMsgTest::SetUp();
    use_suite(c.hi, c.lo);
    use_peer(c.kind);
    EXPECT_EQ(ssl3_check_cert_and_algorithm(ssl()), c.alert == 0 ? 1 : 0);
    EXPECT_EQ(alert_sent(), c.alert == 0 ? -1 : c.alert);
    EXPECT_EQ(first_reason(), c.reason);
  }
}

// The premaster carries the version the client offered, also when the
// server chose a lower one, so that the server can detect a rollback.
TEST_F(ServerCertTest, RsaPremasterStartsWithTheOfferedVersion) {
  use_suite(0x00, 0x2F);
  use_peer("rsa");
  ssl()->client_version = 0x0303;
  ssl()->version = 0x0301;
  int ok = 0;
  const bytes cke = construct(tls_construct_client_key_exchange, &ok);
  ASSERT_EQ(ok, 1);
  ASSERT_EQ(cke.size(), 2u + 256u);
  EXPECT_EQ(bytes(cke.begin(), cke.begin() + 2), u16(256));

  const ssl_test::pkey_ptr key = ssl_test::certtool_key("rsa");
  ASSERT_NE(key, nullptr);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
  bytes pms(256);
  std::size_t len = pms.size();
  ASSERT_TRUE(ctx != nullptr && EVP_PKEY_decrypt_init(ctx) > 0 &&
              EVP_PKEY_decrypt(ctx, pms.data(), &len, cke.data() + 2, cke.size() - 2) > 0);
  EVP_PKEY_CTX_free(ctx);
  pms.resize(len);
  ASSERT_EQ(pms.size(), 48u);
  EXPECT_EQ(pms[0], 0x03);
  EXPECT_EQ(pms[1], 0x03);
  EXPECT_EQ(bytes(ssl()->s3->tmp.pms, ssl()->s3->tmp.pms + ssl()->s3->tmp.pmslen), pms);
}

TEST_F(ServerCertTest, RsaKeyExchangeNeedsAnRsaServerKey) {
  use_suite(0x00, 0x2F);
  use_peer("ecdsa");
  int ok = 1;
  construct(tls_construct_client_key_exchange, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), ERR_R_INTERNAL_ERROR);
  EXPECT_EQ(ssl()->s3->tmp.pms, nullptr);
}

}  // namespace
}  // namespace clnt_test
