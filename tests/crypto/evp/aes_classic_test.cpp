/*
 * Tests the AES cipher records of the EVP interface: their table of identifiers and sizes, and the
 * bytes that ECB, CBC, CFB, OFB and CTR produce. Vectors are read by nist_records, turned from hex
 * by unhex and passed to crypt, whose result carries an ok flag and the output bytes. The fixture
 * registers the ciphers before each test, which the lookups by name and nid depend on. Contexts
 * are driven by hand only where crypt cannot express the case, such as lengths in bits or a key
 * length change.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/evp/aes_evp_helpers.h"
#include "crypto/ppc_arch.h"
#include "support/opener_fixture.h"
#include "tolvane/aes.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

using aes_evp::crypt;
using qz_test::bytes;
using qz_test::unhex;

class AesClassic : public qz_test::OpenerTest {
 protected:
  // The base set-up runs first, then the ciphers are registered. A failed ASSERT here makes
  // GoogleTest skip the test body, so lookups by name never run against an empty table.
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS, nullptr), 1);
  }
};

// Identifiers, sizes and flags of the 45 records, and their names.
TEST_F(AesClassic, RecordTable) {
  const struct {
    const EVP_CIPHER* (*getter)();
    const char* name;
    // Sizes are in bytes. Modes that work as a stream report a block size of 1 although AES itself
    // uses 16, and the wrap modes report 8. XTS rows show twice the AES key size because the key
    // holds two AES keys: 32 for AES-128-XTS, 64 for AES-256-XTS. ECB has no IV, hence 0.
    int nid, block, key, iv;
    // Compared for equality as one whole word, so a single added or dropped flag bit in a record
    // fails its row.
    unsigned long flags;
  } records[] = {
      {EVP_aes_128_ecb, "AES-128-ECB", 418, 16, 16, 0, 0x1001},
      {EVP_aes_192_ecb, "AES-192-ECB", 422, 16, 24, 0, 0x1001},
      {EVP_aes_256_ecb, "AES-256-ECB", 426, 16, 32, 0, 0x1001},
      {EVP_aes_128_cbc, "AES-128-CBC", 419, 16, 16, 16, 0x1002},
      {EVP_aes_192_cbc, "AES-192-CBC", 423, 16, 24, 16, 0x1002},
      {EVP_aes_256_cbc, "AES-256-CBC", 427, 16, 32, 16, 0x1002},
      {EVP_aes_128_ofb, "AES-128-OFB", 420, 1, 16, 16, 0x1004},
      {EVP_aes_192_ofb, "AES-192-OFB", 424, 1, 24, 16, 0x1004},
      {EVP_aes_256_ofb, "AES-256-OFB", 428, 1, 32, 16, 0x1004},
      {EVP_aes_128_cfb, "AES-128-CFB", 421, 1, 16, 16, 0x1003},
      {EVP_aes_192_cfb, "AES-192-CFB", 425, 1, 24, 16, 0x1003},
      {EVP_aes_256_cfb, "AES-256-CFB", 429, 1, 32, 16, 0x1003},
      {EVP_aes_128_cfb1, "AES-128-CFB1", 650, 1, 16, 16, 0x3},
      {EVP_aes_192_cfb1, "AES-192-CFB1", 651, 1, 24, 16, 0x3},
      {EVP_aes_256_cfb1, "AES-256-CFB1", 652, 1, 32, 16, 0x3},
      {EVP_aes_128_cfb8, "AES-128-CFB8", 653, 1, 16, 16, 0x3},
      {EVP_aes_192_cfb8, "AES-192-CFB8", 654, 1, 24, 16, 0x3},
      {EVP_aes_256_cfb8, "AES-256-CFB8", 655, 1, 32, 16, 0x3},
      {EVP_aes_128_ctr, "AES-128-CTR", 904, 1, 16, 16, 0x5},
      {EVP_aes_192_ctr, "AES-192-CTR", 905, 1, 24, 16, 0x5},
      {EVP_aes_256_ctr, "AES-256-CTR", 906, 1, 32, 16, 0x5},
      {EVP_aes_128_gcm, "id-aes128-GCM", 895, 1, 16, 12, 0x301c76},
      {EVP_aes_192_gcm, "id-aes192-GCM", 898, 1, 24, 12, 0x301c76},
      {EVP_aes_256_gcm, "id-aes256-GCM", 901, 1, 32, 12, 0x301c76},
      {EVP_aes_128_ccm, "id-aes128-CCM", 896, 1, 16, 12, 0x301c77},
      {EVP_aes_192_ccm, "id-aes192-CCM", 899, 1, 24, 12, 0x301c77},
      {EVP_aes_256_ccm, "id-aes256-CCM", 902, 1, 32, 12, 0x301c77},
      {EVP_aes_128_xts, "AES-128-XTS", 913, 1, 32, 16, 0x11471},
      {EVP_aes_256_xts, "AES-256-XTS", 914, 1, 64, 16, 0x11471},
      {EVP_aes_128_wrap, "id-aes128-wrap", 788, 8, 16, 8, 0x111032},
      {EVP_aes_192_wrap, "id-aes192-wrap", 789, 8, 24, 8, 0x111032},
      {EVP_aes_256_wrap, "id-aes256-wrap", 790, 8, 32, 8, 0x111032},
      {EVP_aes_128_wrap_pad, "id-aes128-wrap-pad", 897, 8, 16, 4, 0x111032},
      {EVP_aes_192_wrap_pad, "id-aes192-wrap-pad", 900, 8, 24, 4, 0x111032},
      {EVP_aes_256_wrap_pad, "id-aes256-wrap-pad", 903, 8, 32, 4, 0x111032},
      {EVP_aes_128_ocb, "AES-128-OCB", 958, 16, 16, 12, 0x311c73},
      {EVP_aes_192_ocb, "AES-192-OCB", 959, 16, 24, 12, 0x311c73},
      {EVP_aes_256_ocb, "AES-256-OCB", 960, 16, 32, 12, 0x311c73},
  };
  for (const auto& r : records) {
    const EVP_CIPHER* c = r.getter();
    // Fatal, because the checks that follow in the loop all need a record to query.
    ASSERT_NE(c, nullptr) << r.name;
    EXPECT_EQ(EVP_CIPHER_nid(c), r.nid) << r.name;
    EXPECT_EQ(EVP_CIPHER_block_size(c), r.block) << r.name;
    EXPECT_EQ(EVP_CIPHER_key_length(c), r.key) << r.name;
    EXPECT_EQ(EVP_CIPHER_iv_length(c), r.iv) << r.name;
    EXPECT_EQ(EVP_CIPHER_flags(c), r.flags) << r.name;
    // The four lookups compare pointers, not contents: the name in the table, the long and short
    // object names and the nid must all lead to the very record the getter returns. A second
    // record with equal fields would fail.
    EXPECT_EQ(EVP_get_cipherbyname(r.name), c) << r.name;
    EXPECT_EQ(EVP_get_cipherbyname(OBJ_nid2ln(r.nid)), c) << r.name;
    EXPECT_EQ(EVP_get_cipherbyname(OBJ_nid2sn(r.nid)), c) << r.name;
    EXPECT_EQ(EVP_get_cipherbynid(r.nid), c) << r.name;
  }
  // Other spellings that must reach the same records. A bare size such as aes128 or AES192 means
  // CBC, and letter case varies between entries.
  const struct {
    const char* alias;
    const EVP_CIPHER* (*getter)();
  } aliases[] = {{"aes128", EVP_aes_128_cbc},       {"AES192", EVP_aes_192_cbc},
                 {"aes256", EVP_aes_256_cbc},       {"aes-128-gcm", EVP_aes_128_gcm},
                 {"aes-256-ccm", EVP_aes_256_ccm},  {"aes128-wrap", EVP_aes_128_wrap},
                 {"aes256-wrap", EVP_aes_256_wrap}, {"aes-192-ocb", EVP_aes_192_ocb},
                 {"aes-256-xts", EVP_aes_256_xts},  {"id-aes192-wrap-pad", EVP_aes_192_wrap_pad}};
  for (const auto& a : aliases) EXPECT_EQ(EVP_get_cipherbyname(a.alias), a.getter()) << a.alias;
}

// The CAVP known-answer and multi-block files of ECB, CBC, CFB128, CFB8
// and OFB for every key size, both directions, through the records; on a
// target with the vector back end, once with each implementation.
TEST_F(AesClassic, CavpFilesThroughTheRecords) {
  // Folder and file prefix are separate because CFB128 and CFB8 share one folder, while mode is
  // the name that aes_evp::record takes. The second CFB row with MMT and 192 reads
  // cavp/ciphers/AES/CFB/CFB8MMT192.rsp.
  const struct {
    const char *folder, *prefix, *mode;
  } modes[] = {{"ECB", "ECB", "ecb"},
               {"CBC", "CBC", "cbc"},
               {"CFB", "CFB128", "cfb"},
               {"CFB", "CFB8", "cfb8"},
               {"OFB", "OFB", "ofb"}};
  aes_evp::for_each_implementation([&](std::uint32_t word) {
    for (const auto& m : modes) {
      for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"}) {
        for (const char* size : {"128", "192", "256"}) {
          const std::string name =
              std::string("cavp/ciphers/AES/") + m.folder + "/" + m.prefix + kind + size + ".rsp";
          for (const auto& r : qz_test::nist_records(name)) {
            const bytes key = unhex(r.at("KEY"));
            // Records without an IV line get an empty IV instead of an exception from at().
            const bytes iv = r.count("IV") ? unhex(r.at("IV")) : bytes{};
            const bytes plain = unhex(r.at("PLAINTEXT")), cipher = unhex(r.at("CIPHERTEXT"));
            // The section a record stands in picks its direction: under ENCRYPT the plaintext is
            // the input and the ciphertext the expected output, otherwise the two swap.
            const bool encrypt = r.at("SECTION") == "ENCRYPT";
            const auto result = crypt(aes_evp::record(m.mode, key.size()), key, iv,
                                      encrypt ? plain : cipher, encrypt);
            // ASSERT returns from the lambda only, so a failure ends the current pass over the
            // files, not the enclosing test function.
            ASSERT_TRUE(result.ok) << name;
            EXPECT_EQ(result.out, encrypt ? cipher : plain)
                << name << " COUNT " << r.at("COUNT") << " cap " << word;
          }
        }
      }
    }
  });
}

// SP 800-38A F.5 (CTR) and RFC 3686 for every key size, and the CFB1
// example of F.3 with the length counted in bytes and in bits.
TEST_F(AesClassic, CounterAndOneBitFeedback) {
  for (const char* size : {"128", "192", "256"}) {
    const std::string name = std::string("cavp/ciphers/AES/CTR/aes-") + size + "-ctr.txt";
    for (const auto& r : qz_test::nist_records(name)) {
      const bytes key = unhex(r.at("KEY")), iv = unhex(r.at("IV"));
      const auto result =
          crypt(aes_evp::record("ctr", key.size()), key, iv, unhex(r.at("PLAINTEXT")), true);
      EXPECT_EQ(result.out, unhex(r.at("CIPHERTEXT"))) << name << " COUNT " << r.at("COUNT");
    }
  }
  const bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const bytes iv = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes plain = unhex("6bc1"), cipher = unhex("68b3");
  EXPECT_EQ(crypt(EVP_aes_128_cfb1(), key, iv, plain, true).out, cipher);
  EXPECT_EQ(crypt(EVP_aes_128_cfb1(), key, iv, cipher, false).out, plain);
  aes_evp::ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_cfb1(), nullptr, key.data(), iv.data()), 1);
  // From here the length passed to EVP_Cipher counts bits. Read as bytes, the 3 below would run
  // past the two-byte buffers.
  EVP_CIPHER_CTX_set_flags(g.ctx, EVP_CIPH_FLAG_LENGTH_BITS);
  // Zeroed so that the check of the low five bits can tell untouched bits from written ones.
  unsigned char out[2] = {0, 0};
  // Three bits: only the top three bits of the first byte change.
  ASSERT_EQ(EVP_Cipher(g.ctx, out, plain.data(), 3), 1);
  // The expected first byte is 0x68, binary 01101000. Its top three bits are 011, so out[0] must
  // be 0x60: equal under mask 0xe0 and zero under 0x1f.
  EXPECT_EQ(out[0] & 0xe0, cipher[0] & 0xe0);
  EXPECT_EQ(out[0] & 0x1f, 0);
}

TEST_F(AesClassic, WycheproofCbcPkcs5) {
  aes_evp::check_wycheproof_cbc_pkcs5("aes", "aes_cbc_pkcs5_test.json");
}

// One call, byte by byte and random pieces give the same bytes for every
// mode and key size, in both directions.
TEST_F(AesClassic, SplitCallsGiveTheSameBytes) {
  // The fixed seed gives the same message and the same piece sizes on every run, so a failure can
  // be repeated.
  std::mt19937 rng(7);
  // 203 is 12 blocks of 16 plus 11 bytes, so the stream modes end inside a block; ECB and CBC use
  // the first 192 bytes, exactly 12 blocks.
  bytes message(203);
  for (auto& b : message) b = static_cast<unsigned char>(rng());
  const bytes iv = unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  for (const char* mode : {"ecb", "cbc", "cfb", "cfb1", "cfb8", "ofb", "ctr"}) {
    for (size_t key_bytes : {16u, 24u, 32u}) {
      const EVP_CIPHER* cipher = aes_evp::record(mode, key_bytes);
      const bytes key(key_bytes, static_cast<unsigned char>(key_bytes));
      // ECB and CBC take whole blocks without padding.
      const bytes in(message.begin(),
                     message.begin() + (EVP_CIPHER_block_size(cipher) == 16 ? 192 : 203));
      // The one-call result is the reference for both directions: split encryption must equal it,
      // and split decryption of it must return the input.
      const auto whole = crypt(cipher, key, iv, in, true);
      ASSERT_TRUE(whole.ok) << mode;
      const std::vector<size_t> bytewise(in.size(), 1);
      std::vector<size_t> random_pieces;
      for (size_t at = 0; at < in.size();) {
        // Sizes run from 0 to 39, so empty updates are covered too; a 0 leaves the position where
        // it is and the loop draws again. The last piece may reach past the end of the input: at
        // 190 of 203, a draw of 39 brings the sum to 229.
        random_pieces.push_back(rng() % 40);
        at += random_pieces.back();
      }
      for (const auto& pieces : {bytewise, random_pieces}) {
        EXPECT_EQ(crypt(cipher, key, iv, in, true, pieces).out, whole.out) << mode << key_bytes;
        EXPECT_EQ(crypt(cipher, key, iv, whole.out, false, pieces).out, in) << mode << key_bytes;
      }
    }
  }
}

// A counter that ends in FF FF FF FF carries into the bytes before it.
TEST_F(AesClassic, CounterCarriesPastThirtyTwoBits) {
  const bytes key(16, 0x01);
  const bytes iv = unhex("000000000000000000000000ffffffff");
  // The plaintext is all zeros, so the output is the bare key stream. Its second block must be the
  // encryption of the IV plus one, 00000001 00000000 in the last eight bytes. A counter of only 32
  // bits would wrap to an all-zero block instead.
  const auto out = crypt(EVP_aes_128_ctr(), key, iv, bytes(32), true);
  bytes second(16);
  const bytes next = unhex("00000000000000000000000100000000");
  AES_KEY ks;
  AES_set_encrypt_key(key.data(), 128, &ks);
  AES_encrypt(next.data(), second.data(), &ks);
  EXPECT_EQ(bytes(out.out.begin() + 16, out.out.end()), second);
}

// Key lengths are fixed: another length is refused and the context keeps
// working with its own.
TEST_F(AesClassic, KeyLengthIsFixed) {
  aes_evp::ctx_guard g;
  const bytes key(32, 0x11), iv(16);
  // Only the cipher is set here; the key follows after the length checks, so the refused call
  // meets a context that has no key yet.
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_cbc(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(g.ctx, 32), 0);
  // The refusal must also queue an error. Reading it takes it off the queue.
  EXPECT_NE(ERR_get_error(), 0u);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(g.ctx, 16), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_key_length(g.ctx), 16);
  // The null cipher keeps AES-128-CBC. The buffer holds 32 bytes, but with the key length still 16
  // only its first half is the key.
  EXPECT_EQ(EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key.data(), iv.data()), 1);
  // The stitched records do not exist here.
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha256(), nullptr);
}

}  // namespace
