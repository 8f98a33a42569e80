// A context and connection of a chosen method, with a TLS state record for
// the tests of groups and versions, and setters of what a peer's hello would
// have filled in.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "ssl/s3_local.h"
#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"

namespace ssl_test {

class TlsConnTest : public qz_test::OpenerTest {
 protected:
  void TearDown() override {
    release();
    qz_test::OpenerTest::TearDown();
  }

  // A new context and connection of method; server 1 makes it a server.
  void make(const SSL_METHOD* method, int server) {
    release();
    ctx_.reset(SSL_CTX_new(method));
    ASSERT_NE(ctx_, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(ssl_, nullptr);
    ssl_->server = server;
    // Until the protocol state makes its own, the test lends one.
    if (ssl_->s3 == nullptr) {
      ssl_->s3 = static_cast<SSL3_STATE*>(CRYPTO_zalloc(sizeof(SSL3_STATE), __FILE__, __LINE__));
      ASSERT_NE(ssl_->s3, nullptr);
      lent_s3_ = true;
    }
  }

  template <typename T>
  static T* copy_of(std::initializer_list<T> items) {
    auto* out = static_cast<T*>(CRYPTO_malloc(items.size() * sizeof(T), __FILE__, __LINE__));
    std::size_t i = 0;
    for (T item : items) out[i++] = item;
    return out;
  }

  // The lists a peer's supported_groups and ec_point_formats would give.
  void set_peer_groups(std::initializer_list<std::uint16_t> groups) {
    CRYPTO_free(ssl_->ext.peer_supportedgroups, __FILE__, __LINE__);
    ssl_->ext.peer_supportedgroups = groups.size() == 0 ? nullptr : copy_of(groups);
    ssl_->ext.peer_supportedgroups_len = groups.size();
  }
  void set_peer_formats(std::initializer_list<unsigned char> formats) {
    CRYPTO_free(ssl_->ext.peer_ecpointformats, __FILE__, __LINE__);
    ssl_->ext.peer_ecpointformats = copy_of(formats);
    ssl_->ext.peer_ecpointformats_len = formats.size();
  }
  void set_own_groups(std::initializer_list<std::uint16_t> groups) {
    CRYPTO_free(ssl_->ext.supportedgroups, __FILE__, __LINE__);
    ssl_->ext.supportedgroups = copy_of(groups);
    ssl_->ext.supportedgroups_len = groups.size();
  }

  ctx_ptr ctx_;
  ssl_ptr ssl_;

 private:
  void release() {
    if (lent_s3_) {
      CRYPTO_free(ssl_->s3, __FILE__, __LINE__);
      ssl_->s3 = nullptr;
      lent_s3_ = false;
    }
    ssl_.reset();
    ctx_.reset();
  }
  bool lent_s3_ = false;
};

}  // namespace ssl_test
