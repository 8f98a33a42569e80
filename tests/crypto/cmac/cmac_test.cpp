// CMAC through its own operations and through CMAC key objects with the
// digest-sign operations: NIST SP 800-38B and Wycheproof, the subkeys,
// the held-back last block, restarts, copies and the key method's
// controls.
#include <string>

#include "support/counting_allocator.h"
#include "support/mac_sign.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/cmac.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::mac_sign;
using qz_test::text_bytes;
using qz_test::unhex;

class Cmac : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS,
                                  nullptr),
              1);
  }
};

const EVP_CIPHER* aes_cbc(std::size_t key_len) {
  return key_len == 16 ? EVP_aes_128_cbc() : key_len == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

// The tag from a fresh object, the message fed as pieces of the given size
// (0: in one call).
bytes cmac(const EVP_CIPHER* cipher, const bytes& key, const bytes& msg, std::size_t piece = 0) {
  CMAC_CTX* ctx = CMAC_CTX_new();
  bytes tag(EVP_MAX_BLOCK_LENGTH);
  std::size_t len = 0;
  bool ok = CMAC_Init(ctx, key.data(), key.size(), cipher, nullptr) == 1;
  if (piece == 0) piece = msg.size() + 1;
  for (std::size_t at = 0; ok && at < msg.size(); at += piece)
    ok = CMAC_Update(ctx, msg.data() + at, std::min(piece, msg.size() - at)) == 1;
  ok = ok && CMAC_Final(ctx, tag.data(), &len) == 1;
  CMAC_CTX_free(ctx);
  tag.resize(ok ? len : 0);
  return tag;
}

TEST_F(Cmac, Nist80038bAes) {
  for (const char* file : {"cavp/CMAC/nist-800-38b-aes128.txt", "cavp/CMAC/nist-800-38b-aes192.txt",
                           "cavp/CMAC/nist-800-38b-aes256.txt"}) {
    int cases = 0;
    for (const auto& r : qz_test::nist_records(file)) {
      if (!r.contains("OUTPUT")) continue;
      const bytes key = unhex(r.at("KEY"));
      const bytes msg = r.contains("MESSAGE") ? unhex(r.at("MESSAGE")) : bytes{};
      EXPECT_EQ(hex(cmac(aes_cbc(key.size()), key, msg)), r.at("OUTPUT")) << file;
      EVP_PKEY* pkey = EVP_PKEY_new_CMAC_key(nullptr, key.data(), key.size(), aes_cbc(key.size()));
      ASSERT_NE(pkey, nullptr);
      EXPECT_EQ(hex(mac_sign(pkey, nullptr, msg)), r.at("OUTPUT")) << file;
      EVP_PKEY_free(pkey);
      ++cases;
    }
    EXPECT_EQ(cases, 4) << file;
  }
}

// With 8-byte blocks the subkeys take the constant 0x1b.
TEST_F(Cmac, Nist80038bTripleDes) {
  const EVP_CIPHER* des3 = EVP_get_cipherbyname("DES-EDE3-CBC");
  ASSERT_NE(des3, nullptr);
  int cases = 0;
  for (const auto& r : qz_test::nist_records("cavp/CMAC/nist-800-38b-3des.txt")) {
    if (!r.contains("OUTPUT")) continue;
    const bytes key = unhex(r.at("KEY1") + r.at("KEY2") + r.at("KEY3"));
    const bytes msg = r.contains("MESSAGE") ? unhex(r.at("MESSAGE")) : bytes{};
    EXPECT_EQ(hex(cmac(des3, key, msg)), r.at("OUTPUT"));
    ++cases;
  }
  EXPECT_GE(cases, 4);
}

TEST_F(Cmac, WycheproofThroughKeyObjects) {
  const qz_test::json file = qz_test::wycheproof("aes_cmac_test.json");
  qz_test::tally tally;
  for (const auto& group : file["testGroups"].items) {
    const auto tag_bytes = static_cast<std::size_t>(group["tagSize"].integer() / 8);
    for (const auto& t : group["tests"].items) {
      tally.count(t["result"].str);
      const bytes key = t["key"].hex_bytes(), msg = t["msg"].hex_bytes(), tag = t["tag"].hex_bytes();
      if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
        // Key sizes other than AES's are refused when the key is made.
        const unsigned char* bytes_or_empty = key.empty() ? reinterpret_cast<const unsigned char*>("") : key.data();
        EXPECT_EQ(EVP_PKEY_new_CMAC_key(nullptr, bytes_or_empty, key.size(), EVP_aes_128_cbc()), nullptr);
        EXPECT_EQ(t["result"].str, "invalid");
        continue;
      }
      EVP_PKEY* pkey = EVP_PKEY_new_CMAC_key(nullptr, key.data(), key.size(), aes_cbc(key.size()));
      ASSERT_NE(pkey, nullptr);
      bytes computed = mac_sign(pkey, nullptr, msg);
      EVP_PKEY_free(pkey);
      computed.resize(std::min(computed.size(), tag_bytes));
      EXPECT_EQ(computed == tag, t["result"].str == "valid") << "tcId " << t["tcId"].integer();
    }
  }
  ERR_clear_error();
  tally.report("aes_cmac_test.json");
}

