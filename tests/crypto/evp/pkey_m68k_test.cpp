// Records built by a 68k application: their slots run under the emulator,
// with their arguments as 32-bit words.
#include <cstdint>
#include <vector>

#include "pkey_test_method.h"
#include "platform/standin.h"

namespace {

using pkey_test::Material;
using pkey_test::test_type;

struct Seen {
  unsigned arguments = 0;
  std::vector<std::uint32_t> words;
  std::uint32_t answer = 0;
};

uint32 record(const M68kCall* call, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->words.clear();
  for (unsigned i = 0; i < seen->arguments; ++i) seen->words.push_back(call->stack_word(i));
  return seen->answer;
}

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class M68kRecordTest : public pkey_test::PkeyTest {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) GTEST_SKIP() << "no 68k code on a 64-bit host";
    PkeyTest::SetUp();
    function_ = standin_m68k_function(record, &seen_);
  }
  void TearDown() override {
    if (function_ == nullptr) return;
    standin_m68k_function_free(function_);
    PkeyTest::TearDown();
  }
  template <class F>
  F m68k() {
    return reinterpret_cast<F>(function_);
  }
  Seen seen_;
  APTR function_ = nullptr;
};

TEST_F(M68kRecordTest, KeyMethodSlots) {
  EVP_PKEY_METHOD* pmeth = add_method();
  using ctrl_fn = int (*)(EVP_PKEY_CTX*, int, int, void*);
  EVP_PKEY_meth_set_ctrl(pmeth, m68k<ctrl_fn>(), nullptr);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
  int arg = 0;
  seen_.arguments = 4;
  seen_.answer = 0xFFFFFFFE;  // -2 from the 68k side
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 0x1001, -3, &arg), -2);
  ERR_clear_error();
  ASSERT_EQ(seen_.words.size(), 4u);
  EXPECT_EQ(seen_.words[0], word(ctx));
  EXPECT_EQ(seen_.words[1], 0x1001u);
  EXPECT_EQ(seen_.words[2], 0xFFFFFFFDu);
  EXPECT_EQ(seen_.words[3], word(&arg));

  using sign_fn = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
  EVP_PKEY_meth_set_sign(pmeth, nullptr, m68k<sign_fn>());
  unsigned char sig[8];
  size_t siglen = sizeof sig;
  static const unsigned char tbs[3] = {1, 2, 3};
  seen_.arguments = 5;
  seen_.answer = 1;
  EXPECT_EQ(EVP_PKEY_sign(ctx, sig, &siglen, tbs, sizeof tbs), 1);
  ASSERT_EQ(seen_.words.size(), 5u);
  EXPECT_EQ(seen_.words[1], word(sig));
  EXPECT_EQ(seen_.words[2], word(&siglen));
  EXPECT_EQ(seen_.words[4], 3u);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(M68kRecordTest, KeyEncodingSlots) {
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  auto* ameth = const_cast<EVP_PKEY_ASN1_METHOD*>(EVP_PKEY_get0_asn1(pkey));
  using size_fn = int (*)(const EVP_PKEY*);
  EVP_PKEY_asn1_set_security_bits(ameth, m68k<size_fn>());
  seen_.arguments = 1;
  seen_.answer = 112;
  EXPECT_EQ(EVP_PKEY_security_bits(pkey), 112);
  ASSERT_EQ(seen_.words.size(), 1u);
  EXPECT_EQ(seen_.words[0], word(pkey));
  EVP_PKEY_free(pkey);
}

}  // namespace
