// Nonces on requests and responses, the extension lists of the four
// owners, and the constructed OCSP extensions printed through their
// methods.
#include <gtest/gtest.h>

#include <string>

#include "crypto/ocsp/ocsp_local.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509v3.h"

namespace {

using OcspExtTest = qz_test::OpenerTest;

std::string nonce_value_hex(const STACK_OF(X509_EXTENSION)* exts) {
  const X509_EXTENSION* ext = X509v3_get_ext(exts, X509v3_get_ext_by_NID(exts, NID_OCSP_Nonce, -1));
  if (ext == nullptr) return "<none>";
  const ASN1_OCTET_STRING* v = X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(ext));
  return qz_test::hex(v->data, static_cast<size_t>(v->length));
}

// The extension's value printed by its method at the indent.
std::string printed(X509_EXTENSION* ext, int indent = 0) {
  // The text is copied out before the BIO is freed, because data points into the BIO's own memory.
  // A failed print gives "<failed>", which keeps it apart from a method that succeeds and prints
  // nothing.
  BIO* out = BIO_new(BIO_s_mem());
  const int rc = X509V3_EXT_print(out, ext, 0, indent);
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string text = rc == 1 ? std::string(data, static_cast<size_t>(len)) : "<failed>";
  BIO_free(out);
  return text;
}

TEST_F(OcspExtTest, RequestNonceIsAnOctetStringValueAndReplacesTheLast) {
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  ASSERT_EQ(OCSP_request_add1_nonce(req, nullptr, 0), 1);
  const std::string first = nonce_value_hex(req->tbsRequest.requestExtensions);
  // Without a value and with length 0 the nonce gets 16 random bytes. The octet string header 04
  // 10 makes that 18 bytes, or 36 hex digits.
  ASSERT_EQ(first.size(), 36U);
  EXPECT_EQ(first.substr(0, 4), "0410");
  // A negative length also selects the default. The count stays at 1 because the new nonce takes
  // the old one's place.
  ASSERT_EQ(OCSP_request_add1_nonce(req, nullptr, -5), 1);
  EXPECT_EQ(OCSP_REQUEST_get_ext_count(req), 1);
  EXPECT_NE(nonce_value_hex(req->tbsRequest.requestExtensions), first);
  unsigned char chosen[] = {0xAB, 0xCD};
  ASSERT_EQ(OCSP_request_add1_nonce(req, chosen, 2), 1);
  EXPECT_EQ(nonce_value_hex(req->tbsRequest.requestExtensions), "0402abcd");
  // The nonce is added as non-critical, so the search for critical extensions finds nothing and
  // the opposite search finds it at index 0.
  EXPECT_EQ(OCSP_REQUEST_get_ext_by_critical(req, 1, -1), -1);
  EXPECT_EQ(OCSP_REQUEST_get_ext_by_critical(req, 0, -1), 0);
  // The nonce method keeps the whole value and prints all of its bytes.
  EXPECT_EQ(printed(OCSP_REQUEST_get_ext(req, 0), 2), "  0402ABCD");
  // The decoded string is the caller's to free, apart from the request that still holds the
  // extension.
  auto* os = static_cast<ASN1_OCTET_STRING*>(
      OCSP_REQUEST_get1_ext_d2i(req, NID_OCSP_Nonce, nullptr, nullptr));
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(qz_test::hex(os->data, static_cast<size_t>(os->length)), "0402abcd");
  ASN1_OCTET_STRING_free(os);
  OCSP_REQUEST_free(req);
}

