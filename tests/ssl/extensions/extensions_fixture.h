// Connections prepared as the handshake would leave them, for the tests of
// the extension framework and the certificate messages: a fresh connection
// per case, its fatal alert, and the error the failure raised.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ssl/s3_local.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/err.h"

namespace ext_test {

using bytes = std::vector<unsigned char>;

class ExtensionsTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx_, nullptr);
    fresh(0);
  }
  void TearDown() override {
    s_.reset();
    ctx_.reset();
    ERR_clear_error();
    OpenerTest::TearDown();
  }

  // A new connection of the role, with an empty error queue.
  SSL* fresh(int server) {
    s_.reset(SSL_new(ctx_.get()));
    EXPECT_NE(s_, nullptr);
    s_->server = server;
    ERR_clear_error();
    return s_.get();
  }
  // Switches the connection to the method of a version.
  void use_version(int version) {
    s_->method = version == 0x304 ? tlsv1_3_method() : tlsv1_2_method();
    s_->version = version;
  }

  // The fatal alert sent, -1 for none.
  int fatal_alert() const { return s_->s3->send_alert[0] == 2 ? s_->s3->send_alert[1] : -1; }
  // Function and reason of the oldest TLS error raised (after those of the
  // families it called); empties the queue.
  std::pair<int, int> raised() const {
    unsigned long e = 0;
    while ((e = ERR_get_error()) != 0) {
      if (ERR_GET_LIB(e) == ERR_LIB_SSL) break;
    }
    ERR_clear_error();
    return {ERR_GET_FUNC(e), ERR_GET_REASON(e)};
  }

  ssl_test::ctx_ptr ctx_;
  ssl_test::ssl_ptr s_;
};

// Big-endian helpers for building messages.
inline void put16(bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
// One extension: type, 2-byte length, body.
inline bytes ext(unsigned type, const bytes& body = {}) {
  bytes b;
  put16(b, type);
  put16(b, static_cast<unsigned>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline bytes cat(std::initializer_list<bytes> parts) {
  bytes b;
  for (const bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

}  // namespace ext_test
