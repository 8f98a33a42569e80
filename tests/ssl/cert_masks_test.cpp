// What a server's certificates allow (key-exchange and authentication
// masks), the ECDSA signing check, serverinfo of the chosen slot, and the
// client's raw suite vector kept for the application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

// d2i_X509 moves the pointer it is given, hence the separate p. The result is parsed out of der
// and belongs to the caller; bad input gives null.
X509* load_cert(const std::string& kind, const std::string& which = "leaf") {
  const x509_test::bytes der = x509_test::fixture(kind, which);
  const unsigned char* p = der.data();
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// The key type is worked out from the encoding, so one helper serves all the kinds.
EVP_PKEY* load_key(const std::string& kind, const std::string& which = "leaf-key") {
  const x509_test::bytes der = x509_test::fixture(kind, which);
  const unsigned char* p = der.data();
  return d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
}

// A server connection with a TLS state record of its own.
class CertMasksTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_server_method()));
    ASSERT_NE(ctx_, nullptr);
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(s_, nullptr);
    // A record that SSL_new already made is used as it is. Otherwise a zeroed one is put in, and
    // own_s3_ notes that the teardown has to free it.
    if (s_->s3 == nullptr) {
      s_->s3 = static_cast<ssl3_state_st*>(CRYPTO_zalloc(sizeof(ssl3_state_st), __FILE__, __LINE__));
      own_s3_ = true;
    }
    ASSERT_NE(s_->s3, nullptr);
  }
  void TearDown() override {
    if (own_s3_) {
      // The raw suite bytes go first, because they can be reached just through the record freed
      // next.
      CRYPTO_free(s_->s3->tmp.ciphers_raw, __FILE__, __LINE__);
      CRYPTO_free(s_->s3, __FILE__, __LINE__);
      // Set to null so that freeing the connection does not touch the record again.
      s_->s3 = nullptr;
    }
    s_.reset();
    ctx_.reset();
    qz_test::OpenerTest::TearDown();
  }
  // Overwrites the slot's pointers without freeing them, so the slot must be empty; a test that
  // fills one twice calls ssl_cert_clear_certs in between. The key file follows the certificate:
  // "leaf" goes with "leaf-key", anything else with "ca-key".
  void fill(std::size_t idx, const std::string& kind, const std::string& which = "leaf") {
    CERT_PKEY& cpk = s_->cert->pkeys[idx];
    cpk.x509 = load_cert(kind, which);
    cpk.privatekey = load_key(kind, which == "leaf" ? "leaf-key" : "ca-key");
    ASSERT_NE(cpk.x509, nullptr);
    ASSERT_NE(cpk.privatekey, nullptr);
  }
  // The per-slot flags that ssl_set_masks reads. The tests write them directly, so no handshake is
  // needed to reach a given state.
  std::uint32_t* valid() { return s_->s3->tmp.valid_flags; }

  ctx_ptr ctx_;
  ssl_ptr s_;
  bool own_s3_ = false;
};

// The bits expected even when no certificate is usable: the suites concerned either need none or
// get their authentication from elsewhere.
constexpr std::uint32_t always_k = SSL_kECDHE | SSL_kPSK | SSL_kECDHEPSK;
constexpr std::uint32_t always_a = SSL_aNULL | SSL_aPSK;

