// Text dumps of requests and responses: the short forms exactly, and
// stored responses from GnuTLS and Botan against golden files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/ocsp/ocsp_local.h"
#include "ocsp_fixtures.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/ocsp.h"

namespace {

using OcspPrnTest = qz_test::OpenerTest;

template <typename T>
std::string printed(int (*print)(BIO*, T*, unsigned long), T* value, int* rc = nullptr) {
  BIO* out = BIO_new(BIO_s_mem());
  const int r = print(out, value, 0);
  if (rc != nullptr) *rc = r;
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string text(data, static_cast<size_t>(len));
  BIO_free(out);
  return text;
}

std::string golden(const std::string& name) {
  std::ifstream in(std::filesystem::path(QZ_TESTS_DIR) / "crypto/ocsp/golden" / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(OcspPrnTest, ResponsesWithoutABasicResponse) {
  OCSP_RESPONSE* resp = OCSP_response_create(OCSP_RESPONSE_STATUS_TRYLATER, nullptr);
  int rc = 0;
  EXPECT_EQ(printed(OCSP_RESPONSE_print, resp, &rc),
            "OCSP Response Data:\n    OCSP Response Status: trylater (0x3)\n");
  EXPECT_EQ(rc, 1);
  OCSP_RESPONSE_free(resp);

  resp = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, nullptr);
  resp->responseBytes = OCSP_RESPBYTES_new();
  resp->responseBytes->responseType = OBJ_txt2obj("1.2.3.4", 1);
  EXPECT_EQ(printed(OCSP_RESPONSE_print, resp, &rc),
            "OCSP Response Data:\n    OCSP Response Status: successful (0x0)\n"
            "    Response Type: 1.2.3.4 (unknown response type)\n");
  EXPECT_EQ(rc, 1);
  // The basic type whose bytes do not decode fails after the type line.
  ASN1_OBJECT_free(resp->responseBytes->responseType);
  resp->responseBytes->responseType = OBJ_nid2obj(NID_Basic_OCSP_Response);
  EXPECT_EQ(printed(OCSP_RESPONSE_print, resp, &rc),
            "OCSP Response Data:\n    OCSP Response Status: successful (0x0)\n"
            "    Response Type: Basic OCSP Response");
  EXPECT_EQ(rc, 0);
  OCSP_RESPONSE_free(resp);
  ERR_clear_error();
}

TEST_F(OcspPrnTest, RequestWithoutVersionOrSignature) {
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  int rc = 0;
  EXPECT_EQ(printed(OCSP_REQUEST_print, req, &rc), "OCSP Request Data:\n    Version: 1 (0x0)\n    Requestor List:\n");
  EXPECT_EQ(rc, 1);
  OCSP_REQUEST_free(req);
}

TEST_F(OcspPrnTest, StoredMessagesMatchGoldenFiles) {
  struct {
    const char* vector;
    const char* golden;
  } cases[] = {
      {"pki/gnutls/tests/ocsp-tests/response1.der", "gnutls-response1.txt"},
      // Revoked, with a nextUpdate.
      {"pki/botan/x509/ocsp/randombit_ocsp_forged_revoked.der", "botan-forged-revoked.txt"},
      // Single and response extensions: nonce, archive cutoff and two unknown ones.
      {"pki/botan/x509/ocsp/patrickschmidt_ocsp_try_later_wrong_sig.der", "botan-try-later.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vector);
    OCSP_RESPONSE* resp = qz_test::der_response(qz_test::read_file(c.vector));
    ASSERT_NE(resp, nullptr);
    int rc = 0;
    const std::string text = printed(OCSP_RESPONSE_print, resp, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(text, golden(c.golden)) << text;
    OCSP_RESPONSE_free(resp);
  }
}

}  // namespace
