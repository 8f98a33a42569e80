// CAST-128: RFC 2144's vectors for 128-, 80- and 40-bit keys, the CBC,
// CFB and OFB files, the round count by key length and the 64-bit mode
// rules.
#include "tolvane/cast.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/cipher64_harness.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

struct cast_fixture {
  CAST_KEY key;
  qz_test::cipher64 c{
      [this](const bytes& k) { CAST_set_key(&key, static_cast<int>(k.size()), k.data()); },
      [this](const unsigned char* in, unsigned char* out, int enc) {
        CAST_ecb_encrypt(in, out, &key, enc);
      },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int enc) {
        CAST_cbc_encrypt(in, out, n, &key, iv, enc);
      },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num,
             int enc) { CAST_cfb64_encrypt(in, out, n, &key, iv, num, enc); },
      [this](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num) {
        CAST_ofb64_encrypt(in, out, n, &key, iv, num);
      }};
};

TEST(Cast, PublishedVectors) {
  cast_fixture f;
  qz_test::check_file64(f.c, qz_test::mode64::ecb, "cavp/ciphers/CAST5/cast5-ecb.txt");
  qz_test::check_file64(f.c, qz_test::mode64::cbc, "cavp/ciphers/CAST5/cast5-cbc.txt");
  qz_test::check_file64(f.c, qz_test::mode64::cfb64, "cavp/ciphers/CAST5/cast5-cfb.txt");
  qz_test::check_file64(f.c, qz_test::mode64::ofb64, "cavp/ciphers/CAST5/cast5-ofb.txt");
}

// RFC 2144 appendix B.2: a and b encrypted with each other a million
// times. Sampled: the full count runs on the host only.
TEST(Cast, MaintenanceTest) {
#if defined(__powerpc__)
  GTEST_SKIP() << "a million key schedules under the emulator";
#endif
  bytes a = unhex("0123456712345678234567893456789A"), b = a;
  CAST_KEY ka, kb;
  for (int i = 0; i < 1000000; ++i) {
    CAST_set_key(&kb, 16, b.data());
    CAST_ecb_encrypt(&a[0], &a[0], &kb, CAST_ENCRYPT);
    CAST_ecb_encrypt(&a[8], &a[8], &kb, CAST_ENCRYPT);
    CAST_set_key(&ka, 16, a.data());
    CAST_ecb_encrypt(&b[0], &b[0], &ka, CAST_ENCRYPT);
    CAST_ecb_encrypt(&b[8], &b[8], &ka, CAST_ENCRYPT);
  }
  EXPECT_EQ(qz_test::hex(a), "eea9d0a249fd3ba6b3436fb89d6dca92");
  EXPECT_EQ(qz_test::hex(b), "b2c95eb00c31ad7180ac05b8e83d696e");
}

TEST(Cast, ModeRules) {
  cast_fixture f;
  qz_test::check_mode_rules64(f.c);
}

TEST(Cast, RoundsByKeyLength) {
  const bytes k = unhex("0123456712345678234567893456789A0102030405");
  struct {
    int len;
    int short_key;
  } cases[] = {{5, 1}, {10, 1}, {11, 0}, {16, 0}, {0, 1}, {-4, 1}};
  for (const auto& c : cases) {
    CAST_KEY key;
    CAST_set_key(&key, c.len, k.data());
    EXPECT_EQ(key.short_key, c.short_key) << c.len;
  }
  // A 20-byte key is its first 16 bytes; no length gives the zero key.
  CAST_KEY a, b;
  CAST_set_key(&a, 20, k.data());
  CAST_set_key(&b, 16, k.data());
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  const unsigned char zero[16] = {};
  CAST_set_key(&a, 0, k.data());
  CAST_set_key(&b, 10, zero);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
