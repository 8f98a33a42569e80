// Security checks of certificates and chains, and the chain check against
// the negotiated parameters, over certtool's certificates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "support/missing_peer.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"

namespace {

using ssl_test::certtool_cert;
using ssl_test::certtool_key;
using ssl_test::ctx_ptr;
using ssl_test::pkey_ptr;
using ssl_test::ssl_ptr;
using ssl_test::x509_ptr;

// What the security callback was asked, and which operation it refuses.
struct question {
  int op, bits, nid;
  bool operator==(const question&) const = default;
};
struct security_log {
  std::vector<question> asked;
  int refuse = -1;
};

int logging_callback(const SSL*, const SSL_CTX*, int op, int bits, int nid, void*, void* ex) {
  auto* log = static_cast<security_log*>(ex);
  log->asked.push_back({op, bits, nid});
  return op != log->refuse;
}

class T1ChainTest : public ssl_test::ConnectionTest {
 protected:
  void log_security(CERT* c, security_log* log) {
    c->sec_cb = logging_callback;
    c->sec_ex = log;
  }
};

TEST_F(T1ChainTest, SecurityOfOneCertificate) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  x509_ptr leaf = certtool_cert("rsa", "leaf");
  x509_ptr ca = certtool_cert("rsa", "ca");
  ASSERT_TRUE(leaf && ca);
  security_log log;
  log_security(s_->cert, &log);
  // An end entity: its key, then the digest it is signed with.
  EXPECT_EQ(ssl_security_cert(s_.get(), nullptr, leaf.get(), 0, 1), 1);
  EXPECT_EQ(log.asked, (std::vector<question>{{SSL_SECOP_EE_KEY, 112, 0},
                                              {SSL_SECOP_CA_MD, 128, NID_sha256}}));
  // A peer's CA: the peer bit, and a self-signed certificate's signature
  // is not asked about.
  log.asked.clear();
  EXPECT_EQ(ssl_security_cert(s_.get(), nullptr, ca.get(), 1, 0), 1);
  EXPECT_EQ(log.asked, (std::vector<question>{{SSL_SECOP_CA_KEY | SSL_SECOP_PEER, 112, 0}}));

  struct refusal {
    int op;
    int is_ee;
    int reason;
  };
  for (const refusal& r : {refusal{SSL_SECOP_EE_KEY, 1, SSL_R_EE_KEY_TOO_SMALL},
                           refusal{SSL_SECOP_CA_KEY, 0, SSL_R_CA_KEY_TOO_SMALL},
                           refusal{SSL_SECOP_CA_MD, 1, SSL_R_CA_MD_TOO_WEAK},
                           refusal{SSL_SECOP_CA_MD, 0, SSL_R_CA_MD_TOO_WEAK}}) {
    SCOPED_TRACE(r.op);
    log.refuse = r.op;
    ERR_clear_error();
    EXPECT_EQ(ssl_security_cert(s_.get(), nullptr, leaf.get(), 0, r.is_ee), r.reason);
    EXPECT_EQ(ERR_peek_error(), 0u) << "the caller raises it";
  }

  // Without a connection the context's callback decides; the default one
  // at level 3 (128 bits) refuses a 2048-bit RSA key.
  ctx_->cert->sec_level = 3;
  EXPECT_EQ(ssl_security_cert(nullptr, ctx_.get(), leaf.get(), 0, 1), SSL_R_EE_KEY_TOO_SMALL);
  ctx_->cert->sec_level = 2;
  EXPECT_EQ(ssl_security_cert(nullptr, ctx_.get(), leaf.get(), 0, 1), 1);
}

TEST_F(T1ChainTest, SecurityOfAChain) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  x509_ptr leaf = certtool_cert("ecdsa", "leaf");
  x509_ptr ca = certtool_cert("rsa", "ca");
  ASSERT_TRUE(leaf && ca);
  STACK_OF(X509)* chain = sk_X509_new_null();
  ASSERT_NE(chain, nullptr);
  ASSERT_TRUE(sk_X509_push(chain, leaf.get()));
  ASSERT_TRUE(sk_X509_push(chain, ca.get()));
  security_log log;
  log_security(s_->cert, &log);
  // Without a certificate the chain's first is the end entity, once.
  EXPECT_EQ(ssl_security_cert_chain(s_.get(), chain, nullptr, 1), 1);
  EXPECT_EQ(log.asked, (std::vector<question>{{SSL_SECOP_EE_KEY | SSL_SECOP_PEER, 128, 0},
                                              {SSL_SECOP_CA_MD | SSL_SECOP_PEER, 128, NID_sha256},
                                              {SSL_SECOP_CA_KEY | SSL_SECOP_PEER, 112, 0}}));
  // With one, every chain certificate counts as a CA; the first refusal
  // gives its reason.
  log.asked.clear();
  log.refuse = SSL_SECOP_CA_KEY;
  EXPECT_EQ(ssl_security_cert_chain(s_.get(), chain, leaf.get(), 0), SSL_R_CA_KEY_TOO_SMALL);
  EXPECT_EQ(log.asked.size(), 3u);
  sk_X509_free(chain);
}

