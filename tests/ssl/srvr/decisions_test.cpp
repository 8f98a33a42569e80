// The later stages of the server's ClientHello decisions: the certificate
// callback and suite of a new session, the status request, ALPN and SRP.
#include <cstring>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/srvr/srvr_fixture.h"

namespace srvr_test {
namespace {

// Finds a suite by the two bytes that name it on the wire.
const SSL_CIPHER* suite(unsigned char hi, unsigned char lo) {
  const unsigned char id[2] = {hi, lo};
  return ssl3_get_cipher_by_char(id);
}

// Accepts any identity with a fixed 16-byte key; the return value is the key's length.
unsigned int psk_server(SSL*, const char*, unsigned char* psk, unsigned int) {
  std::memset(psk, 0x42, 16);
  return 16;
}

// Puts the server where a ClientHello has just been read: TLS 1.2, a new session, a PSK callback
// and a client offering a single PSK suite. The tests then enter the later stages directly.
class DecisionTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    use_version(0x303);
    s()->statem.hand_state = HS_READ_CLIENT_HELLO;
    ASSERT_EQ(ssl_get_new_session(s(), 1), 1);
    SSL_set_psk_server_callback(s(), psk_server);
    s()->peer_ciphers = sk_SSL_CIPHER_new_null();
    ASSERT_NE(s()->peer_ciphers, nullptr);
    sk_SSL_CIPHER_push(s()->peer_ciphers, suite(0x00, 0xA8));
  }
};

// Script and counter for cert_cb. They outlive a test, so each test sets what it relies on first.
int cert_cb_result = 1;
int cert_cb_calls = 0;
int cert_cb(SSL*, void*) {
  ++cert_cb_calls;
  return cert_cb_result;
}
// Declares a session not resumable when its suite lacks forward secrecy.
int not_resumable(SSL*, int forward_secure) { return forward_secure == 0 ? 1 : 0; }

TEST_F(DecisionTest, NewSessionTakesTheSuiteAfterTheCertificateCallback) {
  cert_cb_calls = 0;
  // A negative result means "not ready yet": the stage returns itself and rwstate names the wait.
  cert_cb_result = -1;
  SSL_set_cert_cb(s(), cert_cb, nullptr);
  SSL_set_not_resumable_session_callback(s(), not_resumable);
  // Set so that the check at the end can see it being cleared.
  s()->ext.ticket_expected = 1;
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_B), WORK_MORE_B);
  EXPECT_EQ(s()->rwstate, SSL_X509_LOOKUP);
  cert_cb_result = 1;
  // The same stage is entered again and the callback asked a second time, hence the two calls
  // below.
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_B), WORK_FINISHED_STOP);
  EXPECT_EQ(cert_cb_calls, 2);
  EXPECT_EQ(s()->rwstate, SSL_NOTHING);
  ASSERT_NE(s3()->tmp.new_cipher, nullptr);
  // The id is the wire value 0x00A8 with 0x03000000 in front.
  EXPECT_EQ(s3()->tmp.new_cipher->id, 0x030000A8u);
  // PSK is not forward secure: this session is not resumable, no ticket.
  EXPECT_EQ(s()->session->not_resumable, 1);
  EXPECT_EQ(s()->ext.ticket_expected, 0);
}

TEST_F(DecisionTest, StageBFailures) {
  // Zero is a definite failure, unlike the -1 that only suspends the stage.
  cert_cb_result = 0;
  SSL_set_cert_cb(s(), cert_cb, nullptr);
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_B), WORK_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), SSL_R_CERT_CB_ERROR);
  reset_error();
  // Without the callback the stage gets as far as choosing a suite.
  SSL_set_cert_cb(s(), nullptr, nullptr);
  // Only a suite this server cannot serve.
  sk_SSL_CIPHER_free(s()->peer_ciphers);
  s()->peer_ciphers = sk_SSL_CIPHER_new_null();
  sk_SSL_CIPHER_push(s()->peer_ciphers, suite(0xC0, 0x2F));
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_B), WORK_ERROR);
  EXPECT_EQ(sent_alert(), SSL_AD_HANDSHAKE_FAILURE);
  EXPECT_EQ(last_reason(), SSL_R_NO_SHARED_CIPHER);
}