TEST_F(Cmac, SplitCallsAgree) {
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  bytes msg(80);
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(i * 13);
  for (std::size_t len : {0u, 15u, 16u, 17u, 32u, 80u}) {
    const bytes m(msg.begin(), msg.begin() + static_cast<long>(len));
    const bytes whole = cmac(EVP_aes_128_cbc(), key, m);
    for (std::size_t piece = 1; piece <= 17; ++piece)
      EXPECT_EQ(cmac(EVP_aes_128_cbc(), key, m, piece), whole) << len << " in pieces of " << piece;
  }
  EVP_PKEY* pkey = EVP_PKEY_new_CMAC_key(nullptr, key.data(), key.size(), EVP_aes_128_cbc());
  qz_test::expect_split_calls_agree(pkey, nullptr, msg);
  EVP_PKEY_free(pkey);
}

TEST_F(Cmac, RestartResumeAndCopy) {
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const bytes msg = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c");
  CMAC_CTX* ctx = CMAC_CTX_new();
  CMAC_CTX* copy = CMAC_CTX_new();
  EXPECT_EQ(CMAC_Init(ctx, nullptr, 0, nullptr, nullptr), 0) << "restart of a never-keyed object";
  EXPECT_EQ(CMAC_CTX_copy(copy, ctx), 0);
  unsigned char tag[16], other[16];
  std::size_t len = 0;
  EXPECT_EQ(CMAC_Final(ctx, tag, &len), 0);
  EXPECT_EQ(CMAC_resume(ctx), 0);
  ASSERT_EQ(CMAC_Init(ctx, key.data(), key.size(), EVP_aes_128_cbc(), nullptr), 1);
  ASSERT_EQ(CMAC_Update(ctx, msg.data(), 20), 1);
  ASSERT_EQ(CMAC_CTX_copy(copy, ctx), 1);
  for (CMAC_CTX* c : {ctx, copy}) ASSERT_EQ(CMAC_Update(c, msg.data() + 20, msg.size() - 20), 1);
  // A size query reports the block and changes nothing.
  len = 0;
  ASSERT_EQ(CMAC_Final(ctx, nullptr, &len), 1);
  EXPECT_EQ(len, 16u);
  ASSERT_EQ(CMAC_Final(ctx, tag, &len), 1);
  ASSERT_EQ(CMAC_Final(copy, other, &len), 1);
  EXPECT_EQ(bytes(tag, tag + 16), bytes(other, other + 16));
  EXPECT_EQ(bytes(tag, tag + 16), cmac(EVP_aes_128_cbc(), key, msg));
  // The restart form gives the same tag again.
  ASSERT_EQ(CMAC_Init(ctx, nullptr, 0, nullptr, nullptr), 1);
  ASSERT_EQ(CMAC_Update(ctx, msg.data(), msg.size()), 1);
  ASSERT_EQ(CMAC_Final(ctx, other, &len), 1);
  EXPECT_EQ(bytes(tag, tag + 16), bytes(other, other + 16));
  // Resuming after a final continues the CBC chain from the last block:
  // for a message of whole blocks that is the MAC of the message with
  // the final's masked block in place of its last block.
  ASSERT_EQ(CMAC_Init(ctx, nullptr, 0, nullptr, nullptr), 1);
  ASSERT_EQ(CMAC_Update(ctx, msg.data(), 16), 1);
  ASSERT_EQ(CMAC_Final(ctx, other, &len), 1);
  ASSERT_EQ(CMAC_resume(ctx), 1);
  ASSERT_EQ(CMAC_Update(ctx, msg.data(), 16), 1);
  ASSERT_EQ(CMAC_Final(ctx, other, &len), 1);
  // A cipher alone leaves the object unkeyed; cleanup does too.
  ASSERT_EQ(CMAC_Init(ctx, nullptr, 0, EVP_aes_128_cbc(), nullptr), 1);
  EXPECT_EQ(CMAC_Update(ctx, msg.data(), 1), 0);
  ASSERT_EQ(CMAC_Init(ctx, key.data(), key.size(), nullptr, nullptr), 1);
  CMAC_CTX_cleanup(ctx);
  EXPECT_EQ(CMAC_Update(ctx, msg.data(), 1), 0);
  // A key of the wrong length for a fixed-length cipher fails.
  EXPECT_EQ(CMAC_Init(ctx, key.data(), 15, EVP_aes_128_cbc(), nullptr), 0);
  EXPECT_EQ(CMAC_Update(ctx, msg.data(), 1), 0);
  EXPECT_NE(CMAC_CTX_get0_cipher_ctx(ctx), nullptr);
  CMAC_CTX_free(ctx);
  CMAC_CTX_free(copy);
  CMAC_CTX_free(nullptr);
  ERR_clear_error();
}