TEST_F(CertMasksTest, MasksFollowTheUsableCertificates) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_k, always_k);
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a);

  fill(SSL_PKEY_RSA, "rsa");
  valid()[SSL_PKEY_RSA] = 0x1;
  // Automatic DH parameters account for the two DHE bits expected below; the RSA certificate
  // accounts for kRSA, kRSAPSK and aRSA.
  s_->cert->dh_tmp_auto = 1;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_k, always_k | SSL_kRSA | SSL_kRSAPSK | SSL_kDHE | SSL_kDHEPSK);
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a | SSL_aRSA);

  // A signing EC certificate; then one whose key usage does not sign.
  valid()[SSL_PKEY_RSA] = 0;
  // The RSA pair stays installed. With its flags at 0 and automatic DH off, its bits must be gone
  // from the masks again.
  s_->cert->dh_tmp_auto = 0;
  fill(SSL_PKEY_ECC, "ecdsa");
  // 0x3 is 0x1 plus 0x2. The check with 0x1 alone shows that 0x2 is what makes the slot count for
  // signing.
  valid()[SSL_PKEY_ECC] = 0x3;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a | SSL_aECDSA);
  valid()[SSL_PKEY_ECC] = 0x1;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a) << "not usable for signing";
  // Frees the pair in the ECC slot before fill overwrites it. The RSA slot is emptied as well,
  // which does not matter since its flags are already 0.
  ssl_cert_clear_certs(s_->cert);
  fill(SSL_PKEY_ECC, "ecdsa", "ca");
  // The same flags as for the leaf, so the key usage in the certificate is the one thing that can
  // change the answer.
  valid()[SSL_PKEY_ECC] = 0x3;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a) << "key usage without digitalSignature";

  // Ed25519 authenticates ECDSA suites on TLS 1.2 when the client named it.
  valid()[SSL_PKEY_ECC] = 0;
  fill(SSL_PKEY_ED25519, "ed25519");
  // 0x103 is 0x3 plus 0x100. Below, 0x3 alone no longer gives aECDSA, so 0x100 is the bit for a
  // client that named the algorithm.
  valid()[SSL_PKEY_ED25519] = 0x103;
  s_->version = 0x303;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a | SSL_aECDSA);
  valid()[SSL_PKEY_ED25519] = 0x3;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a) << "not named by the client";
  valid()[SSL_PKEY_ED25519] = 0x103;
  // 0x304 is TLS 1.3. The flags are complete again, so it is the version that takes the bit away.
  s_->version = 0x304;
  ssl_set_masks(s_.get());
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a) << "not TLS 1.2";

  // RSA-PSS likewise for RSA suites.
  fill(SSL_PKEY_RSA_PSS_SIGN, "rsa-pss");
  valid()[SSL_PKEY_RSA_PSS_SIGN] = 0x103;
  s_->version = 0x303;
  ssl_set_masks(s_.get());
  // Both bits are expected, because the Ed25519 slot still has its flags from above and the
  // version is TLS 1.2 again.
  EXPECT_EQ(s_->s3->tmp.mask_a, always_a | SSL_aRSA | SSL_aECDSA);
  // No kRSA: an RSA-PSS certificate can sign but does not allow RSA key exchange.
  EXPECT_EQ(s_->s3->tmp.mask_k, always_k);
}

TEST_F(CertMasksTest, TheEcdsaSuiteNeedsASigningCertificate) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  X509* leaf = load_cert("ecdsa");
  X509* ca = load_cert("ecdsa", "ca");
  s_->s3->tmp.new_cipher = ssl3_suite_by_registry_name("TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256");
  ASSERT_NE(s_->s3->tmp.new_cipher, nullptr);
  EXPECT_EQ(ssl_check_srvr_ecc_cert_and_alg(leaf, s_.get()), 1);
  // The CA certificate also has an EC key, but its key usage lacks digitalSignature, so it cannot
  // sign the key exchange of this suite.
  EXPECT_EQ(ssl_check_srvr_ecc_cert_and_alg(ca, s_.get()), 0);
  EXPECT_EQ(qz_test::last_raised_error(), (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CHECK_SRVR_ECC_CERT_AND_ALG,
                                                                 SSL_R_ECC_CERT_NOT_FOR_SIGNING, "ssl/ssl_masks"}));
  s_->s3->tmp.new_cipher = ssl3_suite_by_registry_name("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  // The same certificate passes once the suite authenticates with RSA, because the key usage is
  // checked for ECDSA suites.
  EXPECT_EQ(ssl_check_srvr_ecc_cert_and_alg(ca, s_.get()), 1);
  X509_free(leaf);
  X509_free(ca);
}

