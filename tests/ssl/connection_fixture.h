// A context and one of its connections, made in an opener for each test.
#pragma once

#include <gtest/gtest.h>

#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"

namespace ssl_test {

class ConnectionTest : public qz_test::OpenerTest {
 protected:
  explicit ConnectionTest(const SSL_METHOD* (*method)() = TLS_method) : method_(method) {}

  void SetUp() override {
    OpenerTest::SetUp();
    prepare();
    ctx_.reset(SSL_CTX_new(method_()));
    ASSERT_NE(ctx_, nullptr);
    s_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(s_, nullptr);
  }
  void TearDown() override {
    s_.reset();
    ctx_.reset();
    OpenerTest::TearDown();
  }

  // Runs before the first object is made (allocation hooks).
  virtual void prepare() {}

  const SSL_METHOD* (*method_)();
  ctx_ptr ctx_;
  ssl_ptr s_;
};

}  // namespace ssl_test
