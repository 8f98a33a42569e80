// ECDSA against the published vectors: Wycheproof's verification files of
// the prime curves (DER and P1363 signatures), and CAVP's key pairs, public
// key validation, signatures with their nonces and verification.
#include <sstream>

#include "vectors.h"

namespace {

using namespace ec_test;
using EcdsaVectorsTest = ec_test::EcOpenerTest;

// Feeds stored test vectors to the EC_KEY and ECDSA calls and compares the answers with the
// recorded ones. Small helpers turn text into what those calls need: a key from point octets, a
// curve and digest from a section name, key pairs with the curve they stand under. Sampling by
// vector_stride thins the records in every test but the public key validation. The CAVP loops
// count what they ran and require more than zero, because a file that yields no usable record
// would otherwise pass in silence.
key_ptr public_key(int nid, const qz_test::bytes& point) {
  key_ptr key(EC_KEY_new_by_curve_name(nid));
  // An unknown curve and refused octets both end in null. The null test stands first, so
  // EC_KEY_oct2key is not reached without a key.
  if (key == nullptr || !EC_KEY_oct2key(key.get(), point.data(), point.size(), nullptr)) {
    return nullptr;
  }
  return key;
}

// r || s of fixed size: the IEEE P1363 form.
int verify_p1363(const qz_test::bytes& dgst, const qz_test::bytes& sig, EC_KEY* key) {
  // Bits of the order rounded up to bytes: 256 gives 32, and 521 gives (521 + 7) / 8 = 66, so a
  // P-521 signature is 132 bytes.
  const size_t n = (static_cast<size_t>(EC_GROUP_order_bits(EC_KEY_get0_group(key))) + 7) / 8;
  // The exact length is required before the buffer is split at n, since both reads below take n
  // bytes unchecked. A wrong length counts as a bad signature, not as an error.
  if (sig.size() != 2 * n) return 0;
  sig_ptr s(ECDSA_SIG_new());
  // ECDSA_SIG_set0 takes over both numbers, so they go in as raw pointers and are freed with s.
  ECDSA_SIG_set0(s.get(), BN_bin2bn(sig.data(), static_cast<int>(n), nullptr),
                 BN_bin2bn(sig.data() + n, static_cast<int>(n), nullptr));
  return ECDSA_do_verify(dgst.data(), static_cast<int>(dgst.size()), s.get(), key);
}

class WycheproofEcdsa : public EcdsaVectorsTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(WycheproofEcdsa, Verify) {
  const std::string file = GetParam();
  const bool p1363 = file.find("p1363") != std::string::npos;
  const qz_test::json doc = qz_test::wycheproof(file);
  qz_test::tally tally;
  int index = 0;
  for (const auto& group : doc["testGroups"].items) {
    const int nid = curve_nid(group["publicKey"]["curve"].str);
    // ASSERT leaves the whole test, so a curve name that curve_nid does not know fails the file
    // instead of skipping the group.
    ASSERT_NE(nid, 0) << group["publicKey"]["curve"].str;
    key_ptr key = public_key(nid, group["publicKey"]["uncompressed"].hex_bytes());
    ASSERT_NE(key, nullptr);
    for (const auto& test : group["tests"].items) {
      // The index runs on across the groups, which spreads the sample over the file: a stride of 4
      // would take tests 0, 4, 8, whichever group they fall in.
      if (index++ % vector_stride != 0) continue;
      const qz_test::bytes dgst = digest(group["sha"].str, test["msg"].hex_bytes());
      const qz_test::bytes sig = test["sig"].hex_bytes();
      const int result =
          p1363 ? verify_p1363(dgst, sig, key.get())
                : ECDSA_verify(0, dgst.data(), static_cast<int>(dgst.size()), sig.data(),
                               static_cast<int>(sig.size()), key.get());
      // A result that is neither "valid" nor "invalid" is tallied but sets no expectation.
      const std::string& expected = test["result"].str;
      tally.count(expected);
      if (expected == "valid") {
        EXPECT_EQ(result, 1) << file << " tcId " << test["tcId"].integer();
      } else if (expected == "invalid") {
        // Not 1 rather than 0: a wrong signature gives 0, while one that cannot be parsed gives
        // -1, and both are refusals.
        EXPECT_NE(result, 1) << file << " tcId " << test["tcId"].integer();
      }
      // A refused signature can leave entries in the error queue; they must not carry over into
      // the next test.
      ERR_clear_error();
    }
  }
  tally.report(file);
}

INSTANTIATE_TEST_SUITE_P(
    PrimeCurves, WycheproofEcdsa,
    ::testing::Values("ecdsa_secp224r1_sha224_test.json", "ecdsa_secp256r1_sha256_test.json",
                      "ecdsa_secp256r1_sha256_p1363_test.json", "ecdsa_secp384r1_sha384_test.json",
                      "ecdsa_secp384r1_sha384_p1363_test.json", "ecdsa_secp521r1_sha512_test.json",
                      "ecdsa_secp256k1_sha256_test.json", "ecdsa_brainpoolP256r1_sha256_test.json",
                      "ecdsa_brainpoolP512r1_sha512_test.json"));

// "[P-256,SHA-384]" or "[P-256]" -> the curve and the digest name; FIPS
// 186-2's files name no digest: theirs is SHA-1.
std::pair<int, std::string> cavp_section(const std::string& section) {
  // "P-256,SHA-384" has its comma at 5 and splits into "P-256" and "SHA-384". Without a comma,
  // find gives npos and substr(0, npos) is the whole section.
  const size_t comma = section.find(',');
  return {curve_nid(section.substr(0, comma)),
          comma == std::string::npos ? "SHA-1" : section.substr(comma + 1)};
}

const char* const cavp_dirs[] = {"FIPS_186-2", "FIPS_186-3"};

// The key-pair files name the curve in a header of its own ("[P-256]")
// followed by others; the records are read with the curve they stand under.
std::vector<std::pair<int, qz_test::nist_record>> key_pairs(const std::string& path) {
  std::vector<std::pair<int, qz_test::nist_record>> out;
  std::istringstream lines(qz_test::read_file(path));
  // Stays 0 until a curve header is met, so records ahead of the first one are skipped by the
  // caller like those of an unknown curve.
  int nid = 0;
  qz_test::nist_record current;
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // A curve header holds neither a blank nor an equals sign; a line such as "[N = 10]" therefore
    // falls to the next branch and leaves nid alone.
    if (line.size() > 2 && line[0] == '[' && line.find_first_of("= ") == std::string::npos) {
      // "[P-256]" has 7 characters, and the 5 from position 1 are the name. This branch does not
      // store the record in hand, so a blank line has to end that record before the header changes
      // nid.
      nid = curve_nid(line.substr(1, line.size() - 2));  // 0 for the binary curves
    } else if (line.empty() || line[0] == '[' || line[0] == '#') {
      // Only a record with a private key is stored, so repeated blank lines and comment lines add
      // nothing.
      if (current.count("d") != 0) out.emplace_back(nid, current);
      current.clear();
    } else if (const size_t eq = line.find(" = "); eq != std::string::npos) {
      // Skips the three characters of " = ": in "d = 1f" eq is 1, the name is "d" and the value
      // starts at 4.
      current[line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  // The last record has no blank line after it when the file ends right there.
  if (current.count("d") != 0) out.emplace_back(nid, current);
  return out;
}

TEST_F(EcdsaVectorsTest, CavpKeyPairs) {
  ctx_ptr ctx(BN_CTX_new());
  for (const char* dir : cavp_dirs) {
    int checked = 0, index = 0;
    for (const auto& [nid, r] : key_pairs(std::string("cavp/asymmetric/ECDSA/") + dir + "/KeyPair.rsp")) {
      if (nid == 0) continue;  // binary curves
      // Counted after the curve filter, so skipped curves do not shift the sample.
      if (index++ % vector_stride != 0) continue;
      key_ptr key(EC_KEY_new_by_curve_name(nid));
      const EC_GROUP* group = EC_KEY_get0_group(key.get());
      ASSERT_TRUE(EC_KEY_set_private_key(key.get(), hex(r.at("d")).get()));
      point_ptr q(EC_POINT_new(group));
      // With the point and its scalar null, only the generator's term is left: q = d·G.
      ASSERT_TRUE(EC_POINT_mul(group, q.get(), EC_KEY_get0_private_key(key.get()), nullptr,
                               nullptr, ctx.get()));
      bn_ptr x(BN_new()), y(BN_new());
      ASSERT_TRUE(EC_POINT_get_affine_coordinates(group, q.get(), x.get(), y.get(), ctx.get()));
      EXPECT_EQ(BN_cmp(x.get(), hex(r.at("Qx")).get()), 0) << dir << " d " << r.at("d");
      EXPECT_EQ(BN_cmp(y.get(), hex(r.at("Qy")).get()), 0) << dir << " d " << r.at("d");
      ++checked;
    }
    EXPECT_GT(checked, 0) << dir;
  }
}

TEST_F(EcdsaVectorsTest, CavpPublicKeyValidation) {
  for (const char* dir : cavp_dirs) {
    int passed = 0, failed = 0;
    for (const auto& r : qz_test::nist_records(std::string("cavp/asymmetric/ECDSA/") + dir + "/PKV.rsp")) {
      const int nid = cavp_section(r.at("SECTION")).first;
      if (nid == 0 || r.count("Qx") == 0) continue;
      key_ptr key(EC_KEY_new_by_curve_name(nid));
      // Only the first letter decides; whatever follows it is just printed on failure.
      const bool expected = r.at("Result")[0] == 'P';
      const bool valid = EC_KEY_set_public_key_affine_coordinates(key.get(), hex(r.at("Qx")).get(),
                                                                  hex(r.at("Qy")).get()) == 1;
      EXPECT_EQ(valid, expected) << dir << " " << r.at("Qx") << " " << r.at("Result");
      (expected ? passed : failed)++;
      ERR_clear_error();
    }
    // Both outcomes must occur: with passing keys alone, a setter that accepted everything would
    // go unnoticed.
    EXPECT_GT(passed, 0);
    EXPECT_GT(failed, 0);
  }
}

// Signatures with the vectors' own nonces: r and k^-1 from k, then the
// signing core with those values.
TEST_F(EcdsaVectorsTest, CavpSignaturesWithGivenNonces) {
  ctx_ptr ctx(BN_CTX_new());
  for (const char* dir : cavp_dirs) {
    int checked = 0, index = 0;
    for (const auto& r : qz_test::nist_records(std::string("cavp/asymmetric/ECDSA/") + dir + "/SigGen.txt")) {
      const auto [nid, md] = cavp_section(r.at("SECTION"));
      if (nid == 0 || r.count("k") == 0) continue;
      if (index++ % vector_stride != 0) continue;
      key_ptr key(EC_KEY_new_by_curve_name(nid));
      const EC_GROUP* group = EC_KEY_get0_group(key.get());
      ASSERT_TRUE(EC_KEY_set_private_key(key.get(), hex(r.at("d")).get()));
      bn_ptr k = hex(r.at("k"));
      point_ptr kg(EC_POINT_new(group));
      bn_ptr x(BN_new());
      ASSERT_TRUE(EC_POINT_mul(group, kg.get(), k.get(), nullptr, nullptr, ctx.get()));
      ASSERT_TRUE(EC_POINT_get_affine_coordinates(group, kg.get(), x.get(), nullptr, ctx.get()));
      // x is reduced modulo the field prime, which can exceed the order, so r needs a second
      // reduction: with order 7, x = 9 gives r = 2.
      BN_nnmod(x.get(), x.get(), EC_GROUP_get0_order(group), ctx.get());
      // Null as the result makes BN_mod_inverse allocate the number, which kinv then owns.
      bn_ptr kinv(BN_mod_inverse(nullptr, k.get(), EC_GROUP_get0_order(group), ctx.get()));
      const qz_test::bytes dgst = digest(md, qz_test::unhex(r.at("Msg")));
      // Given both k^-1 and r, the signing core draws no nonce of its own, so the result is fixed
      // and can be compared with R and S.
      sig_ptr sig(ECDSA_do_sign_ex(dgst.data(), static_cast<int>(dgst.size()), kinv.get(), x.get(),
                                   key.get()));
      ASSERT_NE(sig, nullptr);
      EXPECT_EQ(BN_cmp(ECDSA_SIG_get0_r(sig.get()), hex(r.at("R")).get()), 0) << dir << " " << r.at("d");
      EXPECT_EQ(BN_cmp(ECDSA_SIG_get0_s(sig.get()), hex(r.at("S")).get()), 0) << dir << " " << r.at("d");
      ++checked;
    }
    EXPECT_GT(checked, 0) << dir;
  }
}

TEST_F(EcdsaVectorsTest, CavpVerification) {
  for (const char* dir : cavp_dirs) {
    int checked = 0, index = 0;
    for (const auto& r : qz_test::nist_records(std::string("cavp/asymmetric/ECDSA/") + dir + "/SigVer.rsp")) {
      const auto [nid, md] = cavp_section(r.at("SECTION"));
      if (nid == 0 || r.count("Qx") == 0) continue;
      if (index++ % vector_stride != 0) continue;
      key_ptr key(EC_KEY_new_by_curve_name(nid));
      // Some records may carry a key that is itself refused. That leaves result at 0, which counts
      // as a failed verification.
      const bool key_ok = EC_KEY_set_public_key_affine_coordinates(key.get(), hex(r.at("Qx")).get(),
                                                                   hex(r.at("Qy")).get()) == 1;
      int result = 0;
      if (key_ok) {
        sig_ptr sig(ECDSA_SIG_new());
        // release() hands each number to the signature; with get() both the signature and the
        // temporary would free it.
        ECDSA_SIG_set0(sig.get(), hex(r.at("R")).release(), hex(r.at("S")).release());
        const qz_test::bytes dgst = digest(md, qz_test::unhex(r.at("Msg")));
        result = ECDSA_do_verify(dgst.data(), static_cast<int>(dgst.size()), sig.get(), key.get());
      }
      EXPECT_EQ(result == 1, r.at("Result")[0] == 'P') << dir << " " << r.at("Msg").substr(0, 16);
      ERR_clear_error();
      ++checked;
    }
    EXPECT_GT(checked, 0) << dir;
  }
}

// secp256k1 signatures of the CAVP collection: the key pair and the
// signature each checked.
TEST_F(EcdsaVectorsTest, CavpSecp256k1Signatures) {
  ctx_ptr ctx(BN_CTX_new());
  int checked = 0, index = 0;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/ECDSA/SECP256K1/SigGen.txt")) {
    if (r.count("d") == 0) continue;
    // A stride four times as wide as in the other tests: with vector_stride 1 it takes records 0,
    // 4, 8.
    if (index++ % (vector_stride * 4) != 0) continue;
    key_ptr key(EC_KEY_new_by_curve_name(714));
    ASSERT_TRUE(EC_KEY_set_private_key(key.get(), hex(r.at("d")).get()));
    // The private key is already set, so the check made by this setter also compares d·G with the
    // point. In the other order the pair would not be matched.
    ASSERT_TRUE(EC_KEY_set_public_key_affine_coordinates(key.get(), hex(r.at("Qx")).get(),
                                                         hex(r.at("Qy")).get()));
    sig_ptr sig(ECDSA_SIG_new());
    ECDSA_SIG_set0(sig.get(), hex(r.at("R")).release(), hex(r.at("S")).release());
    const qz_test::bytes dgst = digest(cavp_section(r.at("SECTION")).second, qz_test::unhex(r.at("Msg")));
    EXPECT_EQ(ECDSA_do_verify(dgst.data(), static_cast<int>(dgst.size()), sig.get(), key.get()), 1)
        << r.at("d");
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
