// Botan's extended chains: in each folder every certificate but end.crt
// is trusted and end.crt is verified (minimum strength 110 bits: security
// level 2).
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsExtendedTest = qz_test::OpenerTest;

TEST_F(VfyVectorsExtendedTest, EveryFolderGivesItsExpectedResult) {
  const std::string suite = "pki/botan/x509/extended/";
  tally t("extended", {});
  for (const auto& [name, expected] : expected_lines(suite + "expected.txt", ':')) {
    const std::string dir = suite + name + "/";
    cert_list end, trusted;
    bool decoded = read_certs(dir + "end.crt", end) && end.size() == 1;
    for (const std::string& file : files_in(dir, ".crt")) {
      if (file != "end.crt") decoded = read_certs(dir + file, trusted) && decoded;
    }
    if (!decoded) {
      t.check(name, expected, botan_meanings(), {not_decoded, 0});
      continue;
    }
    request r;
    r.target = end[0].get();
    r.trusted = borrowed(trusted);
    r.when = utc(2017, 9, 1, 9, 30, 33);
    r.auth_level = 2;
    t.check(name, expected, botan_meanings(), verify(r));
  }
}

}  // namespace
