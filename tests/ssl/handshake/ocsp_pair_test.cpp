// OCSP stapling between our client and our server: the server's status
// callback staples, declines or fails; the client asks or does not, and
// its callback judges what came, in TLS 1.2 (CertificateStatus) and 1.3
// (the leaf's Certificate entry).
#include <string>
#include <vector>

#include "tests/ssl/handshake/cert_fixture.h"
#include "tests/ssl/handshake/ocsp_staples.h"
#include "tolvane/ocsp.h"

namespace {

using namespace cert_test;
using ocsp_staple::bytes;

constexpr int kCallbackNoAck = 3;

int decline_staple(SSL*, void*) { return kCallbackNoAck; }
int fail_staple(SSL*, void*) { return ocsp_staple::kCallbackAlertFatal; }

// Counts its calls, then staples as the shared callback does.
struct CountedStaple {
  const bytes* response;
  int calls = 0;
};
int counted_staple(SSL* s, void* arg) {
  auto* counted = static_cast<CountedStaple*>(arg);
  ++counted->calls;
  return ocsp_staple::staple_response(s, const_cast<bytes*>(counted->response));
}

class OcspPairTest : public CertPairTest {
 protected:
  void SetUp() override {
    CertPairTest::SetUp();
    const std::string d = x509_test::fixture_dir();
    good_ = ocsp_staple::make_response(d + "rsa-ca.der", d + "rsa-ca-key.der", d + "rsa-leaf.der",
                                       "good", d + "ocsp-pair-good.der");
    ASSERT_FALSE(good_.empty()) << "the OCSP response generator failed";
    ca_ = ssl_test::certtool_cert("rsa", "ca");
    check_.ca = ca_.get();
  }
  void TearDown() override {
    ca_.reset();
    CertPairTest::TearDown();
  }

  ctx_ptr server_context(int version, int (*callback)(SSL*, void*), void* arg) {
    ctx_ptr ctx = cert_context(true, version);
    use_kind(ctx.get(), "rsa");
    SSL_CTX_callback_ctrl(ctx.get(), SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB,
                          reinterpret_cast<void (*)(void)>(callback));
    SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG, 0, arg);
    return ctx;
  }

  bytes good_;
  x509_ptr ca_;
  ocsp_staple::StapleCheck check_;
};

const int kVersions[] = {kTls12, kTls13};

TEST_F(OcspPairTest, ServerStaplesWhatTheClientAsksFor) {
  for (const int version : kVersions) {
    SCOPED_TRACE(version == kTls13 ? "TLS 1.3" : "TLS 1.2");
    CountedStaple counted{&good_};
    ctx_ptr server_ctx = server_context(version, counted_staple, &counted);
    ctx_ptr client_ctx = cert_context(false, version);
    trust(client_ctx.get(), "rsa");
    Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
    check_.seen = {};
    ocsp_staple::request_and_judge(client_ctx.get(), p.client.get(), &check_);
    int reason = 0;
    ASSERT_EQ(first_failure(p.client.get(), p.server.get(), &reason), nullptr) << errors();
    EXPECT_EQ(counted.calls, 1);
    EXPECT_EQ(check_.seen.response, good_);
    EXPECT_EQ(check_.seen.status, V_OCSP_CERTSTATUS_GOOD);
    EXPECT_TRUE(check_.seen.signature_verified);

    // A client that does not ask gets nothing, and the callback is not run.
    Pair quiet = host_checked_pair(client_ctx.get(), server_ctx.get());
    ASSERT_EQ(first_failure(quiet.client.get(), quiet.server.get(), &reason), nullptr) << errors();
    EXPECT_EQ(counted.calls, 1);
    unsigned char* resp = nullptr;
    EXPECT_EQ(SSL_ctrl(quiet.client.get(), SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, &resp), -1);
    EXPECT_EQ(resp, nullptr);
  }
}

// A declined staple leaves the client's callback without a response (it
// refuses: bad_certificate_status_response); a failing server callback
// ends the server's handshake with internal_error.
TEST_F(OcspPairTest, DeclinedAndFailedStaples) {
  for (const int version : kVersions) {
    SCOPED_TRACE(version == kTls13 ? "TLS 1.3" : "TLS 1.2");
    struct {
      const char* name;
      int (*callback)(SSL*, void*);
      bool server_fails;
      int alert;
      int reason;
    } const kCases[] = {
        {"declined", decline_staple, false, SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE,
         SSL_R_INVALID_STATUS_RESPONSE},
        {"failed", fail_staple, true, SSL_AD_INTERNAL_ERROR, SSL_R_CLIENTHELLO_TLSEXT},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      ctx_ptr server_ctx = server_context(version, c.callback, nullptr);
      ctx_ptr client_ctx = cert_context(false, version);
      trust(client_ctx.get(), "rsa");
      Pair p = host_checked_pair(client_ctx.get(), server_ctx.get());
      check_.seen = {};
      ocsp_staple::request_and_judge(client_ctx.get(), p.client.get(), &check_);
      SentAlerts alerts;
      SSL* failing = c.server_fails ? p.server.get() : p.client.get();
      record_alerts(failing, &alerts);
      int reason = 0;
      EXPECT_EQ(first_failure(p.client.get(), p.server.get(), &reason), failing);
      EXPECT_EQ(reason, c.reason);
      EXPECT_EQ(alerts.descriptions, std::vector<int>{c.alert});
      EXPECT_EQ(check_.seen.called, !c.server_fails);
      EXPECT_TRUE(check_.seen.response.empty());
      ERR_clear_error();
    }
  }
}

// A resumed handshake has no certificate to vouch for: the client asks,
// nothing is stapled, and the handshake completes. TLS 1.3 still runs the
// client's callback, without a response, at the server's Finished.
TEST_F(OcspPairTest, ResumptionNeedsNoStaple) {
  for (const int version : kVersions) {
    SCOPED_TRACE(version == kTls13 ? "TLS 1.3" : "TLS 1.2");
    CountedStaple counted{&good_};
    ctx_ptr server_ctx = server_context(version, counted_staple, &counted);
    ctx_ptr client_ctx = cert_context(false, version);
    trust(client_ctx.get(), "rsa");
    // Every connection of the context asks.
    SSL_CTX_ctrl(client_ctx.get(), SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE,
                 ocsp_staple::kStatusTypeOcsp, nullptr);
    check_.seen = {};
    SSL_CTX_callback_ctrl(client_ctx.get(), SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB,
                          reinterpret_cast<void (*)(void)>(ocsp_staple::judge_staple));
    SSL_CTX_ctrl(client_ctx.get(), SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG, 0, &check_);
    SSL_SESSION* session = first_session(client_ctx.get(), server_ctx.get());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(check_.seen.status, V_OCSP_CERTSTATUS_GOOD);

    check_.seen = {};
    Pair p = pair(client_ctx.get(), server_ctx.get(), session);
    int reason = 0;
    ASSERT_EQ(first_failure(p.client.get(), p.server.get(), &reason), nullptr) << errors();
    EXPECT_EQ(SSL_session_reused(p.client.get()), 1);
    EXPECT_EQ(check_.seen.called, version == kTls13);
    EXPECT_TRUE(check_.seen.response.empty());
    EXPECT_EQ(counted.calls, 1);
    SSL_SESSION_free(session);
  }
}

}  // namespace
