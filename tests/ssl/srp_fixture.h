// What the SRP tests share: a context and a connection, numbers from hex,
// and the exchange of RFC 5054, appendix B (user "alice", password
// "password123", the 1024-bit group).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ssl/tls_srp_local.h"
#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/srp.h"

namespace srp_test {

// Lets bn_ptr release a number through the library instead of delete.
struct bn_free {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_free>;

// The caller owns the result and either wraps it in bn_ptr or stores it in a record that frees it.
// BN_hex2bn allocates the number because b starts out null.
inline BIGNUM* hex(const char* text) {
  BIGNUM* b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, text), 0);
  return b;
}

inline BIGNUM* word(BN_ULONG w) {
  BIGNUM* b = BN_new();
  BN_set_word(b, w);
  return b;
}

inline std::string to_hex(const BIGNUM* b) {
  if (b == nullptr) return "(none)";
  char* text = BN_bn2hex(b);
  std::string out(text);
  // The text comes from the library's allocator and must go back to it, after out has taken its
  // copy.
  CRYPTO_free(text, __FILE__, __LINE__);
  return out;
}

namespace rfc5054 {
inline constexpr const char* user = "alice";
inline constexpr const char* password = "password123";
inline constexpr const char* salt = "BEB25379D1A8581EB5A727673A2441EE";
inline constexpr const char* verifier =
    "7E273DE8696FFC4F4E337D05B4B375BEB0DDE1569E8FA00A9886D8129BADA1F1822223CA1A605B530E"
    "379BA4729FDC59F105B4787E5186F5C671085A1447B52A48CF1970B4FB6F8400BBF4CEBFBB168152E0"
    "8AB5EA53D15C1AFF87B2B9DA6E04E058AD51CC72BFC9033B564E26480D78E955A5E29E7AB245DB2BE3"
    "15E2099AFB";
inline constexpr const char* a = "60975527035CF2AD1989806F0407210BC81EDC04E2762A56AFD529DDDA2D4393";
inline constexpr const char* b = "E487CB59D31AC550471E81F00F6928E01DDA08E974A004F49E61F5D105284D20";
inline constexpr const char* A =
    "61D5E490F6F1B79547B0704C436F523DD0E560F0C64115BB72557EC44352E8903211C04692272D8B2D"
    "1A5358A2CF1B6E0BFCF99F921530EC8E39356179EAE45E42BA92AEACED825171E1E8B9AF6D9C03E132"
    "7F44BE087EF06530E69F66615261EEF54073CA11CF5858F0EDFDFE15EFEAB349EF5D76988A3672FAC4"
    "7B0769447B";
inline constexpr const char* B =
    "BD0C61512C692C0CB6D041FA01BB152D4916A1E77AF46AE105393011BAF38964DC46A0670DD125B95A"
    "981652236F99D9B681CBF87837EC996C6DA04453728610D0C6DDB58B318885D7D82C7F8DEB75CE7BD4"
    "FBAA37089E6F9C6059F388838E7A00030B331EB76840910440B1B27AAEAEEB4012B7D7665238A8E3FB"
    "004B117B58";
// Compared as text with upper-case digits made from the recorded bytes, so letter case and length
// both matter.
inline constexpr const char* premaster =
    "B0DC82BABCF30674AE450C0287745E7990A3381F63B387AAF271A10D233861E359B48220F7C4693C9AE1"
    "2B0A6F67809F0876E2D013800D6C41BB59B6D5979B5C00A172B4A2A5903A0BDCAF8A709585EB2AFAFA8F"
    "3499B200210DCC1F10EB33943CD67FC88A2F39A4BE5BEC4EC0A3212DC346D7E474B29EDE8A469FFECA68"
    "6E5A";
}  // namespace rfc5054

class SrpTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first and its teardown last, so the context and connection live
    // entirely inside it.
    qz_test::OpenerTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx_, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(ssl_, nullptr);
    // Copies the context's record, still empty here. A test that fills the context's record
    // afterwards must free and initialise the connection's record again to see the values there.
    ASSERT_EQ(SSL_SRP_CTX_init(ssl_.get()), 1);
  }
  void TearDown() override {
    // The record is part of the connection, so it is released while the connection still exists.
    // TearDown also runs after a failed assertion in SetUp, when ssl_ may be null.
    if (ssl_ != nullptr) SSL_SRP_CTX_free(ssl_.get());
    ssl_.reset();
    ctx_.reset();
    qz_test::OpenerTest::TearDown();
  }
  // The group belongs to the library. Tests store BN_dup copies of its numbers, since releasing a
  // record frees what it holds.
  const SRP_gN* group_1024() const { return SRP_get_default_gN("1024"); }
  // Whatever a test stores through this reference belongs to the record from then on.
  SRP_CTX& srp() { return ssl_->srp_ctx; }

  // Declared before ssl_, so that implicit destruction also releases the connection first.
  ssl_test::ctx_ptr ctx_;
  ssl_test::ssl_ptr ssl_;
};

}  // namespace srp_test
