// A pass-phrase callback of a 68k application: it runs under the emulator
// with its arguments as 32-bit words, and its answer is bounded as any
// callback's is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pem_test_util.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"

namespace {

using namespace pem_test;

struct Seen {
  std::vector<std::vector<std::uint32_t>> calls;
  const char* pass = "68k pass";
  std::uint32_t answer = 0;  // the length handed back; 0: the pass phrase's
};

uint32 pass_phrase(const M68kCall* call, void* user) {
  auto* seen = static_cast<Seen*>(user);
  std::vector<std::uint32_t> words;
  for (unsigned i = 0; i < 4; ++i) words.push_back(call->stack_word(i));
  seen->calls.push_back(words);
  char* buf = reinterpret_cast<char*>(static_cast<std::uintptr_t>(words[0]));
  std::memcpy(buf, seen->pass, std::strlen(seen->pass));
  return seen->answer != 0 ? seen->answer : static_cast<uint32>(std::strlen(seen->pass));
}

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class PemM68kTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) GTEST_SKIP() << "no 68k code on a 64-bit host";
    OpenerTest::SetUp();
    function_ = standin_m68k_function(pass_phrase, &seen_);
  }
  void TearDown() override {
    if (function_ == nullptr) return;
    standin_m68k_function_free(function_);
    ERR_clear_error();
    OpenerTest::TearDown();
  }
  pem_password_cb* callback() { return reinterpret_cast<pem_password_cb*>(function_); }
  Seen seen_;
  APTR function_ = nullptr;
};

TEST_F(PemM68kTest, PassPhraseCallbackReadsAnEncryptedKey) {
  bio_ptr in = reader(qz_test::read_file("pki/rfc/rfc9500/testECCP256.pem"));
  pkey_ptr key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(key, nullptr);
  bio_ptr out = writer();
  auto* pass = reinterpret_cast<unsigned char*>(const_cast<char*>(seen_.pass));
  ASSERT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), EVP_aes_128_cbc(), pass,
                                                 static_cast<int>(std::strlen(seen_.pass)), nullptr, nullptr),
            1);
  const std::string encrypted = written(out.get());

  int user = 0;
  bio_ptr back_in = reader(encrypted);
  pkey_ptr back(PEM_read_bio_PrivateKey(back_in.get(), nullptr, callback(), &user));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(back.get(), key.get()), 1);
  ASSERT_EQ(seen_.calls.size(), 1u);
  EXPECT_EQ(seen_.calls[0][1], static_cast<std::uint32_t>(PEM_BUFSIZE));
  EXPECT_EQ(seen_.calls[0][2], 0u) << "reading";
  EXPECT_EQ(seen_.calls[0][3], word(&user));

  // A length beyond the buffer is refused, not read past.
  seen_.answer = PEM_BUFSIZE + 1;
  bio_ptr again = reader(encrypted);
  ERR_clear_error();
  EXPECT_EQ(PEM_read_bio_PrivateKey(again.get(), nullptr, callback(), &user), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PEM_R_BAD_PASSWORD_READ);
}

}  // namespace
