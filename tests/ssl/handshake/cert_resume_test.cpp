// Certificates in TLS 1.2 client authentication for each key kind (the
// CertificateVerify over the whole transcript), and certificates kept in
// a session: a resumed handshake sends none, yet both sides still report
// the peer's certificate and its verification result.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/cert_fixture.h"

namespace {

using namespace cert_test;

// Both tests give each side a leaf and the CA that signed the other side's leaf, then compare what
// a connection reports as its peer with certtool's copy. In the TLS 1.2 test kInsist makes the
// server refuse a client without a certificate, so a finished handshake already shows that one was
// sent. The resumption test runs for TLS 1.2 and 1.3: it takes a session from a first connection
// and offers it on a second one made from the same two contexts.
constexpr int kInsist = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;

class CertTls12Client : public CertPairTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CertTls12Client, ClientCertificateOfEachKind) {
  ctx_ptr client_ctx = cert_context(false, kTls12);
  ctx_ptr server_ctx = cert_context(true, kTls12);
  use_kind(server_ctx.get(), "rsa");
  trust(client_ctx.get(), "rsa");
  use_kind(client_ctx.get(), GetParam());
  trust(server_ctx.get(), GetParam(), kInsist);
  Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(SSL_get_verify_result(p.server.get()), kVerified);
  const x509_ptr expected = ssl_test::certtool_cert(GetParam());
  const x509_ptr peer(SSL_get_peer_certificate(p.server.get()));
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(X509_cmp(peer.get(), expected.get()), 0);
  exchange(p.client.get(), p.server.get());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CertTls12Client,
                         ::testing::Values("rsa", "rsa-pss", "ecdsa", "ecdsa-p384", "ecdsa-p521",
                                           "ed25519", "ed448", "dsa"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so "ecdsa-p384" becomes "ecdsa_p384".
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class CertResume : public CertPairTest, public ::testing::WithParamInterface<int> {};

TEST_P(CertResume, ResumedSessionKeepsBothCertificates) {
  ctx_ptr client_ctx = cert_context(false, GetParam());
  ctx_ptr server_ctx = cert_context(true, GetParam());
  // The two sides use different key kinds, so a side that reported its own certificate as the
  // peer's would fail the comparison.
  use_kind(server_ctx.get(), "ecdsa");
  trust(client_ctx.get(), "ecdsa");
  use_kind(client_ctx.get(), "rsa");
  trust(server_ctx.get(), "rsa", kInsist);
  static const unsigned char kContext[] = "cert-resume";
  // A server that verifies its clients does not resume a session without a session id context. The
  // length counts the terminating zero, 12 bytes here, within the limit of 32.
  ASSERT_EQ(SSL_CTX_set_session_id_context(server_ctx.get(), kContext, sizeof kContext), 1);
  SSL_SESSION* session = first_session(client_ctx.get(), server_ctx.get());
  ASSERT_NE(session, nullptr);
  const x509_ptr server_leaf = ssl_test::certtool_cert("ecdsa");
  const x509_ptr client_leaf = ssl_test::certtool_cert("rsa");
  // This is the client's view of the session, so its peer is the server's leaf. The get0 call
  // lends the certificate; the test must not free it.
  ASSERT_NE(SSL_SESSION_get0_peer(session), nullptr);
  EXPECT_EQ(X509_cmp(SSL_SESSION_get0_peer(session), server_leaf.get()), 0);

  Pair p = pair(client_ctx.get(), server_ctx.get(), session);
  // This gives up the test's own reference; from here on the session lives by the one the
  // connection holds.
  SSL_SESSION_free(session);
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  // Without this check a full handshake would also satisfy the loop below, as it delivers the same
  // certificates.
  EXPECT_EQ(SSL_session_reused(p.client.get()), 1);
  // Each side is paired with the leaf the other side presented in the first handshake.
  for (auto [s, leaf] : {std::pair{p.client.get(), server_leaf.get()},
                         std::pair{p.server.get(), client_leaf.get()}}) {
    SCOPED_TRACE(s == p.client.get() ? "client" : "server");
    const x509_ptr peer(SSL_get_peer_certificate(s));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(X509_cmp(peer.get(), leaf), 0);
    EXPECT_EQ(SSL_get_verify_result(s), kVerified);
  }
  exchange(p.client.get(), p.server.get());
}

INSTANTIATE_TEST_SUITE_P(Versions, CertResume, ::testing::Values(kTls12, kTls13),
                         [](const auto& info) { return info.param == kTls13 ? "tls13" : "tls12"; });

}  // namespace
