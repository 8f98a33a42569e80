// SM4: the standard's examples (the million-fold one on the host only),
// the draft's mode files and Wycheproof's GCM file through the generic
// routines.
#include "crypto/sm4/sm4.h"

#include <gtest/gtest.h>

#include "support/cipher128_harness.h"

namespace {

using qz_test::bytes;

// Adapts SM4 to the block-function type of the shared 128-bit cipher harness, which runs the mode
// and GCM files. The fixture ties the two functions to one key schedule, and setting a key through
// it fills that schedule; the million-fold test then calls SM4 directly on it.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  SM4_encrypt(in, out, static_cast<const SM4_KEY*>(key));
}
void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  SM4_decrypt(in, out, static_cast<const SM4_KEY*>(key));
}

struct sm4_fixture {
  SM4_KEY ks;
  // The lambda and both pointers refer to this object's own ks, so the fixture must not be copied
  // or moved.
  qz_test::cipher128 c{[this](const bytes& k) { EXPECT_EQ(SM4_set_key(k.data(), &ks), 1); },
                       encrypt_block, decrypt_block, &ks, &ks};
};

TEST(Sm4, PublishedFiles) {
  sm4_fixture f;
  const std::string base = "cavp/ciphers/SM4/draft-ribose-cfrg-sm4-10-";
  for (const char* mode : {"ecb", "cbc", "cfb", "ofb", "ctr"})
    qz_test::check_file128(f.c, mode, base + mode + ".txt");
}

TEST(Sm4, MillionEncryptions) {
#if defined(__powerpc__)
  GTEST_SKIP() << "a million blocks under the emulator; the one-block example runs everywhere";
#endif
  sm4_fixture f;
  const bytes key = qz_test::unhex("0123456789abcdeffedcba9876543210");
  f.c.set_key(key);
  // The plaintext equals the key. Each round works in place on the previous result, and the second
  // loop must lead back to the start.
  bytes block = key;
  for (int i = 0; i < 1000000; ++i) SM4_encrypt(block.data(), block.data(), &f.ks);
  EXPECT_EQ(qz_test::hex(block), "595298c7c6fd271f0402f804c33d3f66");
  for (int i = 0; i < 1000000; ++i) SM4_decrypt(block.data(), block.data(), &f.ks);
  EXPECT_EQ(block, key);
}

TEST(Sm4, WycheproofGcm) {
  sm4_fixture f;
  qz_test::check_wycheproof_gcm(f.c, "sm4_gcm_test.json");
}

}  // namespace
