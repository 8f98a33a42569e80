// OAEP and PSS: published vectors and the edge cases of the encodings.
#include <vector>

#include "rsa_support.h"
#include "tolvane/evp.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaOaepPssTest = rsa_test::RsaOpenerTest;

// Tests the padding encoders and decoders mostly apart from the RSA operation. For the published
// files, RSA runs without padding to expose the encoded block, which then goes to the OAEP or PSS
// check together with the group's digests. The remaining tests build blocks themselves and probe
// the limits: the longest message, the salt lengths and single damaged bytes. They compare the
// error reason as well as the result, since different faults must be told apart in PSS.
class RsaOaepFileTest : public rsa_test::RsaOpenerTest, public testing::WithParamInterface<const char*> {};

TEST_P(RsaOaepFileTest, DecryptsAsPublished) {
  qz_test::json file = qz_test::wycheproof(GetParam());
  for (const auto& group : file["testGroups"].items) {
    if (group["keySize"].integer() > largest_sampled_key) continue;
    rsa_ptr rsa = key_with_other_primes(group["privateKey"]);
    const EVP_MD* md = digest_named(group["sha"].str);
    const EVP_MD* mgf1 = digest_named(group["mgfSha"].str);
    const auto& tests = group["tests"].items;
    int num = RSA_size(rsa.get());
    for (size_t i = 0; i < tests.size(); i += sample_step) {
      const auto& test = tests[i];
      bytes ct = test["ct"].hex_bytes(), label = test["label"].hex_bytes();
      bytes em(static_cast<size_t>(num)), out(static_cast<size_t>(num));
      // Decryption and decoding are separate steps because RSA_private_decrypt has no parameters
      // for the digests or the label.
      int len = RSA_private_decrypt(static_cast<int>(ct.size()), ct.data(), em.data(), rsa.get(),
                                    RSA_PAD_NONE);
      // A ciphertext the raw operation refuses counts as a decoding failure, so em is never
      // examined in that case.
      int mlen = len < 0 ? -1
                         : RSA_padding_check_PKCS1_OAEP_mgf1(out.data(), num, em.data(), len, num,
                                                             label.data(),
                                                             static_cast<int>(label.size()), md, mgf1);
      // Only "invalid" demands a refusal; any other result must decrypt to the published message.
      if (test["result"].str == "invalid") {
        EXPECT_EQ(mlen, -1) << GetParam() << " " << test["tcId"].integer();
        continue;
      }
      ASSERT_GE(mlen, 0) << GetParam() << " " << test["tcId"].integer();
      out.resize(static_cast<size_t>(mlen));
      EXPECT_EQ(qz_test::hex(out), qz_test::hex(test["msg"].hex_bytes())) << test["tcId"].integer();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RsaOaepFileTest,
                         testing::Values("rsa_oaep_2048_sha1_mgf1sha1_test.json",
                                         "rsa_oaep_2048_sha256_mgf1sha256_test.json",
                                         "rsa_oaep_3072_sha512_mgf1sha512_test.json",
                                         "rsa_three_primes_oaep_2048_sha1_mgf1sha1_test.json",
                                         "rsa_oaep_misc_test.json"));

class RsaPssFileTest : public rsa_test::RsaOpenerTest, public testing::WithParamInterface<const char*> {};

TEST_P(RsaPssFileTest, VerifiesAsPublished) {
  qz_test::json file = qz_test::wycheproof(GetParam());
  for (const auto& group : file["testGroups"].items) {
    rsa_ptr rsa = key_from_json(group["publicKey"]);
    const EVP_MD* md = digest_named(group["sha"].str);
    const EVP_MD* mgf1 = digest_named(group["mgfSha"].str);
    int slen = group["sLen"].integer();
    int num = RSA_size(rsa.get());
    const auto& tests = group["tests"].items;
    for (size_t i = 0; i < tests.size(); i += sample_step) {
      const auto& test = tests[i];
      bytes msg = test["msg"].hex_bytes(), sig = test["sig"].hex_bytes();
      unsigned char digest[EVP_MAX_MD_SIZE];
      ASSERT_EQ(EVP_Digest(msg.data(), msg.size(), digest, nullptr, md, nullptr), 1);
      bytes em(static_cast<size_t>(num));
      int ok = 0;
      // The length is compared first because RSA_public_decrypt is told to read num bytes from
      // sig. A signature of another length leaves ok at 0, as does one the raw operation rejects.
      if (static_cast<int>(sig.size()) == num &&
          RSA_public_decrypt(num, sig.data(), em.data(), rsa.get(), RSA_PAD_NONE) == num)
        ok = RSA_verify_PKCS1_PSS_mgf1(rsa.get(), digest, md, mgf1, em.data(), slen);
      EXPECT_EQ(ok, test["result"].str == "valid" ? 1 : 0) << GetParam() << " " << test["tcId"].integer();
      ERR_clear_error();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RsaPssFileTest,
                         testing::Values("rsa_pss_2048_sha1_mgf1_20_test.json",
                                         "rsa_pss_2048_sha256_mgf1_32_test.json",
                                         "rsa_pss_4096_sha512_mgf1_64_test.json",
                                         "rsa_pss_misc_test.json"));

TEST_F(RsaOaepPssTest, OaepCapacityAndLabel) {
  constexpr int num = 128;
  bytes to(num), msg(87, 0x42), out(num);
  // The default digest is SHA-1 with 20 bytes, so a 128-byte block holds 128 - 2 * 20 - 2 = 86
  // message bytes. The call further down with 87 is one too many.
  ASSERT_EQ(RSA_padding_add_PKCS1_OAEP(to.data(), num, msg.data(), 86, nullptr, 0), 1);
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP(out.data(), num, to.data(), num, num, nullptr, 0), 86);
  const unsigned char label[] = {1, 2, 3};
  // The label's hash is part of the block, so a different label fails with the general decoding
  // error.
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP(out.data(), num, to.data(), num, num, label, 3), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_OAEP_DECODING_ERROR);
  EXPECT_EQ(RSA_padding_add_PKCS1_OAEP(to.data(), num, msg.data(), 87, nullptr, 0), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  // Even an empty message needs 2 * 20 + 2 = 42 bytes, one more than offered.
  EXPECT_EQ(RSA_padding_add_PKCS1_OAEP(to.data(), 41, msg.data(), 0, nullptr, 0), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  // The message must fit the output.
  bytes short_out(10, 0xee);
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP(short_out.data(), 10, to.data(), num, num, nullptr, 0), -1);
  // The 86-byte message does not fit in 10 bytes, and the refusal must leave the output as it was.
  EXPECT_EQ(short_out, bytes(10, 0xee));
}

TEST_F(RsaOaepPssTest, Mgf1WritesExactlyTheRequestedLength) {
  const unsigned char seed[] = "seed";
  // SHA-256 yields 32 bytes at a time, so 70 bytes take two full blocks and 6 bytes of a third.
  // The 4 extra bytes catch a third block written in full.
  bytes mask(70 + 4, 0xee), longer(100);
  // PKCS1_MGF1 returns 0 for success, unlike most calls here.
  ASSERT_EQ(PKCS1_MGF1(mask.data(), 70, seed, 4, EVP_sha256()), 0);
  ASSERT_EQ(PKCS1_MGF1(longer.data(), 100, seed, 4, EVP_sha256()), 0);
  // Each block depends on the seed and a counter, not on the total length, so a shorter mask is a
  // prefix of a longer one.
  EXPECT_TRUE(std::equal(mask.begin(), mask.begin() + 70, longer.begin()));
  EXPECT_EQ(bytes(mask.begin() + 70, mask.end()), bytes(4, 0xee));
}

TEST_F(RsaOaepPssTest, OaepThroughTheKeyOperations) {
  rsa_ptr rsa = generated_key(1024);
  int num = RSA_size(rsa.get());
  const unsigned char msg[] = "oaep";
  bytes ct(static_cast<size_t>(num)), out(static_cast<size_t>(num));
  ASSERT_EQ(RSA_public_encrypt(sizeof msg, msg, ct.data(), rsa.get(), RSA_PAD_OAEP), num);
  ERR_clear_error();
  EXPECT_EQ(RSA_private_decrypt(num, ct.data(), out.data(), rsa.get(), RSA_PAD_OAEP),
            static_cast<int>(sizeof msg));
  // Success must leave the error queue empty, not just return the right length.
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  ct[5] ^= 1;
  EXPECT_EQ(RSA_private_decrypt(num, ct.data(), out.data(), rsa.get(), RSA_PAD_OAEP), -1);
}

TEST_F(RsaOaepPssTest, PssSaltLengths) {
  struct pss_case {
    int bits;
    int encode_slen;
    int verify_slen;
    int result;
    int reason;
  };
  // The largest salt is the encoded length less the 32-byte hash and 2 bytes: 128 - 32 - 2 = 94.
  // For encoding, PSS_SALT_AUTO means that maximum too; for verifying, it accepts the length
  // found. PSS_SALT_DIGEST requires 32 bytes and so refuses an empty salt, and -4 is no valid
  // setting.
  const pss_case cases[] = {
      {1024, PSS_SALT_MAX, 128 - 32 - 2, 1, 0},
      {1024, PSS_SALT_AUTO, PSS_SALT_MAX, 1, 0},
      {1025, PSS_SALT_MAX, 129 - 1 - 32 - 2, 1, 0},
      {1024, 0, 0, 1, 0},
      {1024, 0, PSS_SALT_AUTO, 1, 0},
      {1024, 0, PSS_SALT_DIGEST, 0, RSA_R_SLEN_CHECK_FAILED},
      {1024, 32, -4, 0, RSA_R_SLEN_CHECK_FAILED},
  };
  for (const auto& c : cases) {
    rsa_ptr rsa = generated_key(c.bits, 2, static_cast<std::uint64_t>(c.bits));
    int num = RSA_size(rsa.get());
    unsigned char digest[32] = {9};
    bytes em(static_cast<size_t>(num));
    ASSERT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(rsa.get(), em.data(), digest, EVP_sha256(), nullptr,
                                             c.encode_slen),
              1);
    // PSS encodes one bit less than the modulus has. At 1025 bits that is 1024 bits, or 128 bytes
    // in a 129-byte block, so the first byte is a zero and the largest salt is again 94.
    if (c.bits % 8 == 1) EXPECT_EQ(em[0], 0);
    ERR_clear_error();
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(rsa.get(), digest, EVP_sha256(), nullptr, em.data(),
                                        c.verify_slen),
              c.result)
        << c.bits << " " << c.encode_slen << " " << c.verify_slen;
    if (c.reason != 0) EXPECT_EQ(last_rsa_reason(), c.reason);
  }
  rsa_ptr rsa = generated_key(1024);
  unsigned char digest[32] = {};
  bytes em(128);
  // The encoder refuses the unknown negative length as well, with the same reason as the verifier.
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS(rsa.get(), em.data(), digest, EVP_sha256(), -4), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_SLEN_CHECK_FAILED);
}

