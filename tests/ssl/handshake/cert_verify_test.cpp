// Verification of the peer's chain in a handshake between our client and
// our server: each kind of failure ends the handshake with the alert that
// names it and leaves its code as the verification result; with
// verification off the handshake goes on and the result still tells.
// Chains with an intermediate: sent as configured, or built from the
// server's store unless automatic chains are off.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/handshake/cert_fixture.h"

namespace {

using namespace cert_test;

constexpr int kUnsupportedCertificate = 43;
constexpr int kCertificateExpired = 45;
constexpr int kUnknownCa = 48;

// The RSA leaf with one bit of its signature changed.
x509_ptr badly_signed_leaf() {
  x509_test::bytes der = x509_test::fixture("rsa", "leaf");
  der.back() ^= 0x01;
  const unsigned char* p = der.data();
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

struct Failure {
  friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }
  const char* name;
  const char* special;  // a special leaf, or null for the RSA leaf
  bool bad_signature;
  const char* trusted;  // the key kind whose CA the verifier trusts
  bool client_side;     // the client verifies the server, or the other way
  long verify_result;
  int alert;
};

class CertVerifyFailure : public CertPairTest, public ::testing::WithParamInterface<Failure> {
 protected:
  void SetUp() override {
    CertPairTest::SetUp();
    const Failure& f = GetParam();
    client_ctx_ = cert_context(false, kTls12, kTls13);
    server_ctx_ = cert_context(true, kTls12, kTls13);
    SSL_CTX* presenting = f.client_side ? server_ctx_.get() : client_ctx_.get();
    SSL_CTX* verifying = f.client_side ? client_ctx_.get() : server_ctx_.get();
    const pkey_ptr key = f.special != nullptr ? ssl_test::certtool_special_key(f.special)
                                              : ssl_test::certtool_key("rsa");
    const x509_ptr cert = f.bad_signature        ? badly_signed_leaf()
                          : f.special != nullptr ? ssl_test::certtool_special_cert(f.special)
                                                 : ssl_test::certtool_cert("rsa");
    use(presenting, cert, key);
    if (!f.client_side) use_kind(server_ctx_.get(), "rsa");
    trust(verifying, f.trusted,
          f.client_side ? SSL_VERIFY_PEER : SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
  }
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    CertPairTest::TearDown();
  }
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

TEST_P(CertVerifyFailure, EndsTheHandshakeWithItsAlert) {
  const Failure& f = GetParam();
  for (int version : {kTls12, kTls13}) {
    SCOPED_TRACE(version);
    SSL_CTX_ctrl(client_ctx_.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, version, nullptr);
    Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
    SSL* verifier = f.client_side ? p.client.get() : p.server.get();
    SentAlerts alerts;
    record_alerts(verifier, &alerts);
    int reason = 0;
    EXPECT_EQ(first_failure(p.client.get(), p.server.get(), &reason), verifier);
    EXPECT_EQ(reason, SSL_R_CERTIFICATE_VERIFY_FAILED);
    EXPECT_EQ(SSL_get_verify_result(verifier), f.verify_result);
    EXPECT_EQ(alerts.descriptions, std::vector<int>{f.alert});
    ERR_clear_error();
  }
}

// The client verifies the server's certificate.
const Failure kServerCertificateFailures[] = {
    {"expired", "expired", false, "rsa", true, x509_vfy_code::cert_has_expired,
     kCertificateExpired},
    {"not_yet_valid", "not-yet-valid", false, "rsa", true, x509_vfy_code::cert_not_yet_valid,
     SSL_AD_BAD_CERTIFICATE},
    {"unknown_ca", nullptr, false, "ecdsa", true, x509_vfy_code::unable_to_get_issuer_cert_locally,
     kUnknownCa},
    {"bad_signature", nullptr, true, "rsa", true, x509_vfy_code::cert_signature_failure,
     SSL_AD_DECRYPT_ERROR},
    {"wrong_purpose", "email-only", false, "rsa", true, x509_vfy_code::invalid_purpose,
     kUnsupportedCertificate},
    {"host_mismatch", "wrong-host", false, "rsa", true, x509_vfy_code::hostname_mismatch,
     SSL_AD_BAD_CERTIFICATE},
};

// The server verifies the client's.
const Failure kClientCertificateFailures[] = {
    {"client_expired", "expired", false, "rsa", false, x509_vfy_code::cert_has_expired,
     kCertificateExpired},
    {"client_unknown_ca", nullptr, false, "ecdsa", false,
     x509_vfy_code::unable_to_get_issuer_cert_locally, kUnknownCa},
    {"client_bad_signature", nullptr, true, "rsa", false, x509_vfy_code::cert_signature_failure,
     SSL_AD_DECRYPT_ERROR},
    {"client_wrong_purpose", "email-only", false, "rsa", false, x509_vfy_code::invalid_purpose,
     kUnsupportedCertificate},
};

const auto failure_name = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(ServerCertificate, CertVerifyFailure,
                         ::testing::ValuesIn(kServerCertificateFailures), failure_name);
INSTANTIATE_TEST_SUITE_P(ClientCertificate, CertVerifyFailure,
                         ::testing::ValuesIn(kClientCertificateFailures), failure_name);

// Verification off (the default for a client): the handshake completes
// and the result keeps the failure for the application to read.
class CertVerifyOff : public CertVerifyFailure {};

TEST_P(CertVerifyOff, OnlyRecordsTheFailure) {
  SSL_CTX_set_verify(client_ctx_.get(), SSL_VERIFY_NONE, nullptr);
  Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(SSL_get_verify_result(p.client.get()), GetParam().verify_result);
  EXPECT_EQ(ERR_peek_error(), 0u) << errors();
  exchange(p.client.get(), p.server.get());
}

INSTANTIATE_TEST_SUITE_P(ServerCertificate, CertVerifyOff,
                         ::testing::ValuesIn(kServerCertificateFailures), failure_name);

// A leaf under the intermediate; the client trusts only the root.
class CertChain : public CertPairTest {
 protected:
  void SetUp() override {
    CertPairTest::SetUp();
    client_ctx_ = cert_context(false, kTls12, kTls13);
    server_ctx_ = cert_context(true, kTls12, kTls13);
    use_special(server_ctx_.get(), "chained");
    trust(client_ctx_.get(), "rsa");
    intermediate_ = ssl_test::certtool_special_cert("intermediate");
    ASSERT_NE(intermediate_, nullptr);
  }
  void TearDown() override {
    intermediate_.reset();
    client_ctx_.reset();
    server_ctx_.reset();
    CertPairTest::TearDown();
  }
  // The number of certificates the client received and verified; -1 when
  // the handshake failed.
  std::pair<int, int> received_and_verified() {
    Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
    if (!handshake(p.client.get(), p.server.get())) {
      verify_result_ = SSL_get_verify_result(p.client.get());
      ERR_clear_error();
      return {-1, -1};
    }
    return {sk_X509_num(SSL_get_peer_cert_chain(p.client.get())),
            sk_X509_num(SSL_get0_verified_chain(p.client.get()))};
  }
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
  x509_ptr intermediate_;
  long verify_result_ = kVerified;
};

TEST_F(CertChain, WithoutTheIntermediateTheIssuerIsUnknown) {
  EXPECT_EQ(received_and_verified(), std::make_pair(-1, -1));
  EXPECT_EQ(verify_result_, x509_vfy_code::unable_to_get_issuer_cert_locally);
}

TEST_F(CertChain, ConfiguredChainIsSent) {
  ASSERT_EQ(SSL_CTX_ctrl(server_ctx_.get(), SSL_CTRL_CHAIN_CERT, 1, intermediate_.get()), 1);
  EXPECT_EQ(received_and_verified(), std::make_pair(2, 3));
}

TEST_F(CertChain, ExtraCertificatesAreSent) {
  ASSERT_EQ(SSL_CTX_ctrl(server_ctx_.get(), SSL_CTRL_EXTRA_CHAIN_CERT, 0,
                         ssl_test::certtool_special_cert("intermediate").release()),
            1);
  EXPECT_EQ(received_and_verified(), std::make_pair(2, 3));
}

// Without a configured chain the server builds one from its store (the
// verdict does not matter: the root is not there), unless told not to.
TEST_F(CertChain, ChainIsBuiltFromTheServersStore) {
  ASSERT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(server_ctx_.get()), intermediate_.get()), 1);
  EXPECT_EQ(received_and_verified(), std::make_pair(2, 3));
  SSL_CTX_ctrl(server_ctx_.get(), SSL_CTRL_MODE, SSL_MODE_NO_AUTO_CHAIN, nullptr);
  EXPECT_EQ(received_and_verified(), std::make_pair(-1, -1));
  EXPECT_EQ(verify_result_, x509_vfy_code::unable_to_get_issuer_cert_locally);
}

}  // namespace

