#include <gtest/gtest.h>

#include <string>

#include "crypto/evp/aes_evp_helpers.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using aes_evp::ctx_guard;
using qz_test::bytes;
using qz_test::unhex;

class AesXtsWrap : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS, nullptr), 1);
  }
};

// One XTS data unit through a record; -1 when a call fails.
std::pair<bytes, int> xts(const EVP_CIPHER* cipher, const bytes& key, const bytes& iv,
                          const bytes& in, bool encrypt) {
  ctx_guard g;
  bytes out(in.size());
  if (EVP_CipherInit_ex(g.ctx, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return {out, -1};
  int outl = 0;
  if (EVP_CipherUpdate(g.ctx, out.data(), &outl, in.data(), static_cast<int>(in.size())) != 1)
    return {out, -1};
  return {out, outl};
}

// Wycheproof AES-XTS with 128- and 256-bit AES keys (the 192-bit ones have
// no record); the tweak is the sequence number padded to 16 bytes.
TEST_F(AesXtsWrap, WycheproofXts) {
  aes_evp::for_each_implementation([](std::uint32_t) {
    qz_test::tally t;
    const auto file = qz_test::wycheproof("aes_xts_test.json");
    for (const auto& group : file["testGroups"].items) {
      const int key_bits = group["keySize"].integer();
      if (key_bits != 256 && key_bits != 512) continue;
      const EVP_CIPHER* cipher = key_bits == 256 ? EVP_aes_128_xts() : EVP_aes_256_xts();
      for (const auto& test : group["tests"].items) {
        const bytes key = test["key"].hex_bytes(), msg = test["msg"].hex_bytes();
        const bytes ct = test["ct"].hex_bytes();
        bytes iv = test["iv"].hex_bytes();
        iv.resize(16);
        const auto sealed = xts(cipher, key, iv, msg, true);
        const auto opened = xts(cipher, key, iv, ct, false);
        if (test["result"].str == "valid") {
          EXPECT_EQ(sealed.first, ct) << test["tcId"].integer();
          EXPECT_EQ(opened.first, msg) << test["tcId"].integer();
        }
        t.count(test["result"].str);
      }
    }
    t.report("aes_xts_test.json");
  });
}

// Equal key halves are refused for encryption only; a unit below 16
// bytes is refused; the tweak key is only in use once an IV is given.
TEST_F(AesXtsWrap, XtsRefusals) {
  const bytes same(32, 0x11), iv(16, 0x01), block(16, 0x02);
  ctx_guard g;
  EXPECT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_xts(), nullptr, same.data(), iv.data()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), EVP_R_XTS_DUPLICATED_KEYS);
  EXPECT_EQ(xts(EVP_aes_128_xts(), same, iv, block, false).second, 16);

  bytes key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(xts(EVP_aes_128_xts(), key, iv, bytes(15), true).second, -1);
  ERR_clear_error();
  ctx_guard no_iv;
  ASSERT_EQ(EVP_EncryptInit_ex(no_iv.ctx, EVP_aes_128_xts(), nullptr, key.data(), nullptr), 1);
  bytes out(16);
  EXPECT_EQ(EVP_Cipher(no_iv.ctx, out.data(), block.data(), 16), 0);
  // A copy carries its own schedules.
  ctx_guard with_iv, copy;
  ASSERT_EQ(EVP_EncryptInit_ex(with_iv.ctx, EVP_aes_128_xts(), nullptr, key.data(), iv.data()), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_copy(copy.ctx, with_iv.ctx), 1);
  bytes a(16), b(16);
  EXPECT_EQ(EVP_Cipher(with_iv.ctx, a.data(), block.data(), 16), 1);
  EXPECT_EQ(EVP_Cipher(copy.ctx, b.data(), block.data(), 16), 1);
  EXPECT_EQ(a, b);
}

