// NIST CAVP PKCS#1 v1.5 signature files: the generation file's signatures
// (its keys come without private exponents) and the verification file's
// verdicts.
#include <vector>

#include "rsa_support.h"
#include "tolvane/evp.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaCavpTest = rsa_test::RsaOpenerTest;

// Replays NIST response records against RSA_verify. Both tests walk the records in file order,
// because a modulus record applies to the message records after it until the next modulus appears.
// Each sampled message is hashed with the digest its record names, and the digest, not the
// message, goes to RSA_verify. A final count above zero keeps an empty or misread file from
// passing.
const EVP_MD* cavp_digest(const std::string& name) {
  const std::pair<const char*, const EVP_MD* (*)()> names[] = {
      {"SHA1", EVP_sha1},     {"SHA224", EVP_sha224}, {"SHA256", EVP_sha256},
      {"SHA384", EVP_sha384}, {"SHA512", EVP_sha512},
  };
  for (const auto& [text, md] : names)
    if (name == text) return md();
  ADD_FAILURE() << "digest " << name;
  return EVP_sha1();
}

// The buffer has room for the largest digest and is then cut to the length EVP_Digest reports,
// since callers pass size() on as the digest length.
bytes digest_of(const bytes& msg, const EVP_MD* md) {
  bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, md, nullptr), 1);
  out.resize(len);
  return out;
}

BIGNUM* field_bn(const qz_test::nist_record& r, const char* name) { return hex_bn(r.at(name)); }

TEST_F(RsaCavpTest, GeneratedSignaturesVerify) {
  auto records = qz_test::nist_records("cavp/asymmetric/RSA/FIPS_186-2/SigGen15_186-3.rsp");
  rsa_ptr rsa;
  size_t checked = 0, index = 0;
  for (const auto& r : records) {
    // A record with n but no Msg starts a new key, which the following messages share.
    if (r.count("n") != 0 && r.count("Msg") == 0) {
      rsa.reset(RSA_new());
      RSA_set0_key(rsa.get(), field_bn(r, "n"), field_bn(r, "e"), nullptr);
      continue;
    }
    // The short circuit means index counts only message records, so key records do not shift the
    // sampling.
    if (r.count("Msg") == 0 || index++ % sample_step != 0) continue;
    ASSERT_NE(rsa, nullptr);
    const EVP_MD* md = cavp_digest(r.at("SHAAlg"));
    bytes digest = digest_of(qz_test::unhex(r.at("Msg")), md);
    bytes sig = qz_test::unhex(r.at("S"));
    EXPECT_EQ(RSA_verify(EVP_MD_type(md), digest.data(), static_cast<unsigned>(digest.size()),
                         sig.data(), static_cast<unsigned>(sig.size()), rsa.get()),
              1);
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

TEST_F(RsaCavpTest, SignatureVerification) {
  auto records = qz_test::nist_records("cavp/asymmetric/RSA/FIPS_186-2/SigVer15_186-3.rsp");
  bn_ptr n;
  size_t checked = 0, index = 0;
  for (const auto& r : records) {
    if (r.count("n") != 0) n.reset(field_bn(r, "n"));
    if (r.count("Result") == 0 || index++ % sample_step != 0) continue;
    rsa_ptr rsa(RSA_new());
    // The key takes ownership of what it is given, so it gets a copy of n, which later records
    // still need; e comes with each record.
    RSA_set0_key(rsa.get(), BN_dup(n.get()), field_bn(r, "e"), nullptr);
    const EVP_MD* md = cavp_digest(r.at("SHAAlg"));
    bytes digest = digest_of(qz_test::unhex(r.at("Msg")), md);
    bytes sig = qz_test::unhex(r.at("S"));
    int ok = RSA_verify(EVP_MD_type(md), digest.data(), static_cast<unsigned>(digest.size()),
                        sig.data(), static_cast<unsigned>(sig.size()), rsa.get());
    EXPECT_EQ(ok, r.at("Result")[0] == 'P' ? 1 : 0) << r.at("Result");
    ERR_clear_error();
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
