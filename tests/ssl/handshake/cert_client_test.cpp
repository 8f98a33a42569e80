// Client certificates between our client and our server: the holder's
// certificate callback and the application's client-certificate callback
// may each pause the handshake (a certificate lookup) before handing one
// over; a server that insists on a certificate ends a handshake without
// one; TLS 1.3 asks again after the handshake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ssl/handshake/cert_fixture.h"

namespace {

using namespace cert_test;

constexpr int kInsist = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;

// What a callback does: pause this many times, then hand over the ECDSA
// leaf (or nothing).
struct Lookup {
  int pauses = 0;
  bool hand_over = true;
  int calls = 0;
};

int holder_callback(SSL* s, void* arg) {
  auto* lookup = static_cast<Lookup*>(arg);
  if (lookup->calls++ < lookup->pauses) return -1;
  if (!lookup->hand_over) return 1;
  const x509_ptr cert = ssl_test::certtool_cert("ecdsa");
  const pkey_ptr key = ssl_test::certtool_key("ecdsa");
  return SSL_use_certificate(s, cert.get()) == 1 && SSL_use_PrivateKey(s, key.get()) == 1 ? 1 : 0;
}

Lookup* application_lookup = nullptr;

int application_callback(SSL*, X509** x509, EVP_PKEY** pkey) {
  if (application_lookup->calls++ < application_lookup->pauses) return -1;
  if (!application_lookup->hand_over) return 0;
  *x509 = ssl_test::certtool_cert("ecdsa").release();
  *pkey = ssl_test::certtool_key("ecdsa").release();
  return 1;
}

class CertClient : public CertPairTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CertPairTest::SetUp();
    client_ctx_ = cert_context(false, GetParam());
    server_ctx_ = cert_context(true, GetParam());
    use_kind(server_ctx_.get(), "rsa");
    trust(client_ctx_.get(), "rsa");
    trust(server_ctx_.get(), "ecdsa", kInsist);
    application_lookup = &lookup_;
  }
  void TearDown() override {
    application_lookup = nullptr;
    client_ctx_.reset();
    server_ctx_.reset();
    CertPairTest::TearDown();
  }

  // The handshake succeeds after `pauses` lookups, and the server holds
  // the client's certificate.
  void expect_client_authenticated(int pauses) {
    Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
    int lookups = 0;
    ASSERT_TRUE(handshake_with_lookups(p.client.get(), p.server.get(), &lookups)) << errors();
    EXPECT_EQ(lookups, pauses);
    EXPECT_EQ(SSL_get_verify_result(p.server.get()), kVerified);
    const x509_ptr expected = ssl_test::certtool_cert("ecdsa");
    const x509_ptr peer(SSL_get_peer_certificate(p.server.get()));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(X509_cmp(peer.get(), expected.get()), 0);
    exchange(p.client.get(), p.server.get());
  }

  Lookup lookup_;
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

TEST_P(CertClient, HolderCallbackPausesThenHandsOver) {
  lookup_.pauses = 2;
  SSL_CTX_set_cert_cb(client_ctx_.get(), holder_callback, &lookup_);
  expect_client_authenticated(2);
  EXPECT_EQ(lookup_.calls, 3);
}

TEST_P(CertClient, ApplicationCallbackPausesThenHandsOver) {
  lookup_.pauses = 1;
  SSL_CTX_set_client_cert_cb(client_ctx_.get(), application_callback);
  expect_client_authenticated(1);
  EXPECT_EQ(lookup_.calls, 2);
}

TEST_P(CertClient, ContextCertificateIsSentWithoutCallbacks) {
  use_kind(client_ctx_.get(), "ecdsa");
  expect_client_authenticated(0);
}

