// Botan's curve suites: cve-2020-0601 (an end-entity certificate under a
// CA whose key claims the real CA's curve point with forged parameters;
// minimum strength 80 bits) and ecc (link certificates whose keys carry
// explicit curve parameters, which strict rules refuse with code 79).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsCurvesTest = qz_test::OpenerTest;

TEST_F(VfyVectorsCurvesTest, ForgedCurveCaIsNoIssuerOfTheRealOne) {
  const request at{.when = utc(2020, 1, 20), .auth_level = 1};
  const std::vector<file_case> cases = {
      {"fake CA in the chain", {"ca.pem"}, "ee.pem", {"fake_ca.pem"}, {}, at, "Cannot establish trust"},
      {"no chain", {"ca.pem"}, "ee.pem", {}, {}, at, "Certificate issuer not found"},
      {"fake CA trusted", {"fake_ca.pem"}, "ee.pem", {}, {}, at, "Verified"},
  };
  tally t("cve-2020-0601", {});
  for (const file_case& c : cases) {
    t.check(c.name, c.expected, botan_meanings(), verify_files("pki/botan/x509/cve-2020-0601/", c));
  }
}

// The suite gives no time: 2020 lies inside every certificate's validity.
TEST_F(VfyVectorsCurvesTest, ExplicitCurveParametersPassOnlyWithoutStrictRules) {
  const request plain{.when = utc(2020, 1, 1)};
  const request strict{.when = utc(2020, 1, 1), .flags = X509_V_FLAG_X509_STRICT};
  const std::vector<file_case> cases = {
      {"CSCA self-signed", {"CSCA.CSCA.csca-germany.1.crt"}, "CSCA.CSCA.csca-germany.1.crt", {}, {}, plain,
       "Verified"},
      {"CSCA self-signed, strict", {"CSCA.CSCA.csca-germany.1.crt"}, "CSCA.CSCA.csca-germany.1.crt", {}, {},
       strict, "Verified"},
      {"link SHA-256", {"root2_SHA256.cer"}, "link_SHA256.cer", {}, {}, plain, "Verified"},
      {"link SHA-256, strict", {"root2_SHA256.cer"}, "link_SHA256.cer", {}, {}, strict, "explicit parameters"},
      {"link SHA-1", {"root_SHA1.163.crt"}, "link_SHA1.166.crt", {}, {}, plain, "Verified"},
      {"link SHA-1, strict", {"root_SHA1.163.crt"}, "link_SHA1.166.crt", {}, {}, strict, "explicit parameters"},
  };
  const std::vector<meaning> meanings = {{"Verified", {0}}, {"explicit parameters", {79}}};
  tally t("ecc", {});
  for (const file_case& c : cases) t.check(c.name, c.expected, meanings, verify_files("pki/botan/x509/ecc/", c));
}

}  // namespace