TEST_F(DecisionTest, ResumptionKeepsTheSessionSuite) {
  s()->hit = 1;
  // The client's list holds only 0x00A8, so 0x00AE can come from nowhere but the session.
  s()->session->cipher = suite(0x00, 0xAE);
  cert_cb_calls = 0;
  SSL_set_cert_cb(s(), cert_cb, nullptr);
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_B), WORK_FINISHED_STOP);
  EXPECT_EQ(s3()->tmp.new_cipher, s()->session->cipher);
  // The callback is installed but must not run on a resumption.
  EXPECT_EQ(cert_cb_calls, 0);
}

int status_result = 0;
bool store_response = false;
int status_cb(SSL* s, void*) {
  if (store_response) {
    // Comes from the library's allocator because it is released with CRYPTO_free. Only its
    // presence and its length of 3 matter.
    s->ext.ocsp.resp = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
    s->ext.ocsp.resp_len = 3;
  }
  return status_result;
}

TEST_F(DecisionTest, StatusRequest) {
  CERT_PKEY* chosen = &s()->cert->pkeys[0];
  s()->ctx->status_cb = status_cb;
  s()->ext.status_type = 1;
  // The certificate chosen for the handshake; the loop checks that it becomes the current key,
  // also when the callback fails.
  s3()->tmp.cert = chosen;
  // Result 0 promises a response only if one was stored. Result 3 declines, so the stored response
  // is not announced, yet the handshake goes on. Result 2 fails the call.
  struct row {
    int result;
    bool store;
    int expect;
    int expected;
  } rows[] = {
      {0, true, 1, 1},
      // Success without a response: no CertificateStatus.
      {0, false, 1, 0},
      {3, true, 1, 0},
      {2, false, 0, 0},
  };
  for (const row& r : rows) {
    reset_error();
    // Drops the previous row's response; otherwise the second row would find one although its
    // callback stores none.
    CRYPTO_free(s()->ext.ocsp.resp, __FILE__, __LINE__);
    s()->ext.ocsp.resp = nullptr;
    status_result = r.result;
    store_response = r.store;
    // Neither 0 nor 1, so each row proves that the function wrote the flag.
    s()->ext.status_expected = 7;
    EXPECT_EQ(tls_handle_status_request(s()), r.expect) << r.result;
    EXPECT_EQ(s()->ext.status_expected, r.expected) << r.result;
    EXPECT_EQ(s()->cert->key, chosen);
  }
  // These look at the last row, the only one that fails.
  EXPECT_EQ(sent_alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), SSL_R_CLIENTHELLO_TLSEXT);
  // Not asked for: the callback is not called.
  reset_error();
  s()->ext.status_type = -1;
  // This result would fail the call if the callback ran, so the 1 below shows that it did not.
  status_result = 2;
  EXPECT_EQ(tls_handle_status_request(s()), 1);
}

int alpn_result = 0;
// Takes the client's first protocol: with {2, 'h', '2', ...} the length is in[0] = 2 and the name
// starts at in + 1. The output points into the input list and is not a copy.
int alpn_select(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                unsigned int inlen, void*) {
  if (inlen < 3) return 2;
  *out = in + 1;
  *outlen = in[0];
  return alpn_result;
}

