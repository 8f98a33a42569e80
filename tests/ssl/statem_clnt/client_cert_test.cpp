// Choosing the client certificate: the holder's callback and the
// application's client-certificate callback, their retries, and the empty
// certificate list when nothing usable is handed over.
#include "ssl/cert_local.h"
#include "ssl/t1_enc_local.h"
#include "tests/ssl/statem_clnt/msg_fixture.h"
#include "tolvane/x509.h"

namespace clnt_test {
namespace {

// The answers the callbacks give, in turn.
std::vector<int> holder_answers;
std::vector<int> client_answers;
int client_calls = 0;

int pop(std::vector<int>& answers) {
  const int a = answers.front();
  answers.erase(answers.begin());
  return a;
}

int holder_cb(SSL*, void*) { return pop(holder_answers); }

// Answers 1 with a certificate but no key.
int client_cb(SSL*, X509** x509, EVP_PKEY** pkey) {
  ++client_calls;
  const int a = pop(client_answers);
  if (a == 1) *x509 = X509_new();
  *pkey = nullptr;
  return a;
}

class ClientCertTest : public ClientMsgTest {
 protected:
  void SetUp() override {
    ClientMsgTest::SetUp();
    use_suite(0x00, 0x8C);
    // The transcript so far, still buffered.
    const unsigned char hello[] = {1, 0, 0, 0};
    ASSERT_EQ(ssl3_init_finished_mac(ssl()), 1);
    ASSERT_EQ(ssl3_finish_mac(ssl(), hello, sizeof(hello)), 1);
    ssl()->s3->tmp.cert_req = 1;
    client_calls = 0;
  }
};

TEST_F(ClientCertTest, RetriesThenBadDataSendsAnEmptyList) {
  client_answers = {-1, 1};
  SSL_CTX_set_client_cert_cb(ctx_.get(), client_cb);
  EXPECT_EQ(tls_prepare_client_certificate(ssl(), WORK_MORE_A), WORK_MORE_B);
  EXPECT_EQ(ssl()->rwstate, SSL_X509_LOOKUP);
  EXPECT_EQ(tls_prepare_client_certificate(ssl(), WORK_MORE_B), WORK_FINISHED_CONTINUE);
  EXPECT_EQ(client_calls, 2);
  EXPECT_EQ(ssl()->rwstate, SSL_NOTHING);
  EXPECT_EQ(ssl()->s3->tmp.cert_req, 2);
  EXPECT_FALSE(in_error());
  EXPECT_EQ(alert_sent(), -1);
  EXPECT_EQ(first_reason(), SSL_R_BAD_DATA_RETURNED_BY_CALLBACK);
  // The transcript is a running digest now: no CertificateVerify follows.
  EXPECT_EQ(ssl()->s3->handshake_buffer, nullptr);
}

TEST_F(ClientCertTest, NoCallbackSendsAnEmptyListAndPostHandshakeStops) {
  ssl()->post_handshake_auth = 4;
  EXPECT_EQ(tls_prepare_client_certificate(ssl(), WORK_MORE_A), WORK_FINISHED_STOP);
  EXPECT_EQ(ssl()->s3->tmp.cert_req, 2);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ClientCertTest, HolderCallbackRetriesAndFails) {
  holder_answers = {-1, 0};
  SSL_set_cert_cb(ssl(), holder_cb, nullptr);
  EXPECT_EQ(tls_prepare_client_certificate(ssl(), WORK_MORE_A), WORK_MORE_A);
  EXPECT_EQ(ssl()->rwstate, SSL_X509_LOOKUP);
  EXPECT_EQ(tls_prepare_client_certificate(ssl(), WORK_MORE_A), WORK_ERROR);
  EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), SSL_R_CALLBACK_FAILED);
}

TEST_F(ClientCertTest, OtherWorkStateIsAnInternalError) {
  EXPECT_EQ(tls_prepare_client_certificate(ssl(), WORK_MORE_C), WORK_ERROR);
  EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), ERR_R_INTERNAL_ERROR);
}

}  // namespace
}  // namespace clnt_test