TEST_F(OcspExtTest, NonceCheckAndCopy) {
  OCSP_REQUEST* req = OCSP_REQUEST_new();
  OCSP_BASICRESP* bs = OCSP_BASICRESP_new();
  unsigned char a[] = {1, 2, 3};
  unsigned char b[] = {1, 2, 4};
  // The results tell the cases apart: 2 when both nonces are absent, 3 when only the response has
  // one, 0 when they differ, 1 when they are equal and -1 when only the request has one. A
  // positive result therefore does not by itself mean that two nonces were compared.
  EXPECT_EQ(OCSP_check_nonce(req, bs), 2);
  // Here 2 means that the request has no nonce to copy.
  EXPECT_EQ(OCSP_copy_nonce(bs, req), 2);
  ASSERT_EQ(OCSP_basic_add1_nonce(bs, a, 3), 1);
  EXPECT_EQ(OCSP_check_nonce(req, bs), 3);
  ASSERT_EQ(OCSP_request_add1_nonce(req, b, 3), 1);
  EXPECT_EQ(OCSP_check_nonce(req, bs), 0);
  ASSERT_EQ(OCSP_basic_add1_nonce(bs, b, 3), 1);
  EXPECT_EQ(OCSP_check_nonce(req, bs), 1);
  // The nonce b replaced a; had it been appended, the count would be 2.
  EXPECT_EQ(OCSP_BASICRESP_get_ext_count(bs), 1);

  OCSP_BASICRESP* fresh = OCSP_BASICRESP_new();
  EXPECT_EQ(OCSP_check_nonce(req, fresh), -1);
  ASSERT_EQ(OCSP_copy_nonce(fresh, req), 1);
  EXPECT_EQ(OCSP_check_nonce(req, fresh), 1);
  // The copy is the response's own.
  X509_EXTENSION* copied = OCSP_BASICRESP_delete_ext(fresh, 0);
  X509_EXTENSION_free(copied);
  EXPECT_EQ(OCSP_BASICRESP_get_ext_count(fresh), 0);
  // Deleting and freeing the copied extension must not touch the request it came from.
  EXPECT_EQ(OCSP_REQUEST_get_ext_count(req), 1);
  OCSP_BASICRESP_free(fresh);
  OCSP_BASICRESP_free(bs);
  OCSP_REQUEST_free(req);
}

