// TLS state tests work on a connection of a TLS context in an opener whose
// digests and ciphers are loaded; the connection's method record can be
// replaced by a copy whose record slots the test fills.
#pragma once

#include <gtest/gtest.h>

#include "ssl/s3_local.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"

namespace ssl_test {

class StateTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    ASSERT_NE(s_->s3, nullptr);
    ERR_clear_error();
  }
  void TearDown() override {
    ssl3_free_state(s_.get());
    ConnectionTest::TearDown();
  }

  // Gives the connection a method record of version `version` whose
  // encryption record is the one of `enc_from`, to be changed by the test.
  void use_method(int version, const SSL_METHOD* enc_from = nullptr) {
    method_ = *s_->method;
    method_.version = version;
    enc_ = *(enc_from != nullptr ? enc_from : s_->method)->ssl3_enc;
    method_.ssl3_enc = &enc_;
    s_->method = &method_;
    s_->version = version;
  }

  SSL* s() { return s_.get(); }
  SSL3_STATE* s3() { return s_->s3; }

  SSL_METHOD method_{};
  SSL3_ENC_METHOD enc_{};
};

}  // namespace ssl_test
