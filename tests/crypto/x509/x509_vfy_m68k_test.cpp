// The verification callback of a 68k application: it runs under the
// emulator with ok and the context as 32-bit words, and its answer decides.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/m68k_function.h"
#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_run.h"
#include "tolvane/x509_vfy.h"

namespace {

using namespace x509_vfy_test;
using qz_test::word;

constexpr int expired = 10;

X509_STORE_CTX_verify_cb callback_68k = nullptr;
void use_68k_callback(X509_STORE_CTX* ctx) { X509_STORE_CTX_set_verify_cb(ctx, callback_68k); }

class M68kVerifyCallbackTest : public qz_test::M68kFunctionTest<qz_test::OpenerTest> {
 protected:
  void SetUp() override {
    M68kFunctionTest::SetUp();
    if (IsSkipped()) return;
    arguments_ = 2;
    callback_68k = m68k<X509_STORE_CTX_verify_cb>();
  }

  // Accepts an expired certificate, refuses every other error.
  std::uint32_t on_call(const M68kCall* call) override {
    M68kFunctionTest::on_call(call);
    const std::uint32_t ok = call->stack_word(0);
    auto* ctx = reinterpret_cast<X509_STORE_CTX*>(static_cast<std::uintptr_t>(call->stack_word(1)));
    if (ok != 0) return ok;
    errors_.push_back(X509_STORE_CTX_get_error(ctx));
    return X509_STORE_CTX_get_error(ctx) == expired ? 1 : 0;
  }

  std::vector<int> errors_;
};

TEST_F(M68kVerifyCallbackTest, AcceptsOneErrorAndRefusesAnother) {
  REQUIRE_PKI();
  outcome o = verify("expired", {"p256-inter"}, {"p256-root"}, use_68k_callback);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.error, expired);
  EXPECT_EQ(errors_, std::vector<int>{expired});
  // Told of every certificate passed, and of the one error.
  ASSERT_EQ(calls_.size(), 4u);
  std::vector<std::uint32_t> oks;
  for (const auto& words : calls_) {
    oks.push_back(words[0]);
    EXPECT_EQ(words[1], calls_.front()[1]) << "one context throughout";
  }
  EXPECT_EQ(oks, (std::vector<std::uint32_t>{1, 1, 0, 1}));
  EXPECT_NE(calls_.front()[1], 0u);

  calls_.clear();
  errors_.clear();
  o = verify("p256-leaf", {}, {"p256-root"}, use_68k_callback);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.error, 20);
  EXPECT_EQ(errors_, std::vector<int>{20});
}

}  // namespace