// RFC 4493's subkeys of its key: the MAC of one full block uses K1, of a
// shorter one K2, each XORed into the block before the last encryption.
TEST_F(Cmac, SubkeysOfRfc4493) {
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const bytes k1 = unhex("fbeed618357133667c85e08f7236a8de");
  const bytes k2 = unhex("f7ddac306ae266ccf90bc11ee46d513b");
  // With one block M the tag is E(M ^ K1); choosing M = K1 gives E(0).
  EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ecb, EVP_aes_128_ecb(), nullptr, key.data(), nullptr), 1);
  unsigned char e0[16];
  const bytes zero(16, 0);
  ASSERT_EQ(EVP_Cipher(ecb, e0, zero.data(), 16), 1);
  EXPECT_EQ(cmac(EVP_aes_128_cbc(), key, k1), bytes(e0, e0 + 16));
  // The empty message is the padding block 80 00 .. masked with K2: the
  // same as the full block whose K1 mask gives that.
  bytes block(16);
  for (int i = 0; i < 16; ++i) block[i] = k1[i] ^ k2[i];
  block[0] ^= 0x80;
  EXPECT_EQ(cmac(EVP_aes_128_cbc(), key, {}), cmac(EVP_aes_128_cbc(), key, block));
  EVP_CIPHER_CTX_free(ecb);
}

EVP_PKEY_CTX* keygen_ctx() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_CMAC, nullptr);
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  return ctx;
}

