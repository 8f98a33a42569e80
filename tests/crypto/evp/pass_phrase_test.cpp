// Pass phrases: the default prompt, reading through the platform requester
// (scripted), the verify round with its wiped buffers and the length limit;
// EVP_BytesToKey against digests of coreutils' md5sum and sha256sum.
#include <gtest/gtest.h>

#include <string>

#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Reads pass phrases from a scripted requester, then checks the keys and IVs that EVP_BytesToKey
// derives from a phrase. Answers are queued before the read that uses them, one for each time the
// user would be asked, and taking the shown requesters also empties their record, so index 0 is
// the first one since the last take. The default prompt is global state that outlives a call, so
// the tests that set it put it back to null.
class PassPhraseTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    standin_take_requesters();
  }
  void TearDown() override {
    ERR_clear_error();
    standin_take_requesters();
    OpenerTest::TearDown();
  }
  // Scripts one requester: the text typed, then the button pressed. Button 0 cancels; a verified
  // read needs two calls.
  static void type(const std::string& text, int button = 1) {
    standin_queue_requester_text(text.c_str());
    standin_queue_requester_answer(button);
  }
};

TEST_F(PassPhraseTest, DefaultPromptIsCutTo79Characters) {
  EXPECT_EQ(EVP_get_pw_prompt(), nullptr);
  const std::string long_prompt(100, 'p');
  EVP_set_pw_prompt(long_prompt.c_str());
  ASSERT_NE(EVP_get_pw_prompt(), nullptr);
  EXPECT_EQ(std::string(EVP_get_pw_prompt()), long_prompt.substr(0, 79));
  EVP_set_pw_prompt(nullptr);
  EXPECT_EQ(EVP_get_pw_prompt(), nullptr);
}

TEST_F(PassPhraseTest, ReadsOnceOrWithVerification) {
  char buf[32];
  EVP_set_pw_prompt("Default prompt");
  type("open sesame");
  // The length passed is one less than the buffer, which leaves a byte for the terminator.
  EXPECT_EQ(EVP_read_pw_string(buf, sizeof(buf) - 1, nullptr, 0), 0);
  EXPECT_STREQ(buf, "open sesame");
  auto shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].body.find("Default prompt"), std::string::npos) << shown[0].body;

  type("open sesame");
  type("open sesame");
  EXPECT_EQ(EVP_read_pw_string(buf, sizeof(buf) - 1, "Own prompt", 1), 0);
  EXPECT_STREQ(buf, "open sesame");
  shown = standin_take_requesters();
  // Verification asks a second time, so at least two requesters appear.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_NE(shown[0].body.find("Own prompt"), std::string::npos);

  type("open sesame");
  type("open sesamf");
  EXPECT_EQ(EVP_read_pw_string(buf, sizeof(buf) - 1, "Own prompt", 1), -1);
  // All 32 bytes are compared although the length passed was 31, so the wipe must reach the last
  // byte too.
  EXPECT_EQ(std::string(buf, sizeof(buf)), std::string(sizeof(buf), '\0')) << "the first entry is wiped";

  type("short");
  // "short" has 5 characters against a minimum of 8.
  EXPECT_EQ(EVP_read_pw_string_min(buf, 8, sizeof(buf) - 1, "Own prompt", 0), -1) << "below the minimum";
  type("x", 0);
  EXPECT_LT(EVP_read_pw_string(buf, sizeof(buf) - 1, "Own prompt", 0), 0) << "cancelled";
  // With the default gone and none passed, the read fails before asking, so no answer is queued
  // for it.
  EVP_set_pw_prompt(nullptr);
  EXPECT_EQ(EVP_read_pw_string(buf, sizeof(buf) - 1, nullptr, 0), -1) << "no prompt at all";
}

TEST_F(PassPhraseTest, AtMost8191CharactersAreOffered) {
  // The filling of 'z' would show up in the comparison if the terminator were not written.
  std::string buf(10001, 'z');
  type(std::string(8191, 'a'));
  EXPECT_EQ(EVP_read_pw_string(buf.data(), 10000, "Prompt", 0), 0);
  EXPECT_EQ(std::string(buf.c_str()), std::string(8191, 'a'));
  type(std::string(9000, 'b'));
  // The caller allows 10000, yet 9000 typed characters come back as 8191 and the read still
  // succeeds.
  EXPECT_EQ(EVP_read_pw_string(buf.data(), 10000, "Prompt", 0), 0);
  EXPECT_EQ(std::string(buf.c_str()), std::string(8191, 'b')) << "the requester's field holds 8191";
}

