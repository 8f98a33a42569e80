// Envelopes: sealing for several RSA recipients and opening with each key,
// the finals that rearm the context, no key or IV drawn where none is
// needed, refused key types, and an encrypted key that does not decrypt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/rsa/rsa_support.h"
#include "support/test_random.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

struct pkey_deleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

struct cipher_ctx_deleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx_ptr = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_deleter>;

// Two RSA keys of 1024 bits from fixed seeds let a test have a second recipient or a key that was
// not sealed for. An encrypted key is as long as the modulus, 128 bytes, hence the ek buffers of
// that size.
class EnvelopeTest : public rsa_test::RsaOpenerTest {
 protected:
  void SetUp() override {
    RsaOpenerTest::SetUp();
    for (std::uint64_t seed : {11u, 12u}) {
      pkey_ptr key(EVP_PKEY_new());
      // A successful assign hands the released RSA key over to the EVP_PKEY, which then frees it.
      ASSERT_EQ(EVP_PKEY_assign(key.get(), EVP_PKEY_RSA, rsa_test::generated_key(1024, 2, seed).release()), 1);
      keys.push_back(std::move(key));
    }
    ctx.reset(EVP_CIPHER_CTX_new());
  }
  void TearDown() override {
    keys.clear();
    ctx.reset();
    ERR_clear_error();
    RsaOpenerTest::TearDown();
  }

  // Runs one whole message, update and final, through a context that is already set up; encrypt
  // must match its direction. The 32 spare bytes cover the padding block. There is no new init, so
  // a second call on the same context works only if the final rearmed it.
  static std::string update(EVP_CIPHER_CTX* c, const std::string& in, bool encrypt) {
    std::string out(in.size() + 32, '\0');
    int n = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* i = reinterpret_cast<const unsigned char*>(in.data());
    EXPECT_EQ(encrypt ? EVP_SealUpdate(c, o, &n, i, static_cast<int>(in.size()))
                      : EVP_OpenUpdate(c, o, &n, i, static_cast<int>(in.size())),
              1);
    int last = 0;
    EXPECT_EQ(encrypt ? EVP_SealFinal(c, o + n, &last) : EVP_OpenFinal(c, o + n, &last), 1);
    out.resize(static_cast<std::size_t>(n + last));
    return out;
  }

  // Gives the reason of the newest error if the EVP library raised it in the given function, else
  // -1. Peeking leaves the error queued.
  static int last_reason_in(int function) {
    const unsigned long e = ERR_peek_last_error();
    return ERR_GET_LIB(e) == ERR_LIB_EVP && ERR_GET_FUNC(e) == function ? ERR_GET_REASON(e) : -1;
  }

  std::vector<pkey_ptr> keys;
  cipher_ctx_ptr ctx;
};

TEST_F(EnvelopeTest, SealForTwoRecipientsAndOpenWithEach) {
  std::vector<unsigned char> ek0(128), ek1(128);
  unsigned char* ek[] = {ek0.data(), ek1.data()};
  int ekl[2] = {};
  unsigned char iv[16];
  EVP_PKEY* pubk[] = {keys[0].get(), keys[1].get()};
  // One random key is encrypted once for each recipient, and the return value is the number of
  // recipients, not 1.
  ASSERT_EQ(EVP_SealInit(ctx.get(), EVP_aes_128_cbc(), ek, ekl, iv, pubk, 2), 2);
  EXPECT_EQ(ekl[0], 128);
  EXPECT_EQ(ekl[1], 128);
  const std::string first = "the first message, more than one block long";
  const std::string second = "and a second one under the same key";
  const std::string sealed_first = update(ctx.get(), first, true);
  const std::string sealed_second = update(ctx.get(), second, true);
  // 43 characters are padded to three blocks of 16.
  EXPECT_EQ(sealed_first.size(), 48u);

  // The key a recipient recovers decrypts with the ordinary cipher calls.
  unsigned char key[128];
  // 16 is the length of an AES-128 key; the buffer has the full 128 bytes of the modulus.
  ASSERT_EQ(EVP_PKEY_decrypt_old(key, ek[1], ekl[1], keys[1].get()), 16);
  cipher_ctx_ptr plain(EVP_CIPHER_CTX_new());
  EVP_DecryptInit_ex(plain.get(), EVP_aes_128_cbc(), nullptr, key, iv);
  EXPECT_EQ(update(plain.get(), sealed_first, false), first);

  for (int i = 0; i < 2; ++i) {
    cipher_ctx_ptr open(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_OpenInit(open.get(), EVP_aes_128_cbc(), ek[i], ekl[i], iv, keys[i].get()), 1) << i;
    EXPECT_EQ(update(open.get(), sealed_first, false), first) << i;
    EXPECT_EQ(update(open.get(), sealed_second, false), second) << "the final rearmed the context";
  }
}

