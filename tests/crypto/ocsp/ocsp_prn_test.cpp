// Text dumps of requests and responses: the short forms exactly, and
// stored responses from GnuTLS and Botan against golden files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/ocsp/ocsp_local.h"
#include "ocsp_fixtures.h"
#include "serve_pki.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/ocsp.h"

namespace {

using OcspPrnTest = qz_test::OpenerTest;

// Prints requests and responses into a memory BIO and compares the text. The helper printed passes
// flags 0 and hands back both the text and, through rc, the result of the print function, so a
// test can also look at what was written before a failure. Small messages built by hand are
// compared in full, a signed request by its beginning and by pieces, and stored responses against
// files read by golden.
template <typename T>
std::string printed(int (*print)(BIO*, T*, unsigned long), T* value, int* rc = nullptr) {
  BIO* out = BIO_new(BIO_s_mem());
  const int r = print(out, value, 0);
  if (rc != nullptr) *rc = r;
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  // The bytes belong to the BIO, so they are copied by length before it is freed.
  std::string text(data, static_cast<size_t>(len));
  BIO_free(out);
  return text;
}

// Reads in binary mode, so line ends are compared as stored. A file that cannot be opened fails
// the test here and gives an empty text, and the test goes on to its comparison.
std::string golden(const std::string& name) {
  std::ifstream in(std::filesystem::path(QZ_TESTS_DIR) / "crypto/ocsp/golden" / name,
                   std::ios::binary);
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
  // The response bytes are put together by hand, with a type and no content, because a successful
  // status made with a null basic response has none to print.
  resp->responseBytes = OCSP_RESPBYTES_new();
  resp->responseBytes->responseType = OBJ_txt2obj("1.2.3.4", 1);
  EXPECT_EQ(printed(OCSP_RESPONSE_print, resp, &rc),
            "OCSP Response Data:\n    OCSP Response Status: successful (0x0)\n"
            "    Response Type: 1.2.3.4 (unknown response type)\n");
  EXPECT_EQ(rc, 1);
  // The basic type whose bytes do not decode fails after the type line.
  ASN1_OBJECT_free(resp->responseBytes->responseType);
  // The content is still empty, which is no basic response. The type line has been started by
  // then, so the text ends without a line break and the result is 0.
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
  // The version is absent from the request and prints as its default: the stored number 0 in
  // brackets, and one more in front of it. The list heading appears even with no entries.
  EXPECT_EQ(printed(OCSP_REQUEST_print, req, &rc),
            "OCSP Request Data:\n    Version: 1 (0x0)\n    Requestor List:\n");
  EXPECT_EQ(rc, 1);
  OCSP_REQUEST_free(req);
}

TEST_F(OcspPrnTest, SignedRequestWithEntryAndNonce) {
  QZ_REQUIRE_SERVE_PKI();
  const ocsp_test::serve_pki& pki = ocsp_test::serve_pki::get();
  X509* ca = pki.cert("ca.pem");
  X509* leaf = pki.cert("leaf.pem");
  EVP_PKEY* key = pki.key("ca.key");
  ASSERT_TRUE(ca && leaf && key);
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  OCSP_ONEREQ* one = OCSP_request_add0_id(req, ocsp_test::sha1_id(leaf, ca));
  ASSERT_NE(one, nullptr);
  ASN1_GENERALIZEDTIME* cutoff = ASN1_GENERALIZEDTIME_new();
  ASSERT_EQ(ASN1_GENERALIZEDTIME_set_string(cutoff, "20300101000000Z"), 1);
  // The extension keeps its own encoding of the time, so the cutoff can be freed right after. It
  // belongs to the single entry, while the nonce below belongs to the whole request.
  ASSERT_EQ(OCSP_ONEREQ_add1_ext_i2d(one, NID_OCSP_Archive_Cutoff, cutoff, 0, X509V3_ADD_DEFAULT),
            1);
  ASN1_GENERALIZEDTIME_free(cutoff);
  unsigned char nonce[] = {0xAB, 0xCD};
  ASSERT_EQ(OCSP_request_add1_nonce(req, nonce, 2), 1);
  // Signing comes after the entry and the extensions, since the signature covers them. It also
  // fills in the requestor name from the subject of the signer, which is the DirName line expected
  // below.
  ASSERT_EQ(OCSP_request_sign(req, ca, key, EVP_sha256(), nullptr, 0), 1);
  int rc = 0;
  const std::string text = printed(OCSP_REQUEST_print, req, &rc);
  EXPECT_EQ(rc, 1);
  // The expected key hash is computed from the CA certificate, not taken from the request, and put
  // in upper case as the dump shows it.
  const std::string id_hex = [&] {
    unsigned char md[20];
    unsigned len = 0;
    X509_pubkey_digest(ca, EVP_sha1(), md, &len);
    std::string h = qz_test::hex(md, len);
    for (char& ch : h) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return h;
  }();
  const std::string expected_head =
      "OCSP Request Data:\n    Version: 1 (0x0)\n    Requestor Name: DirName:CN = OCSP Test CA\n"
      "    Requestor List:\n        Certificate ID:\n          Hash Algorithm: sha1\n";
  EXPECT_EQ(text.substr(0, expected_head.size()), expected_head) << text;
  // These pieces are searched for anywhere after the fixed beginning, so their order is not
  // checked. The nonce AB CD shows as 0402ABCD because the extension holds it as an OCTET STRING
  // with tag 04 and length 02. The literals are wrapped since a braced list in a range for needs
  // one element type.
  for (const std::string& line :
       {"          Issuer Key Hash: " + id_hex + "\n          Serial Number: 1234\n",
        std::string("        Request Single Extensions:\n            OCSP Archive Cutoff: \n"
                    "                Jan  1 00:00:00 2030 GMT\n"),
        std::string("    Request Extensions:\n        OCSP Nonce: \n            0402ABCD\n"),
        std::string("    Signature Algorithm: ecdsa-with-SHA256\n"), std::string("Certificate:\n"),
        std::string("-----BEGIN CERTIFICATE-----\n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  OCSP_REQUEST_free(req);
  X509_free(ca);
  X509_free(leaf);
  EVP_PKEY_free(key);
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
    // The whole dump must match, so a change to any printed line means a change to the golden
    // files as well.
    EXPECT_EQ(text, golden(c.golden)) << text;
    OCSP_RESPONSE_free(resp);
  }
}

}  // namespace