// One derivation with its expected key and IV in hex; iv is empty for a cipher that takes none.
struct Derivation {
  const EVP_MD* md;
  const EVP_CIPHER* cipher;
  bool salted;
  int count;
  const char* key;
  const char* iv;
};

TEST_F(PassPhraseTest, BytesToKeyMatchesDigestsOfCoreutils) {
  const unsigned char salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::string pass = "pass phrase";
  // Digest blocks are chained, each hashing the previous block, the phrase and the salt, and fill
  // the key first and then the IV. MD5 gives 16 bytes a block, so AES-128 takes block 1 as key and
  // block 2 as IV, while AES-256 takes blocks 1 and 2 as key and block 3 as IV. One SHA-256 block
  // covers both for AES-128. A count of 0 gives the same result as 1.
  const Derivation cases[] = {
      {EVP_md5(), EVP_aes_128_cbc(), false, 1, "dd9f276df0d63fe6dbb536a4fb88cbb1", "2fc6b9362bfc58da7f74651a9496bbdd"},
      {EVP_md5(), EVP_aes_128_cbc(), false, 0, "dd9f276df0d63fe6dbb536a4fb88cbb1", "2fc6b9362bfc58da7f74651a9496bbdd"},
      {EVP_md5(), EVP_aes_128_cbc(), true, 1, "f92cde465c30567f6516887e40ac65f5", "3235aef6f7144a24ce464427d37c51ad"},
      {EVP_md5(), EVP_aes_256_cbc(), false, 1, "dd9f276df0d63fe6dbb536a4fb88cbb12fc6b9362bfc58da7f74651a9496bbdd",
       "2dee7629aa2ebfb5ffe31792bec85189"},
      {EVP_sha256(), EVP_aes_128_cbc(), true, 1, "d021e08c05f8bbe4b5c227060b2599a5", "904812552c138f2f53cd1b0e85d4c40b"},
      {EVP_md5(), EVP_aes_128_ecb(), false, 1, "dd9f276df0d63fe6dbb536a4fb88cbb1", ""},
  };
  for (const Derivation& c : cases) {
    unsigned char key[EVP_MAX_KEY_LENGTH] = {};
    unsigned char iv[EVP_MAX_IV_LENGTH] = {};
    const int nkey = EVP_CIPHER_key_length(c.cipher);
    EXPECT_EQ(EVP_BytesToKey(c.cipher, c.md, c.salted ? salt : nullptr,
                             reinterpret_cast<const unsigned char*>(pass.data()), static_cast<int>(pass.size()),
                             c.count, key, iv),
              nkey);
    EXPECT_EQ(qz_test::hex(key, static_cast<std::size_t>(nkey)), c.key);
    EXPECT_EQ(qz_test::hex(iv, static_cast<std::size_t>(EVP_CIPHER_iv_length(c.cipher))), c.iv);
  }
  unsigned char key[16];
  // No IV buffer is passed, and the key is still written.
  EVP_BytesToKey(EVP_aes_128_cbc(), EVP_md5(), nullptr, reinterpret_cast<const unsigned char*>(pass.data()),
                 static_cast<int>(pass.size()), 3, key, nullptr);
  EXPECT_EQ(qz_test::hex(key, 16), "394b31071f0c4a91c0b2764f596219ee") << "MD5 applied three times";
}

TEST_F(PassPhraseTest, BytesToKeyWithoutDataOrOutputsAndWithTheNullDigest) {
  unsigned char key[16] = {0xAA};
  // Without data the key length is still returned, so the return value alone does not show that a
  // key was written.
  EXPECT_EQ(EVP_BytesToKey(EVP_aes_128_cbc(), EVP_md5(), nullptr, nullptr, 0, 1, key, nullptr), 16);
  EXPECT_EQ(key[0], 0xAA) << "nothing derived";
  const unsigned char pass[] = "x";
  // With both outputs null the call just reports the key length.
  EXPECT_EQ(EVP_BytesToKey(EVP_aes_128_cbc(), EVP_sha256(), nullptr, pass, 1, 1, nullptr, nullptr), 16);
  EXPECT_EQ(EVP_BytesToKey(EVP_aes_128_cbc(), EVP_md_null(), nullptr, pass, 1, 1, key, nullptr), 0)
      << "a digest of no bytes cannot fill the key";
}

}  // namespace
