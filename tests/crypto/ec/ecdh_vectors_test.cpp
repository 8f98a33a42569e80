// ECDH against the published vectors: Wycheproof's files of the prime
// curves, CAVP's static-unified validity tests and the RFC 7027 values.
#include "vectors.h"

namespace {

using namespace ec_test;
using EcdhVectorsTest = ec_test::EcOpenerTest;

// The shared secret of our private key with the peer's point, or empty.
qz_test::bytes agree(EC_KEY* key, const EC_POINT* peer) {
  const EC_GROUP* group = EC_KEY_get0_group(key);
  // Rounds the field size up to whole bytes: 521 bits give (521 + 7) / 8 = 66.
  qz_test::bytes out((static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8);
  // No key derivation function is passed, so the output is the raw x coordinate of the shared
  // point, the form in which the vector files give it.
  const int n = ECDH_compute_key(out.data(), out.size(), peer, key, nullptr);
  // Zero and negative results both become an empty vector, which the callers read as a refused
  // agreement.
  if (n <= 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

key_ptr private_key(int nid, const BIGNUM* d) {
  key_ptr key(EC_KEY_new_by_curve_name(nid));
  // Only the private half is set. The agreement needs no more, but a test that checks the key pair
  // has to add the public point itself.
  EXPECT_TRUE(EC_KEY_set_private_key(key.get(), d));
  return key;
}

// Joins the opener fixture with a file name as the parameter, so each vector file is a test of its
// own and can fail or be run by itself.
class WycheproofEcdh : public EcdhVectorsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WycheproofEcdh, SharedSecret) {
  const std::string file = GetParam();
  const qz_test::json doc = qz_test::wycheproof(file);
  qz_test::tally tally;
  // Counts through all groups of the file, so the sampling does not start afresh in each group.
  int index = 0;
  for (const auto& group : doc["testGroups"].items) {
    const int nid = curve_nid(group["curve"].str);
    ASSERT_NE(nid, 0) << group["curve"].str;
    for (const auto& test : group["tests"].items) {
      // The index advances for skipped cases too. A stride of 10 would run cases 0, 10, 20 and so
      // on, while a stride of 1 runs them all.
      if (index++ % vector_stride != 0) continue;
      key_ptr key = private_key(nid, from_bytes(test["private"].hex_bytes()).get());
      const qz_test::bytes octets = spki_point(test["public"].hex_bytes(), nid);
      // A key that does not parse and a point that does not decode both end as a null peer and
      // then as an empty secret, so a refusal at any stage counts the same.
      point_ptr peer = octets.empty() ? nullptr : decode_point(EC_KEY_get0_group(key.get()), octets);
      const qz_test::bytes shared = peer == nullptr ? qz_test::bytes{} : agree(key.get(), peer.get());
      const std::string& expected = test["result"].str;
      tally.count(expected);
      // A result other than these two is counted in the tally but not judged, as the vectors leave
      // such cases to the implementation.
      if (expected == "valid") {
        EXPECT_EQ(qz_test::hex(shared), test["shared"].str) << file << " tcId " << test["tcId"].integer();
      } else if (expected == "invalid") {
        EXPECT_TRUE(shared.empty()) << file << " tcId " << test["tcId"].integer();
      }
      // Refused cases may leave error entries, which should not carry over into the next case.
      ERR_clear_error();
    }
  }
  tally.report(file);
}

INSTANTIATE_TEST_SUITE_P(PrimeCurves, WycheproofEcdh,
                         ::testing::Values("ecdh_secp224r1_test.json", "ecdh_secp256r1_test.json",
                                           "ecdh_secp384r1_test.json", "ecdh_secp521r1_test.json",
                                           "ecdh_secp256k1_test.json",
                                           "ecdh_brainpoolP256r1_test.json",
                                           "ecdh_brainpoolP384r1_test.json"));

// The parameter sets of the static-unified files and their curves.
int parameter_set_curve(const std::string& section) {
  static const std::pair<const char*, int> sets[] = {
      {"EA", 409}, {"EB", 713}, {"EC", 415}, {"ED", 715}, {"EE", 716}};
  for (const auto& [name, nid] : sets) {
    // Searching backwards from position 0 can match just the start of the section, so any text
    // after the two letters is ignored.
    if (section.rfind(name, 0) == 0) return nid;
  }
  return 0;
}

point_ptr affine_point(const EC_GROUP* group, const std::string& x, const std::string& y) {
  point_ptr p(EC_POINT_new(group));
  // The temporary numbers live until the call returns. Coordinates the library refuses, such as
  // those of a point off the curve, give null.
  if (!EC_POINT_set_affine_coordinates(group, p.get(), hex(x).get(), hex(y).get(), nullptr)) {
    return nullptr;
  }
  return p;
}

// A case passes when our key pair is one, the peer's point is on the curve
// and the agreement gives the file's Z.
TEST_F(EcdhVectorsTest, CavpStaticUnifiedValidity) {
  for (const char* role : {"init", "resp"}) {
    int passed = 0, failed = 0, index = 0;
    const std::string path = std::string("cavp/asymmetric/ECDH/KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_") + role + ".fax";
    for (const auto& r : qz_test::nist_records(path)) {
      // Records without our private key are not cases. They are dropped before the index advances,
      // so the stride counts cases alone.
      if (r.count("dsIUT") == 0) continue;
      if (index++ % vector_stride != 0) continue;
      const int nid = parameter_set_curve(r.at("SECTION"));
      ASSERT_NE(nid, 0) << r.at("SECTION");
      key_ptr key = private_key(nid, hex(r.at("dsIUT")).get());
      const EC_GROUP* group = EC_KEY_get0_group(key.get());
      point_ptr own = affine_point(group, r.at("QsIUTx"), r.at("QsIUTy"));
      point_ptr peer = affine_point(group, r.at("QsCAVSx"), r.at("QsCAVSy"));
      // The order matters: the points must exist before the public half is set, and the pair can
      // be checked only once it is. The && stops at the first failure, so a null point is never
      // used.
      bool ok = own != nullptr && peer != nullptr && EC_KEY_set_public_key(key.get(), own.get()) &&
                EC_KEY_check_key(key.get());
      // An agreement is attempted only for a valid pair. A refused one gives an empty string,
      // which differs from the file's Z and so counts as a failure.
      if (ok) ok = qz_test::hex(agree(key.get(), peer.get())) == r.at("Z");
      const bool expected = r.at("Result")[0] == 'P';
      EXPECT_EQ(ok, expected) << role << " " << r.at("SECTION") << " " << r.at("Result");
      (expected ? passed : failed)++;
      ERR_clear_error();
    }
    // Requires both outcomes for each role, so a file that yielded no cases, or a stride that
    // missed one kind, cannot pass unnoticed.
    EXPECT_GT(passed, 0) << role;
    EXPECT_GT(failed, 0) << role;
  }
}

// RFC 7027: both sides of each brainpool exchange, and each public key
// from its private key.
TEST_F(EcdhVectorsTest, Rfc7027Brainpool) {
  ctx_ptr ctx(BN_CTX_new());
  int checked = 0;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/ECDH/brainpool.txt")) {
    const int nid = OBJ_sn2nid(r.at("curve").c_str());
    ASSERT_NE(nid, 0) << r.at("curve");
    for (const char* side : {"A", "B"}) {
      // Side A combines dA with B's point and side B combines dB with A's, and both must arrive at
      // the same x_Z.
      const char* other = side[0] == 'A' ? "B" : "A";
      key_ptr key = private_key(nid, hex(r.at(std::string("d") + side)).get());
      const EC_GROUP* group = EC_KEY_get0_group(key.get());
      point_ptr own(EC_POINT_new(group));
      // With no point given, the scalar multiplies the generator, which recomputes the public key
      // from the private one.
      ASSERT_TRUE(EC_POINT_mul(group, own.get(), EC_KEY_get0_private_key(key.get()), nullptr,
                               nullptr, ctx.get()));
      point_ptr expected_own = affine_point(group, r.at(std::string("x_q") + side),
                                            r.at(std::string("y_q") + side));
      ASSERT_NE(expected_own, nullptr);
      EXPECT_EQ(EC_POINT_cmp(group, own.get(), expected_own.get(), ctx.get()), 0);
      point_ptr peer = affine_point(group, r.at(std::string("x_q") + other),
                                    r.at(std::string("y_q") + other));
      const qz_test::bytes z = agree(key.get(), peer.get());
      std::string expected = r.at("x_Z");
      // The hex helper writes lower case, so a copy of the expected value is lowered to match.
      for (char& c : expected) c = static_cast<char>(std::tolower(c));
      EXPECT_EQ(qz_test::hex(z), expected) << r.at("curve") << " side " << side;
    }
    ++checked;
  }
  // Fixes the number of records, so an empty or shortened file fails instead of passing with
  // nothing checked.
  EXPECT_EQ(checked, 3);
}

}  // namespace
