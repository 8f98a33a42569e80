// AES records by name and through cipher contexts, and the AES core and
// mode operations, called as an application calls them: through the
// interface of an opened library file.
#include "integration/application_test.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;
using EvpAesCalls = qz_test::ApplicationTest;

// McGrew and Viega's test case 3 through an AES-128-GCM context.
TEST_F(EvpAesCalls, GcmByNameThroughAContext) {
  const EVP_CIPHER* cipher = EVP_get_cipherbyname("aes-128-gcm");
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(cipher, EVP_aes_128_gcm());
  const bytes key = unhex("feffe9928665731c6d6a8f9467308308");
  const bytes iv = unhex("cafebabefacedbaddecaf888");
  const bytes plain = unhex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv.data()), 1);
  bytes out(plain.size());
  int outl = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx, out.data(), &outl, plain.data(), static_cast<int>(plain.size())),
            1);
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + outl, &outl), 1);
  unsigned char tag[16];
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 1);
  EXPECT_EQ(qz_test::hex(out).substr(0, 32), "42831ec2217774244b7221b784d0d49c");
  EXPECT_EQ(qz_test::hex(tag, 16), "4d5c2af327cd64a62cf35abd2ba6fab4");
  EVP_CIPHER_CTX_free(ctx);
}

// The core and a mode wrapper through their own slots.
TEST_F(EvpAesCalls, CoreAndIge) {
  EXPECT_STREQ(AES_options(), "aes(partial)");
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  AES_KEY schedule;
  ASSERT_EQ(AES_set_encrypt_key(key.data(), 128, &schedule), 0);
  bytes iv = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const bytes plain(32, 0);
  bytes out(32);
  AES_ige_encrypt(plain.data(), out.data(), 32, &schedule, iv.data(), AES_ENCRYPT);
  EXPECT_EQ(qz_test::hex(out), "1a8519a6557be652e9da8e43da4ef4453cf456b4ca488aa383c79c98b34797cb");
}

}  // namespace