// Without a certificate the client sends an empty list: a server that
// insists ends the handshake (TLS 1.3 has an alert of its own for it), one
// that only asks goes on without a peer certificate.
TEST_P(CertClient, NoCertificate) {
  lookup_.hand_over = false;
  SSL_CTX_set_client_cert_cb(client_ctx_.get(), application_callback);
  {
    Pair p = pair(client_ctx_.get(), server_ctx_.get());
    SentAlerts server_alerts;
    record_alerts(p.server.get(), &server_alerts);
    int reason = 0;
    EXPECT_EQ(first_failure(p.client.get(), p.server.get(), &reason), p.server.get());
    EXPECT_EQ(reason, SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
    EXPECT_EQ(server_alerts.descriptions,
              std::vector<int>{GetParam() == kTls13 ? SSL_AD_CERTIFICATE_REQUIRED
                                                    : SSL_AD_HANDSHAKE_FAILURE});
    ERR_clear_error();
  }
  SSL_CTX_set_verify(server_ctx_.get(), SSL_VERIFY_PEER, nullptr);
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(SSL_get_peer_certificate(p.server.get()), nullptr);
  exchange(p.client.get(), p.server.get());
}

// A holder callback that fails ends the client's handshake.
TEST_P(CertClient, FailingHolderCallbackIsFatal) {
  SSL_CTX_set_cert_cb(
      client_ctx_.get(), [](SSL*, void*) { return 0; }, nullptr);
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  SentAlerts client_alerts;
  record_alerts(p.client.get(), &client_alerts);
  EXPECT_FALSE(handshake(p.client.get(), p.server.get()));
  EXPECT_EQ(client_alerts.descriptions, std::vector<int>{SSL_AD_INTERNAL_ERROR});
  ERR_clear_error();
}

// The names of the CAs the server accepts reach the client's callback
// with the request; a TLS 1.3 client's own list reaches the server with
// its hello.
std::vector<std::string> names_seen;

std::vector<std::string> name_texts(const STACK_OF(X509_NAME) * names) {
  std::vector<std::string> texts;
  for (int i = 0; i < sk_X509_NAME_num(names); ++i) {
    char text[256] = {};
    X509_NAME_oneline(sk_X509_NAME_value(names, i), text, sizeof text);
    texts.emplace_back(text);
  }
  return texts;
}

int note_ca_names(SSL* s, X509** x509, EVP_PKEY** pkey) {
  names_seen = name_texts(SSL_get_client_ca_names(s));
  return application_callback(s, x509, pkey);
}

TEST_P(CertClient, CaNamesTravelBothWays) {
  const x509_ptr ecdsa_ca = ssl_test::certtool_cert("ecdsa", "ca");
  const x509_ptr intermediate = ssl_test::certtool_special_cert("intermediate");
  ASSERT_EQ(SSL_CTX_add_client_CA(server_ctx_.get(), intermediate.get()), 1);
  ASSERT_EQ(SSL_CTX_add_client_CA(server_ctx_.get(), ecdsa_ca.get()), 1);
  ASSERT_EQ(SSL_CTX_add1_to_CA_list(client_ctx_.get(), intermediate.get()), 1);
  SSL_CTX_set_client_cert_cb(client_ctx_.get(), note_ca_names);
  names_seen.clear();
  Pair p = pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(names_seen, (std::vector<std::string>{"/O=Quorza Tests/CN=Quorza Test Intermediate",
                                                  "/O=Quorza Tests/CN=Quorza Test CA"}));
  EXPECT_EQ(name_texts(SSL_get0_peer_CA_list(p.server.get())),
            GetParam() == kTls13
                ? std::vector<std::string>{"/O=Quorza Tests/CN=Quorza Test Intermediate"}
                : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Versions, CertClient, ::testing::Values(kTls12, kTls13),
                         [](const auto& info) { return info.param == kTls13 ? "tls13" : "tls12"; });

// TLS 1.3 post-handshake authentication: the server asks once the
// handshake is done, the client answers as its next read goes by.
class CertPostHandshake : public CertPairTest {};

TEST_F(CertPostHandshake, ServerAsksAfterTheHandshake) {
  ctx_ptr client_ctx = cert_context(false, kTls13);
  ctx_ptr server_ctx = cert_context(true, kTls13);
  use_kind(server_ctx.get(), "rsa");
  trust(client_ctx.get(), "rsa");
  use_kind(client_ctx.get(), "ed25519");
  trust(server_ctx.get(), "ed25519", kInsist | SSL_VERIFY_POST_HANDSHAKE);
  SSL_CTX_set_post_handshake_auth(client_ctx.get(), 1);
  Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  exchange(p.client.get(), p.server.get());
  EXPECT_EQ(SSL_get_peer_certificate(p.server.get()), nullptr);

  ASSERT_EQ(SSL_verify_client_post_handshake(p.server.get()), 1) << errors();
  // A second request before the first went out is refused.
  EXPECT_EQ(SSL_verify_client_post_handshake(p.server.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), SSL_R_STILL_IN_INIT);
  // The request goes out with the server's next read or write; the client
  // answers as it reads, the server takes the answer with its next read.
  exchange(p.client.get(), p.server.get());
  EXPECT_EQ(SSL_get_peer_certificate(p.server.get()), nullptr);
  exchange(p.client.get(), p.server.get());
  const x509_ptr expected = ssl_test::certtool_cert("ed25519");
  const x509_ptr peer(SSL_get_peer_certificate(p.server.get()));
  ASSERT_NE(peer, nullptr) << errors();
  EXPECT_EQ(X509_cmp(peer.get(), expected.get()), 0);
  EXPECT_EQ(SSL_get_verify_result(p.server.get()), kVerified);
}

// A client that did not offer it cannot be asked, and neither can a TLS
// 1.2 client.
TEST_F(CertPostHandshake, RefusedWithoutTheClientsOffer) {
  for (int version : {kTls13, kTls12}) {
    SCOPED_TRACE(version);
    ctx_ptr client_ctx = cert_context(false, version);
    ctx_ptr server_ctx = cert_context(true, version);
    use_kind(server_ctx.get(), "rsa");
    trust(server_ctx.get(), "ed25519", SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE);
    Pair p = pair(client_ctx.get(), server_ctx.get());
    ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
    EXPECT_EQ(SSL_verify_client_post_handshake(p.server.get()), 0);
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()),
              version == kTls13 ? SSL_R_EXTENSION_NOT_RECEIVED : SSL_R_WRONG_SSL_VERSION);
    exchange(p.client.get(), p.server.get());
  }
}

