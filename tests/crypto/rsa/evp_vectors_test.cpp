// Published vectors through the public-key layer: PKCS#1 v1.5 and PSS
// signatures with EVP_DigestSign and EVP_DigestVerify, OAEP with
// EVP_PKEY_decrypt, the settings given as text controls.
#include <string>

#include "pkey_support.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;

// Runs Wycheproof files through the EVP calls, one parameterised test per file name. A group
// supplies the key and digests, and every sample_step-th test in it supplies a message with its
// signature or ciphertext. Signature groups go through digest_verify, which picks the padding from
// the group's fields, while OAEP tests configure a decryption context themselves. In both cases
// initialisation must come before the text controls, and the controls before the operation.
class RsaEvpFileTest : public RsaOpenerTest, public testing::WithParamInterface<const char*> {};

// Control calls can return zero or a negative value on refusal, so only a positive result counts
// as set.
bool set_text(EVP_PKEY_CTX* ctx, const char* name, const std::string& value) {
  return EVP_PKEY_CTX_ctrl_str(ctx, name, value.c_str()) > 0;
}

// Returns -1 if initialisation or a control fails, otherwise whatever EVP_DigestVerify answers.
// The caller treats only 1 as an accepted signature.
int digest_verify(EVP_PKEY* pkey, const EVP_MD* md, const qz_test::json& group, const bytes& msg,
                  const bytes& sig) {
  mctx_ptr mctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  // pctx is borrowed from mctx and goes away with it, so it is used for settings here and not
  // freed.
  if (EVP_DigestVerifyInit(mctx.get(), &pctx, md, nullptr, pkey) != 1) return -1;
  // Only PSS groups name an MGF1 digest; other groups keep the default PKCS#1 v1.5 padding. The
  // mode is set first because the salt length and MGF1 digest are settings of PSS.
  if (group["mgfSha"].kind == qz_test::json::string) {
    if (!set_text(pctx, "rsa_padding_mode", "pss") ||
        !set_text(pctx, "rsa_pss_saltlen", std::to_string(group["sLen"].integer())) ||
        !set_text(pctx, "rsa_mgf1_md", digest_text(group["mgfSha"].str)))
      return -1;
  }
  return EVP_DigestVerify(mctx.get(), sig.data(), sig.size(), msg.data(), msg.size());
}

