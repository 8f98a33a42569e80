// Which certificate a server with several sends, and the rules that take
// one out of the choice: the client's signature algorithms, strict chain
// checks, Suite B and the client's security level.
#include <gtest/gtest.h>

#include <string>

#include "ssl/cert_local.h"
#include "tests/ssl/handshake/cert_fixture.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"

namespace {

using namespace cert_test;

class CertChoice : public CertPairTest {
 protected:
  // A server holding the RSA, ECDSA P-256 and Ed25519 leaves, and a
  // client that trusts their CAs.
  void SetUp() override {
    CertPairTest::SetUp();
    server_ctx_ = cert_context(true, kTls12, kTls13);
    for (const char* kind : {"rsa", "ecdsa", "ed25519"}) use_kind(server_ctx_.get(), kind);
  }
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    CertPairTest::TearDown();
  }
  // A new client of the version offering these signature algorithms and
  // suites (null: the defaults).
  void client_offers(int version, const char* sigalgs, const char* ciphers = nullptr) {
    client_ctx_ = cert_context(false, version, 0, ciphers);
    for (const char* kind : {"rsa", "ecdsa", "ed25519"}) trust(client_ctx_.get(), kind);
    if (sigalgs != nullptr) {
      ASSERT_EQ(
          SSL_CTX_ctrl(client_ctx_.get(), SSL_CTRL_SET_SIGALGS_LIST, 0, const_cast<char*>(sigalgs)),
          1);
    }
  }
  // The key type of the certificate the client received; NID_undef when
  // the handshake failed.
  int chosen() {
    Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
    if (!handshake(p.client.get(), p.server.get())) {
      ERR_clear_error();
      return NID_undef;
    }
    EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
    return peer_key_type(p.client.get());
  }
  // A pair of the version with the Suite B cipher string on both sides,
  // the server holding the kind's leaf and the client trusting its CA.
  static Pair suite_b_pair(int version, const char* ciphers, const char* kind) {
    ctx_ptr client_ctx = cert_context(false, version, 0, ciphers);
    ctx_ptr server_ctx = cert_context(true, version, 0, ciphers);
    use_kind(server_ctx.get(), kind);
    trust(client_ctx.get(), kind);
    return host_checked_pair(client_ctx.get(), server_ctx.get());
  }
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

TEST_F(CertChoice, ServerSendsTheCertificateTheClientCanCheck) {
  struct Offer {
    int version;
    const char* sigalgs;
    const char* ciphers;
    int key_type;
  };
  for (const Offer& o : {
           Offer{kTls13, "ed25519", nullptr, EVP_PKEY_ED25519},
           Offer{kTls13, "ECDSA+SHA256:rsa_pss_rsae_sha256", nullptr, EVP_PKEY_EC},
           Offer{kTls13, "rsa_pss_rsae_sha384", nullptr, EVP_PKEY_RSA},
           Offer{kTls12, nullptr, "ECDHE-RSA-AES128-GCM-SHA256", EVP_PKEY_RSA},
           Offer{kTls12, nullptr, "ECDHE-ECDSA-AES128-GCM-SHA256", EVP_PKEY_EC},
           Offer{kTls12, "ed25519:RSA+SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256", EVP_PKEY_ED25519},
           // Nothing the server holds can make this signature.
           Offer{kTls13, "ed448", nullptr, NID_undef},
       }) {
    SCOPED_TRACE(std::to_string(o.version) + " " + (o.sigalgs ? o.sigalgs : "") + " " +
                 (o.ciphers ? o.ciphers : ""));
    client_offers(o.version, o.sigalgs, o.ciphers);
    EXPECT_EQ(chosen(), o.key_type);
  }
}

// The certtool CAs sign with SHA-256. A client that does not offer
// RSA+SHA256 still gets the RSA leaf, unless the server checks chains
// strictly: then the leaf is out and the handshake fails for want of a
// certificate.
TEST_F(CertChoice, StrictServerDropsAChainSignedWithWhatTheClientLacks) {
  ctx_ptr server_ctx = cert_context(true, kTls12);
  use_kind(server_ctx.get(), "rsa");
  server_ctx_ = std::move(server_ctx);
  client_offers(kTls12, "RSA+SHA384", "ECDHE-RSA-AES128-GCM-SHA256");
  EXPECT_EQ(chosen(), EVP_PKEY_RSA);
  SSL_CTX_ctrl(server_ctx_.get(), SSL_CTRL_CERT_FLAGS, SSL_CERT_FLAG_TLS_STRICT, nullptr);
  EXPECT_EQ(chosen(), NID_undef);
  // Once the client offers the CA's signature the chain is fine again.
  client_offers(kTls12, "RSA+SHA384:RSA+SHA256", "ECDHE-RSA-AES128-GCM-SHA256");
  EXPECT_EQ(chosen(), EVP_PKEY_RSA);
}

// Suite B: ECDSA only, with the curve and digest of the level.
TEST_F(CertChoice, SuiteB) {
  struct Level {
    const char* ciphers;
    const char* kind;
    const char* negotiated;  // null: no handshake
  };
  for (const Level& l : {
           Level{"SUITEB128", "ecdsa", "ECDHE-ECDSA-AES128-GCM-SHA256"},
           Level{"SUITEB192", "ecdsa-p384", "ECDHE-ECDSA-AES256-GCM-SHA384"},
           Level{"SUITEB192", "ecdsa", nullptr},
           Level{"SUITEB128", "rsa", nullptr},
       }) {
    SCOPED_TRACE(std::string(l.ciphers) + " " + l.kind);
    Pair p = suite_b_pair(kTls12, l.ciphers, l.kind);
    const bool done = handshake(p.client.get(), p.server.get());
    EXPECT_EQ(done, l.negotiated != nullptr) << errors();
    if (done) {
      EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(p.client.get())), l.negotiated);
      EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
    }
    ERR_clear_error();
  }
}