TEST_F(EnvelopeTest, NoRecipientsOrNoIvDrawsNothingForThem) {
  // The next random draw is set to fail, so success shows that nothing was drawn when there are no
  // recipients. The arrays may be null with a count of 0, and just the cipher is set.
  qz_test::fail_next_draws(1);
  EXPECT_EQ(EVP_SealInit(ctx.get(), EVP_aes_128_cbc(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(ctx.get()), EVP_aes_128_cbc());
  ERR_clear_error();
  // The armed failure was not used up and would otherwise hit the key that the next seal draws.
  qz_test::fail_next_draws(0);

  std::vector<unsigned char> ek0(128);
  unsigned char* ek[] = {ek0.data()};
  int ekl[1] = {};
  unsigned char iv[16];
  // A known fill shows whether the seal writes to the IV buffer.
  std::memset(iv, 0xAA, sizeof(iv));
  EVP_PKEY* pubk[] = {keys[0].get()};
  EXPECT_EQ(EVP_SealInit(ctx.get(), EVP_aes_128_ecb(), ek, ekl, iv, pubk, 1), 1);
  EXPECT_EQ(iv[0], 0xAA) << "ECB has no IV";
  cipher_ctx_ptr open(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_OpenInit(open.get(), EVP_aes_128_ecb(), ek[0], ekl[0], nullptr, keys[0].get()), 1);
  EXPECT_EQ(update(open.get(), update(ctx.get(), "ecb text", true), false), "ecb text");

  cipher_ctx_ptr only_cipher(EVP_CIPHER_CTX_new());
  // Without a private key the open sets just the cipher and still returns 1.
  EXPECT_EQ(EVP_OpenInit(only_cipher.get(), EVP_aes_128_cbc(), nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(only_cipher.get()), EVP_aes_128_cbc());
}

TEST_F(EnvelopeTest, KeysOtherThanRsaAreRefused) {
  const unsigned char mac_key[16] = {1};
  pkey_ptr hmac(EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, mac_key, sizeof(mac_key)));
  ASSERT_NE(hmac, nullptr);
  std::vector<unsigned char> ek0(128), ek1(128);
  unsigned char* ek[] = {ek0.data(), ek1.data()};
  int ekl[2] = {0, 0};
  unsigned char iv[16];
  EVP_PKEY* pubk[] = {keys[0].get(), hmac.get()};
  // The first recipient's entry is complete when the second is refused, so the result is -1 and
  // not a count of 1. The open below reuses that entry, so what it refuses is the type of the key.
  EXPECT_EQ(EVP_SealInit(ctx.get(), EVP_aes_128_cbc(), ek, ekl, iv, pubk, 2), -1);
  EXPECT_EQ(ekl[0], 128) << "the entries before the refused key stay";
  EXPECT_EQ(last_reason_in(EVP_F_EVP_PKEY_ENCRYPT_OLD), EVP_R_PUBLIC_KEY_NOT_RSA);

  EXPECT_EQ(EVP_OpenInit(ctx.get(), EVP_aes_128_cbc(), ek[0], ekl[0], iv, hmac.get()), 0);
  EXPECT_EQ(last_reason_in(EVP_F_EVP_OPENINIT), EVP_R_PUBLIC_KEY_NOT_RSA);
  unsigned char out[128];
  EXPECT_EQ(EVP_PKEY_decrypt_old(out, ek[0], ekl[0], hmac.get()), -1);
  EXPECT_EQ(last_reason_in(EVP_F_EVP_PKEY_DECRYPT_OLD), EVP_R_PUBLIC_KEY_NOT_RSA);
}

TEST_F(EnvelopeTest, AnEncryptedKeyThatDoesNotDecryptFailsTheOpen) {
  std::vector<unsigned char> ek0(128);
  unsigned char* ek[] = {ek0.data()};
  int ekl[1] = {};
  unsigned char iv[16];
  EVP_PKEY* pubk[] = {keys[0].get()};
  ASSERT_EQ(EVP_SealInit(ctx.get(), EVP_aes_128_cbc(), ek, ekl, iv, pubk, 1), 1);
  cipher_ctx_ptr open(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_OpenInit(open.get(), EVP_aes_128_cbc(), ek[0], ekl[0], iv, keys[1].get()), 0) << "another key";
  // Even the right key fails when one byte of the 128 is left out.
  EXPECT_EQ(EVP_OpenInit(open.get(), EVP_aes_128_cbc(), ek[0], ekl[0] - 1, iv, keys[0].get()), 0) << "cut short";
}

}  // namespace