// TLS 1.2: a server that did not ask for a certificate asks in a
// renegotiation; the client's certificate is there once the data that
// carries the new handshake has gone both ways.
class CertRenegotiation : public CertPairTest {
 protected:
  static bool wants_more(SSL* s, int r) {
    const int e = SSL_get_error(s, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }
  // A write on one side and a read on the other, stepped in turn (either
  // may have to complete a handshake the other drives).
  static bool carried(SSL* from, SSL* to) {
    bool written = false;
    bool read = false;
    char buf[8];
    for (int round = 0; round < 200 && !(written && read); ++round) {
      if (!written) {
        const int n = SSL_write(from, "data", 4);
        if (n == 4)
          written = true;
        else if (!wants_more(from, n))
          return false;
      }
      if (!read) {
        const int n = SSL_read(to, buf, sizeof buf);
        if (n > 0)
          read = true;
        else if (!wants_more(to, n))
          return false;
      }
    }
    return written && read;
  }
};

TEST_F(CertRenegotiation, ServerAsksForTheCertificateLater) {
  ctx_ptr client_ctx = cert_context(false, kTls12);
  ctx_ptr server_ctx = cert_context(true, kTls12);
  use_kind(server_ctx.get(), "rsa");
  trust(client_ctx.get(), "rsa");
  use_kind(client_ctx.get(), "ecdsa-p384");
  trust(server_ctx.get(), "ecdsa-p384", SSL_VERIFY_NONE);
  // The client offers its session again: a verifying server needs a
  // context to judge it by, and must not resume it (the session has no
  // client certificate).
  static const unsigned char kContext[] = "cert-renegotiation";
  ASSERT_EQ(SSL_CTX_set_session_id_context(server_ctx.get(), kContext, sizeof kContext), 1);
  SSL_CTX_set_options(server_ctx.get(), SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
  Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(SSL_get_peer_certificate(p.server.get()), nullptr);

  SSL_set_verify(p.server.get(), kInsist, nullptr);
  ASSERT_EQ(SSL_renegotiate(p.server.get()), 1) << errors();
  // The HelloRequest goes out; the client answers with its next read.
  ASSERT_EQ(SSL_do_handshake(p.server.get()), 1) << errors();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(carried(p.server.get(), p.client.get())) << errors();
    ASSERT_TRUE(carried(p.client.get(), p.server.get())) << errors();
  }
  EXPECT_EQ(SSL_renegotiate_pending(p.server.get()), 0);
  const x509_ptr expected = ssl_test::certtool_cert("ecdsa-p384");
  const x509_ptr peer(SSL_get_peer_certificate(p.server.get()));
  ASSERT_NE(peer, nullptr) << errors();
  EXPECT_EQ(X509_cmp(peer.get(), expected.get()), 0);
  EXPECT_EQ(SSL_get_verify_result(p.server.get()), kVerified);
}

}  // namespace
