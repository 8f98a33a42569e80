// TLS 1.3 between our client and our server with a certificate of each
// signature kind on both sides: the chain goes across, verifies against
// the CA, and the CertificateVerify uses the scheme the key calls for.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/cert_fixture.h"
#include "tolvane/objects.h"

namespace {

using namespace cert_test;

struct Tls13Kind {
  friend void PrintTo(const Tls13Kind& k, std::ostream* os) { *os << k.kind; }
  const char* kind;
  int key_type;        // of the leaf
  int signature_type;  // of the CertificateVerify
  const char* digest;  // null: the scheme has none of its own
};

class CertTls13 : public CertPairTest, public ::testing::WithParamInterface<Tls13Kind> {};

std::string digest_name(SSL* s) {
  int nid = NID_undef;
  if (SSL_ctrl(s, SSL_CTRL_GET_PEER_SIGNATURE_NID, 0, &nid) != 1) return "";
  return OBJ_nid2sn(nid);
}

TEST_P(CertTls13, BothSidesAuthenticate) {
  const Tls13Kind& k = GetParam();
  ctx_ptr client_ctx = cert_context(false, kTls13);
  ctx_ptr server_ctx = cert_context(true, kTls13);
  use_kind(server_ctx.get(), k.kind);
  use_kind(client_ctx.get(), k.kind);
  trust(client_ctx.get(), k.kind);
  trust(server_ctx.get(), k.kind, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
  Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  for (SSL* s : {p.client.get(), p.server.get()}) {
    SCOPED_TRACE(s == p.client.get() ? "client" : "server");
    EXPECT_EQ(SSL_get_verify_result(s), kVerified);
    EXPECT_EQ(peer_key_type(s), k.key_type);
    int signature_type = NID_undef;
    EXPECT_EQ(SSL_get_peer_signature_type_nid(s, &signature_type), 1);
    EXPECT_EQ(signature_type, k.signature_type);
    if (k.digest != nullptr) EXPECT_EQ(digest_name(s), k.digest);
    STACK_OF(X509)* verified = SSL_get0_verified_chain(s);
    ASSERT_NE(verified, nullptr);
    EXPECT_EQ(sk_X509_num(verified), 2);
    // Each side sends the chain built from its store, the CA included;
    // the client's view of it starts at the leaf, the server's leaves the
    // leaf out.
    EXPECT_EQ(sk_X509_num(SSL_get_peer_cert_chain(s)), s == p.client.get() ? 2 : 1);
  }
  exchange(p.client.get(), p.server.get());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CertTls13,
    ::testing::Values(Tls13Kind{"rsa", EVP_PKEY_RSA, EVP_PKEY_RSA_PSS, "SHA256"},
                      Tls13Kind{"rsa-pss", EVP_PKEY_RSA_PSS, EVP_PKEY_RSA_PSS, "SHA256"},
                      Tls13Kind{"ecdsa", EVP_PKEY_EC, EVP_PKEY_EC, "SHA256"},
                      Tls13Kind{"ecdsa-p384", EVP_PKEY_EC, EVP_PKEY_EC, "SHA384"},
                      Tls13Kind{"ecdsa-p521", EVP_PKEY_EC, EVP_PKEY_EC, "SHA512"},
                      Tls13Kind{"ed25519", EVP_PKEY_ED25519, EVP_PKEY_ED25519, nullptr},
                      Tls13Kind{"ed448", EVP_PKEY_ED448, EVP_PKEY_ED448, nullptr}),
    [](const auto& info) {
      std::string name = info.param.kind;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

// A DSA certificate has no TLS 1.3 scheme: a server with nothing else
// cannot offer TLS 1.3, and nothing older is allowed.
TEST_F(CertTls13, DsaServerCertificateIsRefused) {
  ctx_ptr client_ctx = cert_context(false, kTls13);
  ctx_ptr server_ctx = cert_context(true, kTls13);
  use_kind(server_ctx.get(), "dsa");
  Pair p = pair(client_ctx.get(), server_ctx.get());
  SentAlerts server_alerts;
  record_alerts(p.server.get(), &server_alerts);
  EXPECT_FALSE(handshake(p.client.get(), p.server.get()));
  EXPECT_EQ(server_alerts.descriptions, std::vector<int>{SSL_AD_PROTOCOL_VERSION});
}

}  // namespace