TEST_F(OcspExtTest, ListsOfEntriesAndSingleResponses) {
  OCSP_ONEREQ* one = OCSP_ONEREQ_new();
  OCSP_SINGLERESP* single = OCSP_SINGLERESP_new();
  ASN1_GENERALIZEDTIME* t = ASN1_GENERALIZEDTIME_new();
  ASSERT_EQ(ASN1_GENERALIZEDTIME_set_string(t, "20300101000000Z"), 1);
  // Both extension types hold a GeneralizedTime, so one t serves both lists. The calls encode it,
  // which leaves t with the test to free at the end. The entry's extension is critical and the
  // single response's is not, which the searches below rely on.
  EXPECT_EQ(OCSP_ONEREQ_add1_ext_i2d(one, NID_OCSP_Archive_Cutoff, t, 1, X509V3_ADD_DEFAULT), 1);
  EXPECT_EQ(OCSP_SINGLERESP_add1_ext_i2d(single, NID_Invalidity_Date, t, 0, X509V3_ADD_DEFAULT), 1);
  EXPECT_EQ(OCSP_ONEREQ_get_ext_by_NID(one, NID_OCSP_Archive_Cutoff, -1), 0);
  EXPECT_EQ(OCSP_ONEREQ_get_ext_by_critical(one, 1, -1), 0);
  EXPECT_EQ(OCSP_SINGLERESP_get_ext_by_OBJ(single, OBJ_nid2obj(NID_Invalidity_Date), -1), 0);
  EXPECT_EQ(OCSP_SINGLERESP_get_ext_by_NID(single, NID_OCSP_Nonce, -1), -1);
  EXPECT_EQ(printed(OCSP_ONEREQ_get_ext(one, 0), 4), "    Jan  1 00:00:00 2030 GMT");
  EXPECT_EQ(printed(OCSP_SINGLERESP_get_ext(single, 0)), "Jan  1 00:00:00 2030 GMT");
  // Starting from -1 shows that the 0 expected below was written by the call.
  int crit = -1;
  auto* back = static_cast<ASN1_GENERALIZEDTIME*>(
      OCSP_SINGLERESP_get1_ext_d2i(single, NID_Invalidity_Date, &crit, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(ASN1_STRING_cmp(back, t), 0);
  ASN1_GENERALIZEDTIME_free(back);
  // Deleting hands the extension over to the caller. Adding it to the other list stores a copy, so
  // moved still has to be freed here.
  X509_EXTENSION* moved = OCSP_SINGLERESP_delete_ext(single, 0);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(OCSP_ONEREQ_add_ext(one, moved, 0), 1);
  X509_EXTENSION_free(moved);
  EXPECT_EQ(OCSP_ONEREQ_get_ext_count(one), 2);
  EXPECT_EQ(OCSP_SINGLERESP_get_ext_count(single), 0);
  // Position 0 inserts in front, so the moved extension is now first and the archive cutoff has
  // shifted to index 1.
  EXPECT_EQ(OCSP_ONEREQ_get_ext_by_NID(one, NID_Invalidity_Date, -1), 0);
  ASN1_GENERALIZEDTIME_free(t);
  OCSP_SINGLERESP_free(single);
  OCSP_ONEREQ_free(one);
}

TEST_F(OcspExtTest, ConstructedExtensionsPrint) {
  long number = 0x1234;
  char when[] = "20250102030405Z";
  X509_EXTENSION* crlid = OCSP_crlID_new("http://crl.example/ca.crl", &number, when);
  ASSERT_NE(crlid, nullptr);
  EXPECT_EQ(X509_EXTENSION_get_critical(crlid), 0);
  // The CRL number is printed in hexadecimal, so 0x1234 appears as 1234. The indent applies to
  // each of the three lines.
  EXPECT_EQ(
      printed(crlid, 2),
      "  crlUrl: http://crl.example/ca.crl\n  crlNum: 1234\n  crlTime: Jan  2 03:04:05 2025 GMT\n");
  X509_EXTENSION_free(crlid);
  // Fields passed as null are left out of the value and so out of the printed text.
  crlid = OCSP_crlID_new(nullptr, &number, nullptr);
  ASSERT_NE(crlid, nullptr);
  EXPECT_EQ(printed(crlid), "crlNum: 1234\n");
  X509_EXTENSION_free(crlid);
  // A bare year is no valid GeneralizedTime, and the constructors must then return null instead of
  // an extension without the time.
  char bad_time[] = "2025";
  EXPECT_EQ(OCSP_crlID_new(nullptr, nullptr, bad_time), nullptr);

  char cutoff[] = "20200304050607Z";
  X509_EXTENSION* acut = OCSP_archive_cutoff_new(cutoff);
  ASSERT_NE(acut, nullptr);
  EXPECT_EQ(printed(acut, 1), " Mar  4 05:06:07 2020 GMT");
  X509_EXTENSION_free(acut);
  EXPECT_EQ(OCSP_archive_cutoff_new(bad_time), nullptr);

  char unknown[] = "no-such-object";
  char known[] = "basicOCSPResponse";
  // The null entry ends the array. A name that resolves to no object is skipped without failing
  // the call, so one of the two names remains in the list.
  char* oids[] = {unknown, known, nullptr};
  X509_EXTENSION* accept = OCSP_accept_responses_new(oids);
  ASSERT_NE(accept, nullptr);
  auto* list = static_cast<STACK_OF(ASN1_OBJECT)*>(X509V3_EXT_d2i(accept));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sk_ASN1_OBJECT_num(list), 1);
  EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(list, 0)), NID_Basic_OCSP_Response);
  // The decoded list and its elements belong to the caller, so both are released together.
  sk_ASN1_OBJECT_pop_free(list, ASN1_OBJECT_free);
  X509_EXTENSION_free(accept);

  X509_NAME* issuer = X509_NAME_new();
  ASSERT_EQ(
      X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("Test CA"), -1, -1, 0),
      1);
  const char* urls[] = {"http://ocsp.example/", "http://backup.example/ocsp", nullptr};
  X509_EXTENSION* sloc = OCSP_url_svcloc_new(issuer, urls);
  ASSERT_NE(sloc, nullptr);
  // The locations keep the order of urls and are set eight spaces in where the issuer has four. No
  // newline follows the last one.
  EXPECT_EQ(printed(sloc, 4),
            "    Issuer: CN = Test CA\n        OCSP - URI:http://ocsp.example/\n"
            "        OCSP - URI:http://backup.example/ocsp");
  X509_EXTENSION_free(sloc);
  // Without urls the extension is still made and carries the issuer alone.
  sloc = OCSP_url_svcloc_new(issuer, nullptr);
  ASSERT_NE(sloc, nullptr);
  EXPECT_EQ(printed(sloc), "Issuer: CN = Test CA");
  X509_EXTENSION_free(sloc);
  X509_NAME_free(issuer);
}

TEST_F(OcspExtTest, NoCheckAndHoldInstructionMethods) {
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  // This extension's value is an ASN.1 NULL, encoded as 05 00, so the configuration text has no
  // influence on it.
  X509_EXTENSION* nocheck = X509V3_EXT_conf_nid(nullptr, &ctx, NID_OCSP_No_Check, "ignored text");
  ASSERT_NE(nocheck, nullptr);
  const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(nocheck);
  EXPECT_EQ(qz_test::hex(value->data, static_cast<size_t>(value->length)), "0500");
  // The empty text stands for a successful print: not even the indent is written, and a failure
  // would read "<failed>".
  EXPECT_EQ(printed(nocheck, 4), "");
  X509_EXTENSION_free(nocheck);

  // The value is a bare object identifier, for which any known object will do; printing it gives
  // the object's name after the indent.
  X509_EXTENSION* hold = X509V3_EXT_i2d(NID_Hold_Instruction_Code, 0, OBJ_nid2obj(NID_OCSP));
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(printed(hold, 3), "   OCSP");
  X509_EXTENSION_free(hold);
}

}  // namespace