TEST_F(T1ChainTest, AClientChainAgainstTheRequestedTypes) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  ctx_ptr client_ctx(SSL_CTX_new(TLS_client_method()));
  ASSERT_NE(client_ctx, nullptr);
  ssl_ptr client(SSL_new(client_ctx.get()));
  ASSERT_NE(client, nullptr);
  x509_ptr leaf = certtool_cert("rsa", "leaf");
  pkey_ptr key = certtool_key("rsa");
  ASSERT_TRUE(leaf && key);
  client->version = 0x303;
  client->cert->cert_flags = SSL_CERT_FLAG_TLS_STRICT;
  // The server listed signature schemes; the shared one is RSA with SHA-256.
  std::uint16_t peer[] = {0x0401};
  client->s3->tmp.peer_sigalgs = peer;
  client->s3->tmp.peer_sigalgslen = 1;
  const SIGALG_LOOKUP rsa_sha256{"rsa_pkcs1_sha256", 0x0401, NID_sha256, 4, EVP_PKEY_RSA, 0,
                                 NID_sha256WithRSAEncryption, 0};
  const SIGALG_LOOKUP* shared[] = {&rsa_sha256};
  client->shared_sigalgs = shared;
  client->shared_sigalgslen = 1;
  unsigned char ecdsa_only[] = {64};
  client->s3->tmp.ctype = ecdsa_only;
  client->s3->tmp.ctype_len = 1;
  const int refused = SSL_check_chain(client.get(), leaf.get(), key.get(), nullptr);
  EXPECT_EQ(refused & (CERT_PKEY_CERT_TYPE | CERT_PKEY_VALID), 0);
  EXPECT_EQ(refused & CERT_PKEY_EE_SIGNATURE, CERT_PKEY_EE_SIGNATURE);
  unsigned char rsa_too[] = {64, 1};
  client->s3->tmp.ctype = rsa_too;
  client->s3->tmp.ctype_len = 2;
  const int accepted = SSL_check_chain(client.get(), leaf.get(), key.get(), nullptr);
  EXPECT_EQ(accepted & (CERT_PKEY_CERT_TYPE | CERT_PKEY_VALID | CERT_PKEY_ISSUER_NAME),
            CERT_PKEY_CERT_TYPE | CERT_PKEY_VALID | CERT_PKEY_ISSUER_NAME);
  // Without a list from the peer an RSA slot needs RSA with SHA-1.
  client->s3->tmp.peer_sigalgs = nullptr;
  client->s3->tmp.peer_sigalgslen = 0;
  EXPECT_EQ(SSL_check_chain(client.get(), leaf.get(), key.get(), nullptr) & CERT_PKEY_VALID, 0);
  client->s3->tmp.ctype = nullptr;
  client->s3->tmp.ctype_len = 0;
  client->shared_sigalgs = nullptr;
  client->shared_sigalgslen = 0;
}

TEST_F(T1ChainTest, SlotValidityKeepsOnlyTheSignFlagsOfAnUnusableSlot) {
  s_->version = 0x303;
  std::uint32_t* valid = s_->s3->tmp.valid_flags;
  valid[SSL_PKEY_ECC] = CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN | CERT_PKEY_VALID;
  tls1_set_cert_validity(s_.get());
  // No certificate in any slot.
  EXPECT_EQ(valid[SSL_PKEY_ECC], static_cast<std::uint32_t>(CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN));
  EXPECT_EQ(valid[SSL_PKEY_RSA], 0u);
  // The application's check without certificate or key.
  EXPECT_EQ(SSL_check_chain(s_.get(), nullptr, nullptr, nullptr), 0);
}

}  // namespace
