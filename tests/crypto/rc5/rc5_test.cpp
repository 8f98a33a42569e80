// RC5-32: the published RC5-32/12/16 vectors, round counts, key lengths
// and the 64-bit mode rules.
#include "tolvane/rc5.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/key_refusal.h"
#include "support/cipher64_harness.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// Encrypts one 8-byte block under a newly set key, decrypts the result and expects the plaintext
// back, so a test that compares the returned hex also proves the inverse. The known-answer chain,
// the round counts and the accepted key lengths all go through this helper. The refusal test calls
// the key setup directly and expects an unchanged record. The mode test hands the common 64-bit
// checks a set of lambdas which share one key record, so the key lambda has to run before the
// others.
std::string encrypt(const bytes& key, int rounds, const bytes& pt) {
  RC5_32_KEY ks;
  RC5_32_set_key(&ks, static_cast<int>(key.size()), key.data(), rounds);
  bytes ct(8), back(8);
  RC5_32_ecb_encrypt(pt.data(), ct.data(), &ks, RC5_ENCRYPT);
  RC5_32_ecb_encrypt(ct.data(), back.data(), &ks, RC5_DECRYPT);
  EXPECT_EQ(back, pt);
  return hex(ct);
}

// Each ciphertext is the next plaintext.
TEST(Rc5, PublishedVectors) {
  struct {
    const char* key;
    const char* ct;
  } chain[] = {
      {"00000000000000000000000000000000", "21a5dbee154b8f6d"},
      {"915f4619be41b2516355a50110a9ce91", "f7c013ac5b2b8952"},
      {"783348e75aeb0f2fd7b169bb8dc16787", "2f42b3b70369fc92"},
      {"dc49db1375a5584f6485b413b5f12baf", "65c178b284d197cc"},
      {"5269f149d41ba0152497574d7f153125", "eb44e415da319824"},
  };
  bytes pt(8, 0);
  for (const auto& c : chain) {
    EXPECT_EQ(encrypt(unhex(c.key), 12, pt), c.ct) << c.key;
    pt = unhex(c.ct);
  }
}

TEST(Rc5, RoundCounts) {
  const bytes key = unhex("915f4619be41b2516355a50110a9ce91"), pt(8, 0);
  for (int rounds : {8, 12, 16}) {
    RC5_32_KEY ks;
    RC5_32_set_key(&ks, 16, key.data(), rounds);
    EXPECT_EQ(ks.rounds, rounds);
  }
  // A count of 10 must give the same ciphertext as 16: it falls back to 16 rounds and is not
  // reported as an error.
  EXPECT_EQ(encrypt(key, 10, pt), encrypt(key, 16, pt));
  EXPECT_NE(encrypt(key, 8, pt), encrypt(key, 12, pt));
}

TEST(Rc5, KeyLengths) {
  const bytes pt = unhex("0011223344556677");
  // With no key bytes the schedule still mixes one 32-bit word of zero, which is just what four
  // zero bytes supply.
  EXPECT_EQ(encrypt(bytes(), 12, pt), encrypt(bytes(4, 0), 12, pt));
  bytes key(255);
  for (int i = 0; i < 255; ++i) key[i] = static_cast<unsigned char>(i);
  // The lengths 7, 8 and 9 lie around a word boundary, and 255 is the longest key accepted, since
  // 256 is refused below.
  for (std::size_t len : {1u, 7u, 8u, 9u, 255u})
    EXPECT_NE(encrypt(bytes(key.begin(), key.begin() + len), 12, pt), hex(pt)) << len;
}

// A key longer than the cipher defines is refused: the record stays.
TEST(Rc5, LongKeyIsRefused) {
  unsigned char long_key[300] = {};
  for (int len : {256, 300, -1})
    qz_test::expect_record_untouched<RC5_32_KEY>(
        [&](RC5_32_KEY* key) { RC5_32_set_key(key, len, long_key, 12); }, "key length");
}

TEST(Rc5, ModeRules) {
  RC5_32_KEY key;
  qz_test::cipher64 c{
      [&](const bytes& k) { RC5_32_set_key(&key, static_cast<int>(k.size()), k.data(), 12); },
      [&](const unsigned char* in, unsigned char* out, int enc) {
        RC5_32_ecb_encrypt(in, out, &key, enc);
      },
      [&](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int enc) {
        RC5_32_cbc_encrypt(in, out, n, &key, iv, enc);
      },
      [&](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num,
          int enc) { RC5_32_cfb64_encrypt(in, out, n, &key, iv, num, enc); },
      [&](const unsigned char* in, unsigned char* out, long n, unsigned char* iv, int* num) {
        RC5_32_ofb64_encrypt(in, out, n, &key, iv, num);
      }};
  qz_test::check_mode_rules64(c);
}

}  // namespace
