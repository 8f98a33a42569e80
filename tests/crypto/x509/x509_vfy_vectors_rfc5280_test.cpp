// RFC 5280 Appendix C: the self-signed CA (C.1), the end-entity
// certificate it issued (C.2, serial 18), a DSA end-entity certificate
// whose CA the RFC does not give (C.3), and the CA's CRL (C.4, valid
// 2005-02-05 12:00 to 2005-02-06 12:00), which revokes serial 18.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tests/crypto/x509/x509_vfy_vectors.h"

namespace {

using namespace vfy_vectors;

using VfyVectorsRfc5280Test = qz_test::OpenerTest;

TEST_F(VfyVectorsRfc5280Test, AppendixCCertificatesAndCrl) {
  const std::string ca = "C.1-rsa-self-signed-ca.der", ee = "C.2-rsa-end-entity.der",
                    dsa = "C.3-dsa-end-entity.der", crl = "C.4-crl.der";
  const time_t inside_crl = utc(2005, 2, 5, 18);
  const request plain{.when = inside_crl};
  const request crl_check{.when = inside_crl, .flags = X509_V_FLAG_CRL_CHECK};
  const request crl_expired{.when = utc(2005, 3, 1), .flags = X509_V_FLAG_CRL_CHECK};
  const std::vector<file_case> cases = {
      {"C.1 as its own anchor", {ca}, ca, {}, {}, plain, "valid"},
      {"C.2 under C.1", {ca}, ee, {}, {}, plain, "valid"},
      {"C.2 under C.1 with C.4", {ca}, ee, {}, {crl}, crl_check, "revoked"},
      {"C.2 under C.1, CRL asked for but absent", {ca}, ee, {}, {}, crl_check, "no CRL"},
      {"C.2 under C.1 with C.4 past its next update", {ca}, ee, {}, {crl}, crl_expired, "CRL expired"},
      {"C.3 without its CA", {ca}, dsa, {}, {}, plain, "issuer not given"},
  };
  const std::vector<meaning> meanings = {
      {"valid", {0}}, {"revoked", {23}}, {"no CRL", {3}}, {"CRL expired", {12}}, {"issuer not given", {20}},
  };
  tally t("rfc5280", {});
  for (const file_case& c : cases) t.check(c.name, c.expected, meanings, verify_files("pki/rfc/rfc5280/", c));

  cert_list issuer;
  crl_list crls;
  ASSERT_TRUE(read_certs("pki/rfc/rfc5280/" + ca, issuer));
  ASSERT_TRUE(read_crls("pki/rfc/rfc5280/" + crl, crls));
  EXPECT_EQ(X509_CRL_verify(crls[0].get(), X509_get0_pubkey(issuer[0].get())), 1);
}

}  // namespace