// One key wrap through a record that the context allows.
std::pair<bytes, int> wrap(const EVP_CIPHER* cipher, const bytes& key, const bytes& in,
                           bool encrypt) {
  ctx_guard g;
  EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  bytes out(in.size() + 16);
  if (EVP_CipherInit_ex(g.ctx, cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
    return {{}, -1};
  int outl = 0, final_len = 0;
  if (EVP_CipherUpdate(g.ctx, out.data(), &outl, in.data(), static_cast<int>(in.size())) != 1)
    return {{}, -1};
  if (EVP_CipherFinal_ex(g.ctx, out.data() + outl, &final_len) != 1) return {{}, -1};
  EXPECT_EQ(final_len, 0);
  out.resize(static_cast<size_t>(outl));
  return {out, outl};
}

const EVP_CIPHER* wrap_record(size_t key_bytes, bool pad) {
  const std::string bits = std::to_string(key_bytes * 8);
  return EVP_get_cipherbyname(("id-aes" + bits + "-wrap" + (pad ? "-pad" : "")).c_str());
}

// Wycheproof key wrap (RFC 3394) and key wrap with padding (RFC 5649).
TEST_F(AesXtsWrap, WycheproofWrapAndWrapPad) {
  for (bool pad : {false, true}) {
    const char* name = pad ? "aes_kwp_test.json" : "aes_wrap_test.json";
    qz_test::tally t;
    const auto file = qz_test::wycheproof(name);
    for (const auto& group : file["testGroups"].items) {
      for (const auto& test : group["tests"].items) {
        const bytes key = test["key"].hex_bytes(), msg = test["msg"].hex_bytes();
        const bytes ct = test["ct"].hex_bytes();
        const EVP_CIPHER* cipher = wrap_record(key.size(), pad);
        const auto opened = wrap(cipher, key, ct, false);
        if (test["result"].str == "valid") {
          const auto sealed = wrap(cipher, key, msg, true);
          EXPECT_EQ(sealed.first, ct) << name << " " << test["tcId"].integer();
          EXPECT_EQ(opened.first, msg) << name << " " << test["tcId"].integer();
        } else if (test["result"].str == "invalid") {
          // Refused, or (for an empty input) no key data at all.
          EXPECT_LE(opened.second, 0) << name << " " << test["tcId"].integer();
        }
        t.count(test["result"].str);
      }
    }
    t.report(name);
  }
}

// Sizes: 16 bytes wrap to 24, 20 with padding to 32, 12 bytes do not
// unwrap; a size query answers without work; the context needs
// EVP_CIPHER_CTX_FLAG_WRAP_ALLOW.
TEST_F(AesXtsWrap, WrapSizesAndTheAllowFlag) {
  const bytes key(16, 0x31);
  EXPECT_EQ(wrap(EVP_aes_128_wrap(), key, bytes(16, 1), true).second, 24);
  EXPECT_EQ(wrap(EVP_aes_128_wrap_pad(), key, bytes(20, 1), true).second, 32);
  EXPECT_EQ(wrap(EVP_aes_128_wrap(), key, bytes(12, 1), false).second, -1);
  EXPECT_EQ(wrap(EVP_aes_128_wrap(), key, bytes(12, 1), true).second, -1);
  ERR_clear_error();

  ctx_guard g;
  EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_wrap_pad(), nullptr, key.data(), nullptr), 1);
  const bytes data(20, 2);
  EXPECT_EQ(EVP_Cipher(g.ctx, nullptr, data.data(), 20), 32);
  ctx_guard refused;
  EXPECT_EQ(EVP_EncryptInit_ex(refused.ctx, EVP_aes_128_wrap(), nullptr, key.data(), nullptr), 0);
  EXPECT_NE(ERR_get_error(), 0u);
}

// Partially overlapping buffers are refused as a failed update, for
// wrapping and unwrapping, with and without padding.
TEST_F(AesXtsWrap, WrapRefusesPartiallyOverlappingBuffers) {
  const bytes key(16, 0x31);
  for (const EVP_CIPHER* cipher : {EVP_aes_128_wrap(), EVP_aes_128_wrap_pad()}) {
    for (int encrypt : {1, 0}) {
      ctx_guard g;
      EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
      ASSERT_EQ(EVP_CipherInit_ex(g.ctx, cipher, nullptr, key.data(), nullptr, encrypt), 1);
      bytes buf(64, 7);
      int outl = -1;
      ERR_clear_error();
      EXPECT_EQ(EVP_CipherUpdate(g.ctx, buf.data() + 8, &outl, buf.data(), 24), 0) << encrypt;
      EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS) << encrypt;
      EXPECT_EQ(buf, bytes(64, 7)) << encrypt;
    }
  }
}

}  // namespace