// The application's say over verification: a verify callback may let an
// expired leaf through (the result still names the expiry); an
// application verification callback replaces path validation, and its
// refusal without a code is sent as certificate_unknown.
class CertVerifyCallbacks : public CertPairTest {
 protected:
  void SetUp() override {
    CertPairTest::SetUp();
    client_ctx_ = cert_context(false, kTls13);
    server_ctx_ = cert_context(true, kTls13);
    use_special(server_ctx_.get(), "expired");
    trust(client_ctx_.get(), "rsa");
  }
  void TearDown() override {
    client_ctx_.reset();
    server_ctx_.reset();
    CertPairTest::TearDown();
  }
  ctx_ptr client_ctx_;
  ctx_ptr server_ctx_;
};

TEST_F(CertVerifyCallbacks, VerifyCallbackOverridesExpiry) {
  SSL_CTX_set_verify(client_ctx_.get(), SSL_VERIFY_PEER, [](int ok, X509_STORE_CTX* ctx) {
    return ok != 0 || X509_STORE_CTX_get_error(ctx) == x509_vfy_code::cert_has_expired ? 1 : 0;
  });
  Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
  ASSERT_TRUE(handshake(p.client.get(), p.server.get())) << errors();
  EXPECT_EQ(SSL_get_verify_result(p.client.get()), x509_vfy_code::cert_has_expired);
  exchange(p.client.get(), p.server.get());
}

