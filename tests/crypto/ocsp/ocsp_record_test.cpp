// The OCSP records: their DER forms, stored responses from other
// implementations decoded and written back unchanged, and the code texts.
#include <gtest/gtest.h>

#include <string>

#include "crypto/ocsp/ocsp_local.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"

namespace {

using qz_test::hex;
using qz_test::unhex;

// Checks the OCSP records at the level of their bytes. Values are built or decoded, written back
// through der_of and compared as hex, so a wrong tag, a default written out or a lost field shows
// up as a difference. Where a decoder is called directly, the pointer it advances tells how much
// input it used. The last two tests leave the encodings and look up the texts for status, reason
// and error codes.
class OcspRecordTest : public qz_test::OpenerTest {};

template <class T>
std::string der_of(T* value, int (*i2d)(T*, unsigned char**)) {
  // Starting from null makes the i2d function allocate the buffer, which is why it is released
  // with CRYPTO_free below.
  unsigned char* out = nullptr;
  const int len = i2d(value, &out);
  EXPECT_GT(len, 0);
  const std::string text = hex(out, static_cast<size_t>(len));
  CRYPTO_free(out, __FILE__, __LINE__);
  return text;
}

TEST_F(OcspRecordTest, StatusOnlyResponseHasNoResponseBytes) {
  OCSP_RESPONSE* resp = OCSP_RESPONSE_new();
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->responseBytes, nullptr);
  ASSERT_EQ(ASN1_ENUMERATED_set(resp->responseStatus, OCSP_RESPONSE_STATUS_TRYLATER), 1);
  // A SEQUENCE of 3 bytes holds one ENUMERATED, 0a 01 03, where 3 is the try-later status. The
  // optional response bytes leave no trace when null.
  EXPECT_EQ(der_of(resp, i2d_OCSP_RESPONSE), "30030a0103");
  OCSP_RESPONSE_free(resp);

  // GnuTLS's stored "try later" response is this one.
  EXPECT_EQ(
      hex(qz_test::text_bytes(qz_test::read_file("pki/gnutls/tests/ocsp-tests/response3.der"))),
      "30030a0103");
  const qz_test::bytes der = unhex("30030a0106");
  const unsigned char* p = der.data();
  resp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(resp, nullptr);
  // The decoder moves p past what it has read, so this shows that no input was left over.
  EXPECT_EQ(p, der.data() + der.size());
  EXPECT_EQ(ASN1_ENUMERATED_get(resp->responseStatus), OCSP_RESPONSE_STATUS_UNAUTHORIZED);
  EXPECT_EQ(resp->responseBytes, nullptr);
  OCSP_RESPONSE_free(resp);
  // Freeing null must be accepted.
  OCSP_RESPONSE_free(nullptr);
  OCSP_RESPID_free(nullptr);
}

// An implicit tag replaces the tag of the value inside: 80 and 82 stand for NULLs of length 0. The
// revoked form is constructed, so it starts with a1, and its 0x11 = 17 bytes are a time of 15
// bytes with its own two header bytes.
TEST_F(OcspRecordTest, CertStatusChoicesUseImplicitTags) {
  struct row {
    const char* der;
    int type;
  };
  for (const row& r : {row{"8000", V_OCSP_CERTSTATUS_GOOD}, row{"8200", V_OCSP_CERTSTATUS_UNKNOWN},
                       row{"a111180f32303231303130313030303030305a", V_OCSP_CERTSTATUS_REVOKED}}) {
    SCOPED_TRACE(r.der);
    const qz_test::bytes der = unhex(r.der);
    const unsigned char* p = der.data();
    OCSP_CERTSTATUS* status = d2i_OCSP_CERTSTATUS(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->type, r.type);
    EXPECT_EQ(der_of(status, i2d_OCSP_CERTSTATUS), r.der);
    OCSP_CERTSTATUS_free(status);
  }
}

TEST_F(OcspRecordTest, ResponderIdsUseExplicitTags) {
  // By key: [2] { OCTET STRING of 20 bytes }; by name: [1] { Name }.
  const std::string by_key = "a2160414" + std::string(40, 'a');
  const std::string by_name = "a10f300d310b300906035504061302555a";
  for (const std::string& text : {by_key, by_name}) {
    const qz_test::bytes der = unhex(text + "ff");  // a trailing byte stays unread
    const unsigned char* p = der.data();
    OCSP_RESPID* id = d2i_OCSP_RESPID(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(id, nullptr) << text;
    EXPECT_EQ(p, der.data() + der.size() - 1);
    EXPECT_EQ(id->type, text == by_key ? V_OCSP_RESPID_KEY : V_OCSP_RESPID_NAME);
    // With a null output the function just returns the length. Two hex digits make a byte, so the
    // 48 digits of by_key give 24.
    EXPECT_EQ(i2d_OCSP_RESPID(id, nullptr), static_cast<int>(text.size() / 2));
    EXPECT_EQ(der_of(id, i2d_OCSP_RESPID), text);
    OCSP_RESPID_free(id);
  }
}

TEST_F(OcspRecordTest, NewRequestHasOnlyAnEmptyList) {
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->tbsRequest.version, nullptr);
  EXPECT_EQ(req->tbsRequest.requestorName, nullptr);
  EXPECT_EQ(req->tbsRequest.requestExtensions, nullptr);
  EXPECT_EQ(req->optionalSignature, nullptr);
  // Three nested SEQUENCEs: the request, the part to be signed and the empty list. The list is
  // written even when empty, while the absent version, name, extensions and signature take no
  // bytes.
  EXPECT_EQ(der_of(req, i2d_OCSP_REQUEST), "300430023000");
  OCSP_REQUEST_free(req);
}

