// A client connection in a chosen handshake state, with memory BIOs, and
// the checks of the fatal path its hooks take.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/statem/statem_clnt_local.h"
#include "support/raised_error.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace clnt_test {

using bytes = std::vector<unsigned char>;

// Suites by wire value: certificate-authenticated, anonymous ECDHE, plain
// PSK, SRP, and two TLS 1.3 suites of different hashes.
inline constexpr unsigned char suite_ecdhe_rsa[2] = {0xC0, 0x2F};
inline constexpr unsigned char suite_ecdhe_rsa_sha384[2] = {0xC0, 0x30};
inline constexpr unsigned char suite_aecdh[2] = {0xC0, 0x18};
inline constexpr unsigned char suite_psk[2] = {0x00, 0xA8};
inline constexpr unsigned char suite_srp[2] = {0xC0, 0x1D};
inline constexpr unsigned char suite_tls13_aes128[2] = {0x13, 0x01};
inline constexpr unsigned char suite_tls13_aes256[2] = {0x13, 0x02};
inline constexpr unsigned char suite_tls13_chacha[2] = {0x13, 0x03};

class ClientTest : public ssl_test::ConnectionTest {
 protected:
  ClientTest() : ConnectionTest(TLS_client_method) {}

  void SetUp() override {
    ConnectionTest::SetUp();
    SSL_set_connect_state(s_.get());
    BIO* rbio = BIO_new(BIO_s_mem());
    BIO* wbio = BIO_new(BIO_s_mem());
    ASSERT_TRUE(rbio != nullptr && wbio != nullptr);
    SSL_set_bio(s_.get(), rbio, wbio);
    ERR_clear_error();
  }

  SSL* s() { return s_.get(); }

  // The negotiated method record of a version (the client's).
  void negotiated(const SSL_METHOD* method) {
    s_->method = method;
    s_->version = method->version;
  }
  void chosen_suite(const unsigned char* wire) {
    s_->s3->tmp.new_cipher = ssl3_get_cipher_by_char(wire);
    ASSERT_NE(s_->s3->tmp.new_cipher, nullptr);
  }

  // The handshake failed for good with this alert sent and this reason as
  // the first error.
  void expect_fatal(int alert, int reason) {
    EXPECT_EQ(s_->statem.state, 1);
    EXPECT_EQ(s_->s3->send_alert[1], alert);
    EXPECT_EQ(qz_test::first_raised_error().reason, reason);
  }
  void expect_no_failure() {
    EXPECT_NE(s_->statem.state, 1);
    EXPECT_EQ(ERR_peek_error(), 0UL);
  }
  // Forgets a failure so that a table can go on with the same connection.
  void reset_failure() {
    s_->statem.state = 0;
    s_->statem.in_init = 1;
    s_->s3->send_alert[0] = 0;
    s_->s3->send_alert[1] = 0;
    ERR_clear_error();
  }
};

}  // namespace clnt_test
