// Blowfish: Schneier's vectors in every mode, the key-length rules and
// the shared 64-bit mode rules.
#include "tolvane/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/key_refusal.h"
#include "support/cipher64_harness.h"

namespace {

using qz_test::bytes;

struct bf_fixture {
  BF_KEY key;
  qz_test::cipher64 c{
      [this](const bytes& k) { BF_set_key(&key, static_cast<int>(k.size()), k.data()); },
      [this](const unsigned char* in, unsigned char* out, int enc) {
        BF_ecb_encrypt(in, out, &key, enc);
      },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int enc) {
        BF_cbc_encrypt(in, out, n, &key, iv, enc);
      },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num,
             int enc) { BF_cfb64_encrypt(in, out, n, &key, iv, num, enc); },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num) {
        BF_ofb64_encrypt(in, out, n, &key, iv, num);
      }};
};

TEST(Blowfish, PublishedVectors) {
  bf_fixture f;
  qz_test::check_file64(f.c, qz_test::mode64::ecb, "cavp/ciphers/Blowfish/bf-ecb.txt");
  qz_test::check_file64(f.c, qz_test::mode64::cbc, "cavp/ciphers/Blowfish/bf-cbc.txt");
  qz_test::check_file64(f.c, qz_test::mode64::cfb64, "cavp/ciphers/Blowfish/bf-cfb.txt");
  qz_test::check_file64(f.c, qz_test::mode64::ofb64, "cavp/ciphers/Blowfish/bf-ofb.txt");
}

TEST(Blowfish, ModeRules) {
  bf_fixture f;
  qz_test::check_mode_rules64(f.c);
}

TEST(Blowfish, KeyLengths) {
  unsigned char long_key[80];
  for (int i = 0; i < 80; ++i) long_key[i] = static_cast<unsigned char>(i * 7 + 1);
  BF_KEY a, b;
  BF_set_key(&a, 80, long_key);
  BF_set_key(&b, 72, long_key);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "bytes past 72 are not used";
  // A one-byte key is that byte in every position of the cycle.
  const unsigned char one = 0x5a, four[4] = {0x5a, 0x5a, 0x5a, 0x5a};
  BF_set_key(&a, 1, &one);
  BF_set_key(&b, 4, four);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// A key with no bytes is refused: nothing is read, the record stays.
TEST(Blowfish, EmptyKeyIsRefused) {
  for (int len : {0, -1})
    qz_test::expect_record_untouched<BF_KEY>(
        [len](BF_KEY* key) { BF_set_key(key, len, nullptr); }, "no key bytes");
}

TEST(Blowfish, Options) { EXPECT_STREQ(BF_options(), "blowfish(ptr)"); }

}  // namespace
