// A context and a server connection for the session tests, with a TLS
// state record of the test's own where the protocol state made none.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_local.h"
#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"

namespace sess_test {

struct session_free {
  void operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }
};
using session_ptr = std::unique_ptr<SSL_SESSION, session_free>;

// A session of the given version and id, made through the public calls.
inline session_ptr make_session(int version, const unsigned char* id, unsigned int len) {
  session_ptr s(SSL_SESSION_new());
  if (s == nullptr) return s;
  SSL_SESSION_set_protocol_version(s.get(), version);
  SSL_SESSION_set1_id(s.get(), id, len);
  return s;
}

inline session_ptr make_session(int version, unsigned char first_byte) {
  unsigned char id[32];
  std::memset(id, 0x5a, sizeof(id));
  id[0] = first_byte;
  return make_session(version, id, sizeof(id));
}

class SessTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx_, nullptr);
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(s_, nullptr);
    std::memset(&s3_, 0, sizeof(s3_));
    own_s3_ = s_->s3 == nullptr;
    if (own_s3_) s_->s3 = &s3_;
    s_->server = 1;
    s_->version = 0x303;
  }
  void TearDown() override {
    if (s_ != nullptr && own_s3_) s_->s3 = nullptr;
    s_.reset();
    ctx_.reset();
    qz_test::OpenerTest::TearDown();
  }
  SSL_CTX* ctx() { return ctx_.get(); }
  SSL* ssl() { return s_.get(); }
  long stat(int cmd) { return SSL_CTX_ctrl(ctx_.get(), cmd, 0, nullptr); }
  long cached() { return stat(SSL_CTRL_SESS_NUMBER); }

  ssl_test::ctx_ptr ctx_;
  ssl_test::ssl_ptr s_;
  SSL3_STATE& s3() { return *s_->s3; }

  SSL3_STATE s3_;
  bool own_s3_ = false;
};

}  // namespace sess_test