TEST_P(RsaEvpFileTest, SignaturesVerifyAsPublished) {
  qz_test::json file = qz_test::wycheproof(GetParam());
  for (const auto& group : file["testGroups"].items) {
    pkey_ptr pkey = pkey_of(key_from_json(group["publicKey"]));
    const EVP_MD* md = digest_named(group["sha"].str);
    const auto& tests = group["tests"].items;
    for (size_t i = 0; i < tests.size(); i += sample_step) {
      const auto& test = tests[i];
      int ok = digest_verify(pkey.get(), md, group, test["msg"].hex_bytes(), test["sig"].hex_bytes());
      // Comparing ok == 1 folds 0 and negative results into one rejection. Any published result
      // other than "valid" is expected to be rejected.
      EXPECT_EQ(ok == 1, test["result"].str == "valid") << GetParam() << " " << test["tcId"].integer();
      ERR_clear_error();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RsaEvpFileTest,
                         testing::Values("rsa_pss_2048_sha1_mgf1_20_test.json",
                                         "rsa_pss_2048_sha256_mgf1_32_test.json",
                                         "rsa_pss_4096_sha512_mgf1_64_test.json", "rsa_pss_misc_test.json",
                                         "rsa_signature_2048_sha256_test.json",
                                         "rsa_signature_3072_sha384_test.json",
                                         "rsa_signature_4096_sha512_test.json"));

class RsaEvpOaepFileTest : public RsaOpenerTest, public testing::WithParamInterface<const char*> {};

TEST_P(RsaEvpOaepFileTest, DecryptsAsPublished) {
  qz_test::json file = qz_test::wycheproof(GetParam());
  for (const auto& group : file["testGroups"].items) {
    // Groups with keys above the size limit are skipped whole, before their key is built.
    if (group["keySize"].integer() > largest_sampled_key) continue;
    pkey_ptr pkey = pkey_of(key_with_other_primes(group["privateKey"]));
    const auto& tests = group["tests"].items;
    for (size_t i = 0; i < tests.size(); i += sample_step) {
      const auto& test = tests[i];
      // Each test gets a new context, so a label set for one ciphertext cannot carry over to the
      // next, which may have none.
      pctx_ptr ctx = context_for(pkey.get(), EVP_PKEY_decrypt_init);
      ASSERT_TRUE(set_text(ctx.get(), "rsa_padding_mode", "oaep"));
      ASSERT_TRUE(set_text(ctx.get(), "rsa_oaep_md", digest_text(group["sha"].str)));
      ASSERT_TRUE(set_text(ctx.get(), "rsa_mgf1_md", digest_text(group["mgfSha"].str)));
      // The label is handed over as the hex text found in the file, not as decoded bytes.
      if (!test["label"].str.empty()) ASSERT_TRUE(set_text(ctx.get(), "rsa_oaep_label", test["label"].str));
      bytes ct = test["ct"].hex_bytes(), out(static_cast<size_t>(EVP_PKEY_size(pkey.get())));
      // outlen is the buffer's capacity on entry and the message length after success.
      size_t outlen = out.size();
      int ok = EVP_PKEY_decrypt(ctx.get(), out.data(), &outlen, ct.data(), ct.size());
      if (test["result"].str == "invalid") {
        EXPECT_LE(ok, 0) << GetParam() << " " << test["tcId"].integer();
        EXPECT_EQ(outlen, out.size()) << "a failed decryption leaves the length";
      } else {
        // Everything not marked "invalid" must decrypt, and this has to stop the test on failure
        // because outlen is used as a length just below.
        ASSERT_EQ(ok, 1) << GetParam() << " " << test["tcId"].integer();
        out.resize(outlen);
        EXPECT_EQ(qz_test::hex(out), qz_test::hex(test["msg"].hex_bytes())) << test["tcId"].integer();
      }
      ERR_clear_error();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RsaEvpOaepFileTest,
                         testing::Values("rsa_oaep_2048_sha1_mgf1sha1_test.json",
                                         "rsa_oaep_2048_sha256_mgf1sha256_test.json",
                                         "rsa_oaep_3072_sha512_mgf1sha512_test.json",
                                         "rsa_three_primes_oaep_2048_sha1_mgf1sha1_test.json",
                                         "rsa_oaep_misc_test.json"));

// PKCS#1 v1.5 signing uses no random salt, so the same key, digest and message give the same bytes
// and the signature can be compared with the published one directly. PSS signatures could only be
// checked by verifying them.
TEST_F(RsaOpenerTest, EvpPkcs1SignatureGeneration) {
  qz_test::json file = qz_test::wycheproof("rsa_pkcs1_3072_sig_gen_test.json");
  for (const auto& group : file["testGroups"].items) {
    pkey_ptr pkey = pkey_of(key_from_json(group["privateKey"]));
    const EVP_MD* md = digest_named(group["sha"].str);
    const auto& tests = group["tests"].items;
    for (size_t t = 0; t < tests.size(); t += sample_step) {
      const auto& test = tests[t];
      if (test["result"].str != "valid") continue;
      bytes msg = test["msg"].hex_bytes(), sig(static_cast<size_t>(EVP_PKEY_size(pkey.get())));
      mctx_ptr mctx(EVP_MD_CTX_new());
      ASSERT_EQ(EVP_DigestSignInit(mctx.get(), nullptr, md, nullptr, pkey.get()), 1);
      size_t siglen = sig.size();
      ASSERT_EQ(EVP_DigestSign(mctx.get(), sig.data(), &siglen, msg.data(), msg.size()), 1);
      // siglen went in as the capacity and now holds the bytes written, so the buffer is trimmed
      // before the comparison.
      sig.resize(siglen);
      EXPECT_EQ(qz_test::hex(sig), qz_test::hex(test["sig"].hex_bytes())) << test["tcId"].integer();
    }
  }
}

}  // namespace
