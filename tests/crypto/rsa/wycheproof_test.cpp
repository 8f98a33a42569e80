// Published vectors: PKCS#1 v1.5 decryption and signature verification.
#include "rsa_support.h"
#include "tolvane/sha.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaWycheproofTest = rsa_test::RsaOpenerTest;

// The hash, nid and length must describe the same digest. The name is a vector file in the
// verification tests, but the digest's name in the signature generation test.
struct signature_file {
  const char* name;
  unsigned char* (*hash)(const unsigned char*, size_t, unsigned char*);
  int nid;
  unsigned int length;
};

TEST_F(RsaWycheproofTest, Pkcs1Decryption) {
  qz_test::json file = qz_test::wycheproof("rsa_pkcs1_2048_test.json");
  for (const auto& group : file["testGroups"].items) {
    rsa_ptr rsa = key_from_json(group["privateKey"]);
    ASSERT_EQ(RSA_check_key(rsa.get()), 1);
    const auto& tests = group["tests"].items;
    // Where sampling is on, the step of 9 visits records 0, 9, 18 and so on; otherwise every
    // record runs.
    for (size_t t = 0; t < tests.size(); t += sample_step) {
      const auto& test = tests[t];
      bytes ct = test["ct"].hex_bytes(), out(static_cast<size_t>(RSA_size(rsa.get())));
      // Errors of earlier records would otherwise spoil the check that a valid decryption leaves
      // the queue empty.
      ERR_clear_error();
      int len = RSA_private_decrypt(static_cast<int>(ct.size()), ct.data(), out.data(), rsa.get(),
                                    RSA_PAD_PKCS1);
      if (test["result"].str == "valid") {
        ASSERT_GE(len, 0) << test["tcId"].integer();
        out.resize(static_cast<size_t>(len));
        EXPECT_EQ(qz_test::hex(out), qz_test::hex(test["msg"].hex_bytes())) << test["tcId"].integer();
        EXPECT_EQ(ERR_peek_last_error(), 0u);
      } else {
        // Every other result must give -1; a length of 0 is a valid empty message.
        EXPECT_EQ(len, -1) << test["tcId"].integer();
      }
    }
  }
}

// Joins the opener set-up with a file parameter, so each vector file runs as a test of its own.
class RsaSignatureFileTest : public rsa_test::RsaOpenerTest,
                             public testing::WithParamInterface<signature_file> {};

TEST_P(RsaSignatureFileTest, VerifiesAsPublished) {
  const signature_file& f = GetParam();
  qz_test::json file = qz_test::wycheproof(f.name);
  for (const auto& group : file["testGroups"].items) {
    // A public record has no private exponent or primes, so the key holds the modulus and public
    // exponent alone.
    rsa_ptr rsa = key_from_json(group["publicKey"]);
    const auto& tests = group["tests"].items;
    for (size_t t = 0; t < tests.size(); t += sample_step) {
      const auto& test = tests[t];
      bytes msg = test["msg"].hex_bytes(), sig = test["sig"].hex_bytes();
      // Room for SHA-512, the longest digest used; f.length tells how many bytes count.
      unsigned char digest[64];
      f.hash(msg.data(), msg.size(), digest);
      int ok = RSA_verify(f.nid, digest, f.length, sig.data(), static_cast<unsigned int>(sig.size()),
                          rsa.get());
      // "acceptable" records are legacy encodings this verifier refuses.
      EXPECT_EQ(ok, test["result"].str == "valid" ? 1 : 0) << f.name << " " << test["tcId"].integer();
    }
  }
}

// The three digests are 32, 48 and 64 bytes long, each paired with its one-shot hash function.
INSTANTIATE_TEST_SUITE_P(
    Files, RsaSignatureFileTest,
    testing::Values(signature_file{"rsa_signature_2048_sha256_test.json", SHA256, 672, 32},
                    signature_file{"rsa_signature_3072_sha384_test.json", SHA384, 673, 48},
                    signature_file{"rsa_signature_4096_sha512_test.json", SHA512, 674, 64}));

// PKCS#1 v1.5 signing uses no randomness, so the signature can be compared byte for byte with the
// published one.
TEST_F(RsaWycheproofTest, Pkcs1SignatureGeneration) {
  qz_test::json file = qz_test::wycheproof("rsa_pkcs1_3072_sig_gen_test.json");
  const signature_file hashes[] = {{"SHA-256", SHA256, 672, 32},
                                   {"SHA-384", SHA384, 673, 48},
                                   {"SHA-512", SHA512, 674, 64}};
  for (const auto& group : file["testGroups"].items) {
    rsa_ptr rsa = key_from_json(group["privateKey"]);
    const signature_file* h = nullptr;
    // The pointer refers into the local table and stays null for an unlisted digest, which the
    // assertion below catches before it is used.
    for (const auto& candidate : hashes)
      if (group["sha"].str == candidate.name) h = &candidate;
    ASSERT_NE(h, nullptr) << group["sha"].str;
    const auto& tests = group["tests"].items;
    for (size_t t = 0; t < tests.size(); t += sample_step) {
      const auto& test = tests[t];
      // Only valid records carry a signature that signing should reproduce. Sampling comes first,
      // so a skipped record is not replaced by another.
      if (test["result"].str != "valid") continue;
      bytes msg = test["msg"].hex_bytes();
      unsigned char digest[64];
      h->hash(msg.data(), msg.size(), digest);
      bytes sig(static_cast<size_t>(RSA_size(rsa.get())));
      unsigned int siglen = 0;
      ASSERT_EQ(RSA_sign(h->nid, digest, h->length, sig.data(), &siglen, rsa.get()), 1);
      sig.resize(siglen);
      EXPECT_EQ(qz_test::hex(sig), qz_test::hex(test["sig"].hex_bytes())) << test["tcId"].integer();
    }
  }
}

}  // namespace
