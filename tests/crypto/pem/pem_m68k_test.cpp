// A pass-phrase callback of a 68k application: it runs under the emulator
// with its arguments as 32-bit words, and its answer is bounded as any
// callback's is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "pem_test_util.h"
#include "support/m68k_function.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"

namespace {

using namespace pem_test;

using qz_test::word;

// The 68k callback writes its pass phrase into the buffer and answers its
// length, or the length set in answer_.
class PemM68kTest : public qz_test::M68kFunctionTest<qz_test::OpenerTest> {
 protected:
  void SetUp() override {
    M68kFunctionTest::SetUp();
    arguments_ = 4;
  }
  void TearDown() override {
    if (function_ != nullptr) ERR_clear_error();
    M68kFunctionTest::TearDown();
  }
  std::uint32_t on_call(const M68kCall* call) override {
    M68kFunctionTest::on_call(call);
    char* buf = reinterpret_cast<char*>(static_cast<std::uintptr_t>(calls_.back()[0]));
    std::memcpy(buf, pass_, std::strlen(pass_));
    return answer_ != 0 ? answer_ : static_cast<std::uint32_t>(std::strlen(pass_));
  }
  pem_password_cb* callback() const { return m68k<pem_password_cb*>(); }
  const char* pass_ = "68k pass";
};

TEST_F(PemM68kTest, PassPhraseCallbackReadsAnEncryptedKey) {
  bio_ptr in = reader(qz_test::read_file("pki/rfc/rfc9500/testECCP256.pem"));
  pkey_ptr key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(key, nullptr);
  bio_ptr out = writer();
  auto* pass = reinterpret_cast<unsigned char*>(const_cast<char*>(pass_));
  ASSERT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), EVP_aes_128_cbc(), pass,
                                                 static_cast<int>(std::strlen(pass_)), nullptr, nullptr),
            1);
  const std::string encrypted = written(out.get());

  int user = 0;
  bio_ptr back_in = reader(encrypted);
  pkey_ptr back(PEM_read_bio_PrivateKey(back_in.get(), nullptr, callback(), &user));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(back.get(), key.get()), 1);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0][1], static_cast<std::uint32_t>(PEM_BUFSIZE));
  EXPECT_EQ(calls_[0][2], 0u) << "reading";
  EXPECT_EQ(calls_[0][3], word(&user));

  // A length beyond the buffer is refused, not read past.
  answer_ = PEM_BUFSIZE + 1;
  bio_ptr again = reader(encrypted);
  ERR_clear_error();
  EXPECT_EQ(PEM_read_bio_PrivateKey(again.get(), nullptr, callback(), &user), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PEM_R_BAD_PASSWORD_READ);
}

}  // namespace
