// IDEA: the published vector, the NESSIE and mode files, the decryption
// schedule and the 64-bit mode rules.
#include "tolvane/idea.h"

#include <gtest/gtest.h>

#include "support/cipher64_harness.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// ECB and CBC decryption take the decryption schedule, CFB and OFB the
// encryption schedule in both directions.
struct idea_fixture {
  IDEA_KEY_SCHEDULE ek, dk;
  qz_test::cipher64 c{
      [this](const bytes& k) {
        IDEA_set_encrypt_key(k.data(), &ek);
        IDEA_set_decrypt_key(&ek, &dk);
      },
      [this](const unsigned char* in, unsigned char* out, int enc) {
        IDEA_ecb_encrypt(in, out, enc ? &ek : &dk);
      },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int enc) {
        IDEA_cbc_encrypt(in, out, n, enc ? &ek : &dk, iv, enc);
      },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num,
             int enc) { IDEA_cfb64_encrypt(in, out, n, &ek, iv, num, enc); },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num) {
        IDEA_ofb64_encrypt(in, out, n, &ek, iv, num);
      }};
};

TEST(Idea, PublishedVector) {
  idea_fixture f;
  f.c.set_key(unhex("00010002000300040005000600070008"));
  const bytes pt = unhex("0000000100020003");
  bytes ct(8), back(8);
  IDEA_ecb_encrypt(pt.data(), ct.data(), &f.ek);
  EXPECT_EQ(qz_test::hex(ct), "11fbed2b01986de5");
  IDEA_ecb_encrypt(ct.data(), back.data(), &f.dk);
  EXPECT_EQ(back, pt);
}

TEST(Idea, PublishedFiles) {
  idea_fixture f;
  qz_test::check_file64(f.c, qz_test::mode64::ecb, "cavp/ciphers/IDEA/idea-ecb.txt");
  qz_test::check_file64(f.c, qz_test::mode64::cbc, "cavp/ciphers/IDEA/idea-cbc.txt");
  qz_test::check_file64(f.c, qz_test::mode64::cfb64, "cavp/ciphers/IDEA/idea-cfb.txt");
  qz_test::check_file64(f.c, qz_test::mode64::ofb64, "cavp/ciphers/IDEA/idea-ofb.txt");
}

TEST(Idea, ModeRules) {
  idea_fixture f;
  qz_test::check_mode_rules64(f.c);
}

// A zero subkey stands for 65536, its own inverse, so it stays 0 in the
// decryption schedule; the all-zero key has only such subkeys.
TEST(Idea, ZeroSubkeys) {
  idea_fixture f;
  f.c.set_key(bytes(16, 0));
  for (int r = 0; r < 9; ++r) {
    EXPECT_EQ(f.dk.data[r][0], 0u);
    EXPECT_EQ(f.dk.data[r][3], 0u);
  }
  const bytes pt = unhex("0123456789abcdef");
  bytes ct(8), back(8);
  IDEA_ecb_encrypt(pt.data(), ct.data(), &f.ek);
  IDEA_ecb_encrypt(ct.data(), back.data(), &f.dk);
  EXPECT_EQ(back, pt);
}

TEST(Idea, Options) { EXPECT_STREQ(IDEA_options(), "idea(int)"); }

}  // namespace
