// Botan's name-constraint suites: name_constraint (each root with the
// certificates it constrains, for a TLS server of the name given, minimum
// strength 80 bits), name_constraint_san (a leaf's alternative name
// outside the chain's constraints) and misc/nc_skip_self (constraints do
// not apply to the certificate that carries them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"
#include "tolvane/x509v3.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsNamesTest = qz_test::OpenerTest;

// Builds a case in which the root is the only trusted certificate and no intermediates or CRLs are
// supplied, so the certificate has to chain directly to that root. Its file name also serves as
// the case name.
file_case constrained(const std::string& root, const std::string& cert, const std::string& host,
                      const std::string& expected) {
  return {cert, {root}, cert, {}, {},
          {.when = utc(2016, 10, 21, 4, 20), .auth_level = 1, .purpose = X509_PURPOSE_SSL_SERVER, .host = host},
          expected};
}

// The DN and IP roots each appear with one accepted and one refused certificate. Within such a
// pair the root, time, level and purpose are the same, so the differing result comes from the
// certificate and the host given with it.
TEST_F(VfyVectorsNamesTest, NameConstraintCasesGiveTheirResults) {
  const std::vector<file_case> cases = {
      constrained("Root_Email_Name_Constraint.crt", "Invalid_Email_Name_Constraint.crt",
                  "Invalid Email Name Constraint", "Certificate does not pass name constraint"),
      constrained("Root_DN_Name_Constraint.crt", "Invalid_DN_Name_Constraint.crt", "Invalid DN Name Constraint",
                  "Certificate does not pass name constraint"),
      constrained("Root_DN_Name_Constraint.crt", "Valid_DN_Name_Constraint.crt", "Valid DN Name Constraint",
                  "Verified"),
      constrained("Root_DNS_Name_Constraint.crt", "Valid_DNS_Name_Constraint.crt", "aexample.com", "Verified"),
      constrained("Root_IP_Name_Constraint.crt", "Valid_IP_Name_Constraint.crt", "Valid IP Name Constraint",
                  "Verified"),
      constrained("Root_IP_Name_Constraint.crt", "Invalid_IP_Name_Constraint.crt", "Invalid IP Name Constraint",
                  "Certificate does not pass name constraint"),
  };
  const std::string suite = "pki/botan/x509/name_constraint/";
  tally t("name_constraint", {});
  for (const file_case& c : cases) t.check(c.name, c.expected, botan_meanings(), verify_files(suite, c));
}

// Minimum strength 110 bits: security level 2.
TEST_F(VfyVectorsNamesTest, AlternativeNameOutsideTheConstraintsFails) {
  // Only the root is trusted; the intermediate is offered as an untrusted candidate. No host or
  // purpose is set, so the expected refusal does not depend on a server name being asked for.
  const file_case c{"leaf", {"root.pem"}, "leaf.pem", {"int.pem"}, {},
                    {.when = utc(2020, 1, 1, 1), .auth_level = 2}, "Certificate does not pass name constraint"};
  tally t("name_constraint_san", {});
  t.check(c.name, c.expected, botan_meanings(), verify_files("pki/botan/x509/name_constraint_san/", c));
}

// The files play the same roles as in the test above, at the same security level, but here the
// chain must verify. Together the two tests catch constraints that are ignored as well as
// constraints applied too widely.
TEST_F(VfyVectorsNamesTest, ConstraintsSkipTheirOwnCertificate) {
  const file_case c{"leaf", {"root.pem"}, "leaf.pem", {"int.pem"}, {},
                    {.when = utc(2021, 5, 8, 1), .auth_level = 2}, "Verified"};
  tally t("misc/nc_skip_self", {});
  t.check(c.name, c.expected, botan_meanings(), verify_files("pki/botan/x509/misc/nc_skip_self/", c));
}

}  // namespace