TEST_F(RsaOaepPssTest, PssRefusesMalformedBlocks) {
  rsa_ptr rsa = generated_key(1024);
  unsigned char digest[32] = {1};
  bytes em(128), again(128);
  ASSERT_EQ(RSA_padding_add_PKCS1_PSS(rsa.get(), em.data(), digest, EVP_sha256(), 32), 1);
  ASSERT_EQ(RSA_padding_add_PKCS1_PSS(rsa.get(), again.data(), digest, EVP_sha256(), 32), 1);
  // The salt is random, so one digest gives two different blocks, and both must verify.
  EXPECT_NE(em, again);
  EXPECT_EQ(RSA_verify_PKCS1_PSS(rsa.get(), digest, EVP_sha256(), again.data(), 32), 1);
  // Each case flips bits of one byte: the trailer, the top bit, a bit of
  // the salt, a bit of the zero run before the 0x01.
  struct bad_case {
    int index;
    unsigned char flip;
    int reason;
  };
  // Bytes 0 to 94 are the masked DB, 95 to 126 the hash H, and 127 the trailer. In DB, 62 zeros
  // come first, then 0x01 at 62 and the salt from 63. Flipping byte 80 alters the salt and so the
  // hash. Flipping byte 60 puts a 0x01 there, which makes the salt appear 94 - 60 = 34 bytes long
  // instead of 32.
  const bad_case cases[] = {
      {127, 0x07, RSA_R_LAST_OCTET_INVALID},
      {0, 0x80, RSA_R_FIRST_OCTET_INVALID},
      {80, 0x01, RSA_R_BAD_SIGNATURE},
      {60, 0x01, RSA_R_SLEN_CHECK_FAILED},
  };
  for (const auto& c : cases) {
    // Every case starts from the intact block, so exactly one byte is wrong each time.
    bytes b = em;
    b[static_cast<size_t>(c.index)] ^= c.flip;
    ERR_clear_error();
    EXPECT_EQ(RSA_verify_PKCS1_PSS(rsa.get(), digest, EVP_sha256(), b.data(), 32), 0) << c.index;
    EXPECT_EQ(last_rsa_reason(), c.reason) << c.index;
  }
  // DB all zero: the mask of H written over maskedDB.
  bytes zero_db = em;
  // Unmasking XORs this same mask over the first 95 bytes, and a value XORed with itself is zero.
  // H, at offset 95, stays as it was.
  PKCS1_MGF1(zero_db.data(), 128 - 32 - 1, em.data() + 128 - 33, 32, EVP_sha256());
  // The unused top bit has to be clear, or the block would be refused for its first octet before
  // DB is looked at.
  zero_db[0] &= 0x7f;
  // PSS_SALT_AUTO makes the verifier find the salt by its 0x01 marker, and an all-zero DB has
  // none.
  EXPECT_EQ(RSA_verify_PKCS1_PSS(rsa.get(), digest, EVP_sha256(), zero_db.data(), PSS_SALT_AUTO), 0);
  EXPECT_EQ(last_rsa_reason(), RSA_R_SLEN_RECOVERY_FAILED);
}

}  // namespace