TEST_F(DecisionTest, AlpnSelection) {
  // Each name follows a byte with its length: 2 for "h2", 8 for "http/1.1".
  static const unsigned char proposed[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  // A copy from the library's allocator, since the connection owns this buffer and a static array
  // could not be freed.
  s3()->alpn_proposed =
      static_cast<unsigned char*>(CRYPTO_memdup(proposed, sizeof proposed, __FILE__, __LINE__));
  s3()->alpn_proposed_len = sizeof proposed;
  SSL_CTX_set_alpn_select_cb(s()->ctx, alpn_select, nullptr);
  // Set beforehand, like early_data_ok, to show that selecting a protocol clears it.
  s3()->npn_seen = 1;
  s()->ext.early_data_ok = 1;
  alpn_result = 0;
  ASSERT_EQ(tls_handle_alpn(s()), 1);
  ASSERT_EQ(s3()->alpn_selected_len, 2u);
  EXPECT_EQ(std::memcmp(s3()->alpn_selected, "h2", 2), 0);
  EXPECT_EQ(s3()->npn_seen, 0);
  ASSERT_EQ(s()->session->ext.alpn_selected_len, 2u);
  EXPECT_EQ(std::memcmp(s()->session->ext.alpn_selected, "h2", 2), 0);
  // The session had none: early data cannot be accepted.
  EXPECT_EQ(s()->ext.early_data_ok, 0);
  // A resumption choosing the session's protocol keeps early data.
  s()->hit = 1;
  // Switched on again by hand; the session now holds "h2" from the first call, so the same choice
  // matches it.
  s()->ext.early_data_ok = 1;
  EXPECT_EQ(tls_handle_alpn(s()), 1);
  EXPECT_EQ(s()->ext.early_data_ok, 1);
  // No acknowledgement: as without a callback, the session's protocol is
  // not kept up.
  alpn_result = 3;
  EXPECT_EQ(tls_handle_alpn(s()), 1);
  EXPECT_EQ(s()->ext.early_data_ok, 0);
  // Unlike 3, this result ends the handshake with an alert.
  alpn_result = 2;
  EXPECT_EQ(tls_handle_alpn(s()), 0);
  EXPECT_EQ(sent_alert(), SSL_AD_NO_APPLICATION_PROTOCOL);
  EXPECT_EQ(last_reason(), SSL_R_NO_APPLICATION_PROTOCOL);
}

// Result of srp_user; 0 at first, so the first failure below is not the callback's doing.
int srp_user_result = 0;
int srp_user(SSL*, int* ad, void*) {
  *ad = SSL_AD_UNKNOWN_PSK_IDENTITY;
  return srp_user_result;
}

TEST_F(DecisionTest, SrpUserIsLookedUpForSrpSuites) {
  s3()->tmp.new_cipher = suite(0xC0, 0x1D);
  ASSERT_NE(s3()->tmp.new_cipher, nullptr);
  // Without an SRP user callback nothing is checked.
  EXPECT_EQ(ssl_check_srp_ext_ClientHello(s()), 1);
  s()->srp_ctx.TLS_ext_srp_username_callback = srp_user;
  // The callback is set but the client sent no user name, which is refused before any lookup could
  // help.
  EXPECT_EQ(ssl_check_srp_ext_ClientHello(s()), -1);
  EXPECT_EQ(sent_alert(), SSL_AD_UNKNOWN_PSK_IDENTITY);
  EXPECT_EQ(last_reason(), SSL_R_PSK_IDENTITY_NOT_FOUND);
  reset_error();
  // The five bytes include the terminator.
  s()->srp_ctx.login = static_cast<char*>(CRYPTO_memdup("user", 5, __FILE__, __LINE__));
  // As with the certificate callback, a negative result suspends the stage, here C, until it is
  // entered again.
  srp_user_result = -1;
  EXPECT_EQ(tls_post_process_client_hello(s(), WORK_MORE_C), WORK_MORE_C);
  EXPECT_EQ(s()->rwstate, SSL_X509_LOOKUP);
  // Another nonzero result means an unknown user, and the alert the callback stored is the one
  // sent.
  srp_user_result = 2;
  EXPECT_EQ(ssl_check_srp_ext_ClientHello(s()), -1);
  EXPECT_EQ(sent_alert(), SSL_AD_UNKNOWN_PSK_IDENTITY);
  EXPECT_EQ(last_reason(), SSL_R_PSK_IDENTITY_NOT_FOUND);
}

}  // namespace
}  // namespace srvr_test