// Stored responses of GnuTLS and Botan: the outer response and the basic
// response inside it both come back byte for byte.
TEST_F(OcspRecordTest, StoredResponsesRoundTrip) {
  for (const char* name :
       {"pki/gnutls/tests/ocsp-tests/response1.der", "pki/gnutls/tests/ocsp-tests/response2.der",
        "pki/gnutls/tests/ocsp-tests/signer-verify/response-ca.der",
        "pki/gnutls/tests/ocsp-tests/signer-verify/response-delegated.der",
        "pki/botan/x509/ocsp/resp1.der", "pki/botan/x509/ocsp/resp2.der",
        "pki/botan/x509/ocsp/resp3.der", "pki/botan/x509/ocsp/randombit_ocsp.der",
        "pki/botan/x509/ocsp/mychain_ocsp_for_ee_delegate_signed.der"}) {
    SCOPED_TRACE(name);
    const std::string file = qz_test::read_file(name);
    const auto* p = reinterpret_cast<const unsigned char*>(file.data());
    OCSP_RESPONSE* resp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(file.size()));
    ASSERT_NE(resp, nullptr);
    // The comparison is with the complete file, so bytes after the response would fail it as well.
    EXPECT_EQ(der_of(resp, i2d_OCSP_RESPONSE),
              hex(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    ASSERT_NE(resp->responseBytes, nullptr);
    EXPECT_EQ(OBJ_obj2nid(resp->responseBytes->responseType), NID_Basic_OCSP_Response);
    // This points into resp, which therefore has to live until the inner comparison is done.
    const ASN1_OCTET_STRING* inner = resp->responseBytes->response;
    const unsigned char* q = inner->data;
    OCSP_BASICRESP* basic = d2i_OCSP_BASICRESP(nullptr, &q, inner->length);
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(q, inner->data + inner->length);
    EXPECT_EQ(der_of(basic, i2d_OCSP_BASICRESP),
              hex(inner->data, static_cast<size_t>(inner->length)));
    EXPECT_GT(sk_OCSP_SINGLERESP_num(basic->tbsResponseData.responses), 0);
    OCSP_BASICRESP_free(basic);
    OCSP_RESPONSE_free(resp);
  }
}

TEST_F(OcspRecordTest, CertIdDuplicateIsDeep) {
  OCSP_CERTID* id = OCSP_CERTID_new();
  ASSERT_NE(id, nullptr);
  X509_ALGOR_set0(&id->hashAlgorithm, OBJ_nid2obj(NID_sha1), V_ASN1_NULL, nullptr);
  ASSERT_EQ(
      ASN1_OCTET_STRING_set(&id->issuerNameHash, reinterpret_cast<const unsigned char*>("abc"), 3),
      1);
  ASSERT_EQ(ASN1_INTEGER_set(&id->serialNumber, 4711), 1);
  OCSP_CERTID* copy = OCSP_CERTID_dup(id);
  ASSERT_NE(copy, nullptr);
  // Different buffers prove that the bytes were copied. With a shared buffer the two frees at the
  // end would release it twice.
  EXPECT_NE(copy->issuerNameHash.data, id->issuerNameHash.data);
  EXPECT_EQ(der_of(copy, i2d_OCSP_CERTID), der_of(id, i2d_OCSP_CERTID));
  OCSP_CERTID_free(id);
  OCSP_CERTID_free(copy);
}

TEST_F(OcspRecordTest, CodeTexts) {
  // Each row carries its lookup function, so one loop covers the three tables.
  struct row {
    const char* (*lookup)(long);
    long code;
    const char* text;
  };
  // Besides known codes, the rows take numbers with no meaning assigned inside a range, status 4
  // and reason 7, the first number after the certificate statuses, 3, and a negative one. Each of
  // these must give the fixed text, not a null pointer or a neighbouring entry.
  const row rows[] = {
      {OCSP_response_status_str, 0, "successful"}, {OCSP_response_status_str, 3, "trylater"},
      {OCSP_response_status_str, 4, "(UNKNOWN)"},  {OCSP_response_status_str, 6, "unauthorized"},
      {OCSP_response_status_str, -1, "(UNKNOWN)"}, {OCSP_cert_status_str, 2, "unknown"},
      {OCSP_cert_status_str, 3, "(UNKNOWN)"},      {OCSP_crl_reason_str, 2, "cACompromise"},
      {OCSP_crl_reason_str, 7, "(UNKNOWN)"},       {OCSP_crl_reason_str, 8, "removeFromCRL"},
      {OCSP_crl_reason_str, -1, "(UNKNOWN)"},
  };
  for (const row& r : rows) EXPECT_STREQ(r.lookup(r.code), r.text) << r.code;
  // A 64-bit long beyond 32 bits names no code, though its low half would.
  if constexpr (sizeof(long) > 4)
    EXPECT_STREQ(OCSP_crl_reason_str(static_cast<long>((1LL << 32) | 1)), "(UNKNOWN)");
}

TEST_F(OcspRecordTest, ErrorTextsLoad) {
  // The texts have to be registered before the lookups. Each lookup then packs just the part it
  // asks for, library, function or reason, and leaves the others 0.
  ASSERT_EQ(ERR_load_OCSP_strings(), 1);
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_OCSP, 0, 0)), "OCSP routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_VERIFY, 0)),
               "OCSP_basic_verify");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_OCSP, 0, OCSP_R_STATUS_TOO_OLD)),
               "status too old");
}

}  // namespace