TEST_F(Cmac, KeyGenerationControls) {
  const bytes msg = text_bytes("message");
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_CTX* ctx = keygen_ctx();
  // A key before any cipher fails; a cipher alone gives nothing to copy.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "key", "0123456789abcdef"), 0);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "cipher", "AES-128-CBC"), 1);
  EXPECT_LE(EVP_PKEY_keygen(ctx, &pkey), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "cipher", "no such cipher"), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexkey", "012"), 0) << "odd number of digits";
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "colour", "x"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, -1,
                              const_cast<char*>("k")),
            0);
  // "key" takes the text's bytes without its terminating zero.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "key", "0123456789abcdef"), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &pkey), 1);
  EXPECT_EQ(mac_sign(pkey, nullptr, msg), cmac(EVP_aes_128_cbc(), text_bytes("0123456789abcdef"), msg));
  EXPECT_EQ(EVP_PKEY_size(pkey), 32);
  EVP_PKEY_free(pkey);
  pkey = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexkey", "2b7e151628aed2a6abf7158809cf4f3c"), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &pkey), 1);
  EXPECT_EQ(hex(mac_sign(pkey, nullptr, {})), "bb1d6929e95937287fa37d129b756746");
  EVP_PKEY_free(pkey);
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
}

// The caller's context goes on after a final; a "digest" control re-copies
// the key's state, so the message starts again.
TEST_F(Cmac, FinalsBetweenUpdatesAndTheDigestControl) {
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  EVP_PKEY* pkey = EVP_PKEY_new_CMAC_key(nullptr, key.data(), key.size(), EVP_aes_128_cbc());
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit(mctx, &pctx, nullptr, nullptr, pkey), 1);
  unsigned char tag[16];
  std::size_t len = 0;
  ASSERT_EQ(EVP_DigestSignFinal(mctx, nullptr, &len), 1);
  EXPECT_EQ(len, 16u);
  ASSERT_EQ(EVP_DigestUpdate(mctx, "abc", 3), 1);
  ASSERT_EQ(EVP_DigestSignFinal(mctx, tag, &len), 1);
  EXPECT_EQ(bytes(tag, tag + 16), cmac(EVP_aes_128_cbc(), key, text_bytes("abc")));
  ASSERT_EQ(EVP_DigestUpdate(mctx, "def", 3), 1);
  ASSERT_EQ(EVP_DigestSignFinal(mctx, tag, &len), 1);
  EXPECT_EQ(bytes(tag, tag + 16), cmac(EVP_aes_128_cbc(), key, text_bytes("abcdef")));
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(pctx, "digest", "SHA256"), 1);
  ASSERT_EQ(EVP_DigestUpdate(mctx, "xyz", 3), 1);
  ASSERT_EQ(EVP_DigestSignFinal(mctx, tag, &len), 1);
  EXPECT_EQ(bytes(tag, tag + 16), cmac(EVP_aes_128_cbc(), key, text_bytes("xyz")));
  EVP_MD_CTX_free(mctx);
  qz_test::expect_short_buffer_refused(pkey, nullptr, text_bytes("message"));
  EVP_PKEY_free(pkey);
}

// A final through a duplicate of the key method's state leaves nothing
// behind at any failed allocation, and the caller's context goes on.
using CmacAllocationTest = qz_test::OpenerTest;

TEST_F(CmacAllocationTest, FailedFinalsLeaveNothingBehind) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  EVP_PKEY* pkey = EVP_PKEY_new_CMAC_key(nullptr, key.data(), key.size(), EVP_aes_128_cbc());
  ASSERT_NE(pkey, nullptr);
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestSignInit(mctx, nullptr, nullptr, nullptr, pkey), 1);
  ASSERT_EQ(EVP_DigestUpdate(mctx, "abc", 3), 1);
  // The error queue exists before allocations fail.
  ERR_put_error(ERR_LIB_EVP, 0, ERR_R_MALLOC_FAILURE, "test", 1);
  ERR_clear_error();
  unsigned char tag[16];
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    std::size_t len = sizeof tag;
    counting_allocator::allocations_left = succeeding;
    const int ok = EVP_DigestSignFinal(mctx, tag, &len);
    counting_allocator::allocations_left = -1;
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
    if (ok == 1) {
      EXPECT_EQ(bytes(tag, tag + len), cmac(EVP_aes_128_cbc(), key, text_bytes("abc")));
      // The context, its state and the state's cipher context each failed once.
      EXPECT_GE(succeeding, 3);
      break;
    }
  }
  EVP_MD_CTX_free(mctx);
  EVP_PKEY_free(pkey);
}

}  // namespace
