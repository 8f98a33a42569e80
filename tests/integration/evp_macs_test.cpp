// MACs, key derivation and ChaCha20-Poly1305 called as an application
// calls them: through the interface of an opened library file, one
// published vector each.
#include "integration/application_test.h"
#include "support/vector_files.h"
#include "tolvane/kdf.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;
using EvpMacCalls = qz_test::ApplicationTest;

// RFC 4231 test case 2, one-shot and through a MAC key.
TEST_F(EvpMacCalls, Hmac) {
  // Both routes must give the same tag, the second reusing the output buffer of the first.
  const bytes msg = qz_test::text_bytes("what do ya want for nothing?");
  const std::string tag = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
  unsigned char out[32];
  unsigned int len = 0;
  ASSERT_NE(HMAC(EVP_sha256(), "Jefe", 4, msg.data(), msg.size(), out, &len), nullptr);
  EXPECT_EQ(hex(out, len), tag);
  EVP_PKEY* key = EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, reinterpret_cast<const unsigned char*>("Jefe"), 4);
  ASSERT_NE(key, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Goes in as the room in the buffer and comes back as the tag's length, 32.
  std::size_t siglen = sizeof out;
  ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
  ASSERT_EQ(EVP_DigestSignFinal(ctx, out, &siglen), 1);
  EXPECT_EQ(hex(out, siglen), tag);
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
}

// RFC 4493 example 2.
TEST_F(EvpMacCalls, Cmac) {
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const bytes msg = unhex("6bc1bee22e409f96e93d7e117393172a");
  CMAC_CTX* ctx = CMAC_CTX_new();
  // CMAC is built on the CBC cipher, whose key length must match the 16 bytes given. The message
  // is exactly one block, so it takes the subkey for complete blocks and no padding.
  ASSERT_EQ(CMAC_Init(ctx, key.data(), key.size(), EVP_aes_128_cbc(), nullptr), 1);
  ASSERT_EQ(CMAC_Update(ctx, msg.data(), msg.size()), 1);
  unsigned char tag[16];
  // CMAC_Final only sets this length and does not read it as a capacity, so the buffer itself must
  // hold a full block.
  std::size_t len = 0;
  ASSERT_EQ(CMAC_Final(ctx, tag, &len), 1);
  EXPECT_EQ(hex(tag, len), "070a16b46b4d4144f79bdd9dd04a287c");
  CMAC_CTX_free(ctx);
}

// RFC 5869 test case 1.
TEST_F(EvpMacCalls, Hkdf) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  ASSERT_NE(ctx, nullptr);
  // Derivation must be initialised before the parameters below are set, since they are refused on
  // a context with no operation.
  ASSERT_EQ(EVP_PKEY_derive_init(ctx), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "md", "SHA256"), 1);
  // The hex forms are decoded before use: 22 bytes of key, 13 of salt and 10 of info.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexkey", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexsalt", "000102030405060708090a0b0c"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexinfo", "f0f1f2f3f4f5f6f7f8f9"), 1);
  // The buffer's size decides how much is derived. SHA-256 yields 32 bytes a block, so 42 bytes
  // take a second expansion block, cut to its first 10.
  bytes okm(42);
  std::size_t len = okm.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx, okm.data(), &len), 1);
  EXPECT_EQ(hex(okm), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  EVP_PKEY_CTX_free(ctx);
}

// RFC 8439 section 2.8.2.
TEST_F(EvpMacCalls, ChaCha20Poly1305) {
  const bytes key = unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const bytes iv = unhex("070000004041424344454647"), aad = unhex("50515253c0c1c2c3c4c5c6c7");
  const bytes msg = qz_test::text_bytes(
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
      "sunscreen would be it.");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_get_cipherbyname("ChaCha20-Poly1305"), nullptr, key.data(), iv.data()), 1);
  int n = 0;
  bytes out(msg.size());
  // A null output marks the input as additional data, authenticated but not encrypted; it has to
  // come before the message. The count it leaves in n is overwritten by the next call.
  ASSERT_EQ(EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size())), 1);
  ASSERT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, msg.data(), static_cast<int>(msg.size())), 1);
  // The final call completes the tag, so it must precede the request for it. It writes no bytes
  // here, which leaves the ciphertext at the start of the buffer intact.
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx, out.data(), &n), 1);
  unsigned char tag[16];
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 1);
  // Only the first 16 ciphertext bytes are compared directly; the tag covers all 114.
  EXPECT_EQ(hex(out).substr(0, 32), "d31a8d34648e60db7b86afbc53ef7ec2");
  EXPECT_EQ(hex(tag, 16), "1ae10b594f09e26a7e902ecbd0600691");
  EVP_CIPHER_CTX_free(ctx);
}

}  // namespace
