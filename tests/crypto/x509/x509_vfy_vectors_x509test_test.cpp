// Botan's x509test chains: each file is the end-entity certificate and
// its intermediates, verified under root.pem for a TLS server named
// www.tls.test (minimum strength 80 bits: security level 1).
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"
#include "tolvane/x509v3.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsX509testTest = qz_test::OpenerTest;

TEST_F(VfyVectorsX509testTest, EveryChainGivesItsExpectedResult) {
  const std::string suite = "pki/botan/x509/x509test/";
  cert_list root;
  ASSERT_TRUE(read_certs(suite + "root.pem", root));
  tally t("x509test", {});
  for (const auto& [file, expected] : expected_lines(suite + "expected.txt", ':')) {
    cert_list chain;
    if (!read_certs(suite + file, chain) || chain.empty()) {
      t.check(file, expected, botan_meanings(), {not_decoded, 0});
      continue;
    }
    request r;
    r.target = chain[0].get();
    for (size_t i = 1; i < chain.size(); ++i) r.untrusted.push_back(chain[i].get());
    r.trusted = borrowed(root);
    r.when = utc(2016, 10, 21, 4, 20);
    r.auth_level = 1;
    r.purpose = X509_PURPOSE_SSL_SERVER;
    r.host = "www.tls.test";
    t.check(file, expected, botan_meanings(), verify(r));
  }
}

}  // namespace