TEST_F(CertVerifyCallbacks, ApplicationVerificationReplacesTheChecks) {
  struct Verdict {
    int answer;
    int error;  // set in the verification context before answering
    bool completes;
    long verify_result;
    int alert;
  };
  for (const Verdict& v : {
           Verdict{1, 0, true, kVerified, 0},
           Verdict{0, 0, false, kVerified, 46},
           Verdict{0, x509_vfy_code::cert_revoked, false, x509_vfy_code::cert_revoked, 44},
       }) {
    SCOPED_TRACE(std::to_string(v.answer) + " " + std::to_string(v.error));
    SSL_CTX_set_cert_verify_callback(
        client_ctx_.get(),
        [](X509_STORE_CTX* ctx, void* arg) {
          const auto* verdict = static_cast<const Verdict*>(arg);
          X509_STORE_CTX_set_error(ctx, verdict->error);
          return verdict->answer;
        },
        const_cast<Verdict*>(&v));
    Pair p = host_checked_pair(client_ctx_.get(), server_ctx_.get());
    SentAlerts alerts;
    record_alerts(p.client.get(), &alerts);
    EXPECT_EQ(handshake(p.client.get(), p.server.get()), v.completes) << errors();
    EXPECT_EQ(SSL_get_verify_result(p.client.get()), v.verify_result);
    EXPECT_EQ(alerts.descriptions, v.completes ? std::vector<int>{} : std::vector<int>{v.alert});
    ERR_clear_error();
  }
}