// The curve of the key exchange's ephemeral key the client received.
int peer_group(SSL* client) {
  EVP_PKEY* key = nullptr;
  if (SSL_ctrl(client, SSL_CTRL_GET_PEER_TMP_KEY, 0, &key) != 1) return NID_undef;
  const EC_KEY* ec = EVP_PKEY_get0_EC_KEY(key);
  const int curve = ec == nullptr ? NID_undef : EC_GROUP_get_curve_name(EC_KEY_get0_group(ec));
  EVP_PKEY_free(key);
  return curve;
}

// Under TLS 1.3 the Suite B flags leave the TLS 1.3 suites alone and take
// the groups and signature algorithms down to the level's: P-256 and P-384
// with ECDSA over SHA-256/384 for 128, P-384 with SHA-384 for 192. A
// P-256 leaf cannot sign at 192, and an RSA leaf at neither.
TEST_F(CertChoice, SuiteBUnderTls13) {
  struct Level {
    const char* ciphers;
    const char* kind;
    int group;   // NID_undef: no handshake
    int digest;  // of the server's signature
  };
  for (const Level& l : {
           Level{"SUITEB128", "ecdsa", NID_prime256v1, NID_sha256},
           Level{"SUITEB128", "ecdsa-p384", NID_prime256v1, NID_sha384},
           Level{"SUITEB128ONLY", "ecdsa", NID_prime256v1, NID_sha256},
           Level{"SUITEB192", "ecdsa-p384", NID_secp384r1, NID_sha384},
           Level{"SUITEB192", "ecdsa", NID_undef, NID_undef},
           Level{"SUITEB128", "rsa", NID_undef, NID_undef},
       }) {
    SCOPED_TRACE(std::string(l.ciphers) + " " + l.kind);
    Pair p = suite_b_pair(kTls13, l.ciphers, l.kind);
    const bool done = handshake(p.client.get(), p.server.get());
    ASSERT_EQ(done, l.group != NID_undef) << errors();
    ERR_clear_error();
    if (!done) continue;
    EXPECT_STREQ(SSL_get_version(p.client.get()), "TLSv1.3");
    EXPECT_EQ(SSL_get_verify_result(p.client.get()), kVerified);
    EXPECT_EQ(peer_group(p.client.get()), l.group);
    int nid = NID_undef;
    EXPECT_EQ(SSL_get_peer_signature_type_nid(p.client.get(), &nid), 1);
    EXPECT_EQ(nid, EVP_PKEY_EC);
    EXPECT_EQ(SSL_ctrl(p.client.get(), SSL_CTRL_GET_PEER_SIGNATURE_NID, 0, &nid), 1);
    EXPECT_EQ(nid, l.digest);
  }
}

// At security level 3 (128 bits) a client refuses the 2048-bit RSA leaf
// (112 bits) in verification; the P-256 leaf is strong enough.
TEST_F(CertChoice, ClientSecurityLevelRefusesAWeakLeaf) {
  for (const char* kind : {"rsa", "ecdsa"}) {
    SCOPED_TRACE(kind);
    ctx_ptr client_ctx = cert_context(false, kTls13);
    ctx_ptr server_ctx = cert_context(true, kTls13);
    use_kind(server_ctx.get(), kind);
    trust(client_ctx.get(), kind);
    SSL_CTX_set_security_level(client_ctx.get(), 3);
    Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
    const bool rsa = std::string(kind) == "rsa";
    SentAlerts alerts;
    record_alerts(p.client.get(), &alerts);
    EXPECT_EQ(handshake(p.client.get(), p.server.get()), !rsa) << errors();
    if (rsa) {
      EXPECT_EQ(SSL_get_verify_result(p.client.get()), x509_vfy_code::ee_key_too_small);
      EXPECT_EQ(alerts.descriptions, std::vector<int>{SSL_AD_BAD_CERTIFICATE});
    }
    ERR_clear_error();
  }
}

}  // namespace
