// A stapled OCSP response read and checked as an application (or the TLS
// side) does, through the interface of an opened library file: decoded,
// its basic response found, its status looked up by certificate id and its
// signature and signer verified against a store.
#include <string>

#include "integration/application_test.h"
#include "support/vector_files.h"

namespace {

using OcspCalls = qz_test::ApplicationTest;

constexpr const char set_dir[] = "pki/gnutls/tests/ocsp-tests/signer-verify/";
constexpr time_t made_at = 1626202800;  // 2021-07-13 19:00 UTC

TEST_F(OcspCalls, StapledResponseVerifies) {
  const std::string der = qz_test::read_file(std::string(set_dir) + "response-ca.der");
  const std::string trust = qz_test::read_file(std::string(set_dir) + "trust.pem");
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  OCSP_RESPONSE* resp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(OCSP_response_status(resp), OCSP_RESPONSE_STATUS_SUCCESSFUL);
  EXPECT_STREQ(OCSP_response_status_str(OCSP_response_status(resp)), "successful");
  OCSP_BASICRESP* bs = OCSP_response_get1_basic(resp);
  ASSERT_NE(bs, nullptr);
  ASSERT_EQ(OCSP_resp_count(bs), 1);

  X509_STORE* st = X509_STORE_new();
  BIO* bio = BIO_new_mem_buf(trust.data(), static_cast<int>(trust.size()));
  X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);  // the issuing CA comes first
  ASSERT_NE(ca, nullptr);
  X509_STORE_add_cert(st, ca);
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(st, x);
    X509_free(x);
  }
  ERR_clear_error();
  BIO_free(bio);
  X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(st), made_at);
  EXPECT_EQ(OCSP_basic_verify(bs, nullptr, st, 0), 1);

  // The single response names a certificate of the CA by its serial.
  OCSP_CERTID* issuer_only = OCSP_cert_to_id(nullptr, nullptr, ca);
  ASSERT_NE(issuer_only, nullptr);
  EXPECT_EQ(OCSP_id_issuer_cmp(issuer_only, OCSP_SINGLERESP_get0_id(OCSP_resp_get0(bs, 0))), 0);
  OCSP_CERTID* id =
      OCSP_CERTID_dup(const_cast<OCSP_CERTID*>(OCSP_SINGLERESP_get0_id(OCSP_resp_get0(bs, 0))));
  int status = -1;
  ASN1_GENERALIZEDTIME* thisupd = nullptr;
  ASN1_GENERALIZEDTIME* nextupd = nullptr;
  ASSERT_EQ(OCSP_resp_find_status(bs, id, &status, nullptr, nullptr, &thisupd, &nextupd), 1);
  EXPECT_EQ(status, V_OCSP_CERTSTATUS_GOOD);
  EXPECT_STREQ(OCSP_cert_status_str(status), "good");
  // Long expired by now.
  EXPECT_EQ(OCSP_check_validity(thisupd, nextupd, 300, -1), 0);
  ERR_clear_error();
  OCSP_CERTID_free(id);
  OCSP_CERTID_free(issuer_only);
  X509_free(ca);
  X509_STORE_free(st);
  OCSP_BASICRESP_free(bs);
  OCSP_RESPONSE_free(resp);
}

}  // namespace