TEST_F(CertMasksTest, ServerinfoOfTheChosenSlot) {
  const unsigned char* data = nullptr;
  // Starts at 99 to show that a failed call sets the length to 0 and does not leave it alone.
  std::size_t len = 99;
  EXPECT_EQ(ssl_get_server_cert_serverinfo(s_.get(), &data, &len), 0);
  EXPECT_EQ(len, 0u);
  CERT_PKEY& cpk = s_->cert->pkeys[SSL_PKEY_ECC];
  s_->s3->tmp.cert = &cpk;
  // A slot has been chosen now but carries no serverinfo, which is answered like having no slot at
  // all.
  EXPECT_EQ(ssl_get_server_cert_serverinfo(s_.get(), &data, &len), 0);
  const unsigned char info[] = {0, 18, 0, 1, 7};
  cpk.serverinfo = static_cast<unsigned char*>(CRYPTO_memdup(info, sizeof(info), __FILE__, __LINE__));
  cpk.serverinfo_length = sizeof(info);
  EXPECT_EQ(ssl_get_server_cert_serverinfo(s_.get(), &data, &len), 1);
  // The caller gets the slot's own buffer, not a copy, so it must not free it and may use it just
  // as long as the slot keeps it.
  EXPECT_EQ(data, cpk.serverinfo);
  EXPECT_EQ(len, sizeof(info));
}

TEST_F(CertMasksTest, TheRawSuiteVectorIsKeptInTwoByteForm) {
  struct cache_case {
    std::vector<unsigned char> bytes;
    int sslv2;
    int ok;
    std::vector<unsigned char> cached;
    int reason;
  };
  // Cached before each case. A refused vector must leave these two bytes in place, so they are
  // also the expected result of the failing cases.
  const std::vector<unsigned char> earlier = {0x13, 0x01};
  // In the SSLv2 form an entry has three bytes. 01 00 80 is dropped for its non-zero first byte,
  // while 00 00 2f becomes 00 2f. If all are dropped, the result is an empty vector and still a
  // success. Unknown suites such as ab cd are kept. Three bytes do not divide by two nor four by
  // three, so those vectors are refused.
  const cache_case cases[] = {
      {{0x13, 0x01, 0x00, 0x2f, 0xab, 0xcd}, 0, 1, {0x13, 0x01, 0x00, 0x2f, 0xab, 0xcd}, 0},
      {{0x01, 0x00, 0x80, 0x00, 0x00, 0x2f, 0x00, 0x00, 0xff}, 1, 1, {0x00, 0x2f, 0x00, 0xff}, 0},
      {{0x07, 0x00, 0xc0}, 1, 1, {}, 0},
      {{}, 0, 0, earlier, SSL_R_NO_CIPHERS_SPECIFIED},
      {{0x00, 0x2f, 0x00}, 0, 0, earlier, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
      {{0x00, 0x00, 0x2f, 0x00}, 1, 0, earlier, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
  };
  for (const cache_case& c : cases) {
    PACKET first;
    ASSERT_EQ(PACKET_buf_init(&first, earlier.data(), earlier.size()), 1);
    ASSERT_EQ(ssl_cache_cipherlist(s_.get(), &first, 0), 1);
    PACKET pkt;
    ASSERT_EQ(PACKET_buf_init(&pkt, c.bytes.data(), c.bytes.size()), 1);
    ERR_clear_error();
    EXPECT_EQ(ssl_cache_cipherlist(s_.get(), &pkt, c.sslv2), c.ok);
    // A length of 0 gives an empty range, which is what the case with nothing but dropped entries
    // expects.
    const std::vector<unsigned char> cached(s_->s3->tmp.ciphers_raw,
                                            s_->s3->tmp.ciphers_raw + s_->s3->tmp.ciphers_rawlen);
    EXPECT_EQ(cached, c.cached);
    if (!c.ok) {
      EXPECT_EQ(qz_test::first_raised_error().func, SSL_F_SSL_CACHE_CIPHERLIST);
      EXPECT_EQ(qz_test::first_raised_error().reason, c.reason);
    }
  }
}

}  // namespace
