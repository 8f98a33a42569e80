// Botan's v2-in-v1 suite: a chain whose version 1 certificate carries
// version 2 unique identifiers.
#include <gtest/gtest.h>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsV1Test = qz_test::OpenerTest;

// The row's name is the one the case below passes to check. The case keeps the suite's own
// expected text, while this row records code 0 and why.
constexpr difference differences[] = {
    {"leaf", 0, "nothing ties unique identifiers to the version: a v1 certificate's are not refused"},
};

// The chain is root, untrusted intermediate and leaf, verified at security level 2.
TEST_F(VfyVectorsV1Test, UniqueIdentifiersInVersionOne) {
  const file_case c{"leaf", {"root.pem"}, "leaf.pem", {"int.pem"}, {},
                    {.when = utc(2020, 1, 1, 1), .auth_level = 2}, "Encountered v2 identifiers in v1 certificate"};
  tally t("v2-in-v1", differences);
  t.check(c.name, c.expected, botan_meanings(), verify_files("pki/botan/x509/v2-in-v1/", c));
}

}  // namespace
