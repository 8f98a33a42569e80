// Reading responses (the basic response, the responder id, the single
// responses and their status) and checking the validity times.
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

#include "ocsp_fixtures.h"
#include "support/opener_fixture.h"

namespace {

constexpr const char botan[] = "pki/botan/x509/ocsp/";

class OcspResponseTest : public qz_test::OpenerTest {};

TEST_F(OcspResponseTest, BasicResponseNeedsResponseBytesOfTheBasicType) {
  OCSP_RESPONSE* resp =
      qz_test::der_response(qz_test::read_file("pki/gnutls/tests/ocsp-tests/response3.der"));
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(OCSP_response_status(resp), OCSP_RESPONSE_STATUS_TRYLATER);
  // A tryLater response carries a status but no response bytes. The packed code pins the function
  // that raised the error as well as the reason.
  EXPECT_EQ(OCSP_response_get1_basic(resp), nullptr);
  EXPECT_EQ(ERR_peek_last_error(),
            ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_RESPONSE_GET1_BASIC, OCSP_R_NO_RESPONSE_DATA));
  OCSP_RESPONSE_free(resp);

  resp = qz_test::der_response(qz_test::read_file(std::string(botan) + "resp1.der"));
  ASSERT_NE(resp, nullptr);
  // The response owns its type object, so the old one is freed before the pointer is replaced. The
  // second swap below frees nothing, because OBJ_nid2obj hands out a shared built-in object.
  ASN1_OBJECT_free(resp->responseBytes->responseType);
  resp->responseBytes->responseType = OBJ_nid2obj(NID_OCSP_Nonce);
  EXPECT_EQ(OCSP_response_get1_basic(resp), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_NOT_BASIC_RESPONSE);
  // Bytes that are no basic response.
  resp->responseBytes->responseType = OBJ_nid2obj(NID_Basic_OCSP_Response);
  ASSERT_EQ(ASN1_OCTET_STRING_set(resp->responseBytes->response,
                                  reinterpret_cast<const unsigned char*>("\x30\x03\x02\x01"), 4),
            1);
  EXPECT_EQ(OCSP_response_get1_basic(resp), nullptr);
  ERR_clear_error();
  OCSP_RESPONSE_free(resp);
}

TEST_F(OcspResponseTest, ResponderIds) {
  OCSP_BASICRESP* by_name = qz_test::basic_of(std::string(botan) + "mychain_ocsp_for_ee.der");
  OCSP_BASICRESP* by_key = qz_test::basic_of(std::string(botan) + "resp1.der");
  ASSERT_NE(by_name, nullptr);
  ASSERT_NE(by_key, nullptr);
  const ASN1_OCTET_STRING* key = nullptr;
  const X509_NAME* name = nullptr;
  ASSERT_EQ(OCSP_resp_get0_id(by_name, &key, &name), 1);
  EXPECT_EQ(key, nullptr);
  ASSERT_NE(name, nullptr);
  // name still points into by_name from the call before. This call has to reset the output of the
  // kind that does not apply, or the null check after it would fail.
  ASSERT_EQ(OCSP_resp_get0_id(by_key, &key, &name), 1);
  EXPECT_EQ(name, nullptr);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->length, 20);

  ASN1_OCTET_STRING* key_copy = nullptr;
  X509_NAME* name_copy = nullptr;
  // get1 hands out copies that the caller frees, while get0 lends pointers into the response.
  // Hence the contents compare equal and the addresses differ.
  ASSERT_EQ(OCSP_resp_get1_id(by_key, &key_copy, &name_copy), 1);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(key_copy, key), 0);
  EXPECT_NE(key_copy, key);
  ASN1_OCTET_STRING_free(key_copy);
  // key_copy still holds the freed address here, and the by-name call must overwrite it with null.
  ASSERT_EQ(OCSP_resp_get1_id(by_name, &key_copy, &name_copy), 1);
  EXPECT_EQ(key_copy, nullptr);
  EXPECT_EQ(X509_NAME_cmp(name_copy, by_name->tbsResponseData.responderId.value.byName), 0);
  X509_NAME_free(name_copy);

  EXPECT_NE(OCSP_resp_get0_produced_at(by_name), nullptr);
  EXPECT_EQ(OCSP_resp_get0_respdata(by_name), &by_name->tbsResponseData);
  EXPECT_EQ(OBJ_obj2nid(OCSP_resp_get0_tbs_sigalg(by_name)->algorithm),
            OBJ_obj2nid(by_name->signatureAlgorithm.algorithm));
  EXPECT_EQ(OCSP_resp_get0_signature(by_name), by_name->signature);
  EXPECT_EQ(OCSP_resp_get0_certs(by_name), nullptr);
  OCSP_BASICRESP_free(by_key);
  OCSP_BASICRESP_free(by_name);
}

TEST_F(OcspResponseTest, SingleResponses) {
  OCSP_BASICRESP* bs = qz_test::basic_of(std::string(botan) + "randombit_ocsp_forged_revoked.der");
  ASSERT_NE(bs, nullptr);
  ASSERT_EQ(OCSP_resp_count(bs), 1);
  EXPECT_EQ(OCSP_resp_get0(bs, 1), nullptr);
  EXPECT_EQ(OCSP_resp_get0(bs, -1), nullptr);
  OCSP_SINGLERESP* single = OCSP_resp_get0(bs, 0);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(OCSP_SINGLERESP_get0_id(single), single->certId);
  int reason = 0;
  ASN1_GENERALIZEDTIME* revtime = nullptr;
  ASN1_GENERALIZEDTIME* thisupd = nullptr;
  ASN1_GENERALIZEDTIME* nextupd = nullptr;
  ASSERT_EQ(OCSP_single_get0_status(single, &reason, &revtime, &thisupd, &nextupd),
            V_OCSP_CERTSTATUS_REVOKED);
  EXPECT_EQ(reason, OCSP_REVOKED_STATUS_NOSTATUS);  // no reason given
  ASSERT_NE(revtime, nullptr);
  EXPECT_EQ(
      std::string(reinterpret_cast<char*>(revtime->data), static_cast<size_t>(revtime->length)),
      "20161118120000Z");
  EXPECT_NE(thisupd, nullptr);
  EXPECT_NE(nextupd, nullptr);
  // The new reason becomes part of bs and is released with it. Until now the optional field was
  // absent, which the getter reported as OCSP_REVOKED_STATUS_NOSTATUS.
  single->certStatus->value.revoked->revocationReason = ASN1_ENUMERATED_new();
  ASN1_ENUMERATED_set(single->certStatus->value.revoked->revocationReason,
                      OCSP_REVOKED_STATUS_KEYCOMPROMISE);
  EXPECT_EQ(OCSP_single_get0_status(single, &reason, nullptr, nullptr, nullptr),
            V_OCSP_CERTSTATUS_REVOKED);
  EXPECT_EQ(reason, OCSP_REVOKED_STATUS_KEYCOMPROMISE);

  EXPECT_EQ(OCSP_resp_count(nullptr), -1);
  EXPECT_EQ(OCSP_resp_get0(nullptr, 0), nullptr);
  EXPECT_EQ(OCSP_resp_find(nullptr, single->certId, -1), -1);
  EXPECT_EQ(OCSP_single_get0_status(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  OCSP_BASICRESP_free(bs);
}

// A generalized time at an offset from now, or the given text.
ASN1_GENERALIZEDTIME* when(long offset) {
  // A null first argument makes the call allocate a new time, which the caller frees. The zero is
  // the day offset and offset counts seconds, so when(-10) is ten seconds ago.
  return ASN1_GENERALIZEDTIME_adj(nullptr, std::time(nullptr), 0, offset);
}

// Stores the text unchecked, which lets the tests build malformed times as well as good ones. The
// caller frees the result.
ASN1_GENERALIZEDTIME* text_time(const std::string& text) {
  ASN1_GENERALIZEDTIME* t = ASN1_GENERALIZEDTIME_new();
  ASN1_STRING_set(t, text.data(), static_cast<int>(text.size()));
  return t;
}

// Gives 14 digits in UTC without the closing Z, so that callers can replace the seconds before
// adding it.
std::string year_from_now() {
  char text[32];
  const time_t t = std::time(nullptr) + 365 * 86400;
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", std::gmtime(&t));
  return text;
}

TEST_F(OcspResponseTest, Validity) {
  // A maximum age of -1 switches the age check off, while 0 is a real limit: with it, a thisUpdate
  // ten seconds old is already too old.
  const long none = -1;
  constexpr long absent = 1L << 40;  // no nextUpdate
  struct row {
    long this_offset;
    long next_offset;
    long skew;
    long max_age;
    int reason;  // 0: valid
  };
  // The skew widens both ends. A thisUpdate 10 s ahead passes with a skew of 300 and fails with 5.
  // A nextUpdate 400 s ago plus 300 is still 100 s in the past, so it has expired; one 200 s ago
  // passes. The skew is not added to the maximum age: 100 s old against a limit of 60 is too old.
  const row rows[] = {
      {-10, 100, 300, none, 0},
      {-10, absent, 300, none, 0},
      {10, 100, 300, none, 0},
      {10, 100, 5, none, OCSP_R_STATUS_NOT_YET_VALID},
      {-10, 100, 300, 0, OCSP_R_STATUS_TOO_OLD},
      {-10, 100, 300, 60, 0},
      {-100, 100, 300, 60, OCSP_R_STATUS_TOO_OLD},
      {-1000, -400, 300, none, OCSP_R_STATUS_EXPIRED},
      {-1000, -200, 300, none, 0},
      // Limits of many years stay limits.
      {10, 100, std::numeric_limits<long>::max(), none, 0},
      {-100000, 100, 300, std::numeric_limits<long>::max(), 0},
      // Both within the skew, but out of order.
      {5, -5, 300, none, OCSP_R_NEXTUPDATE_BEFORE_THISUPDATE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << r.this_offset << " " << r.next_offset << " " << r.skew << " " << r.max_age);
    ASN1_GENERALIZEDTIME* thisupd = when(r.this_offset);
    ASN1_GENERALIZEDTIME* nextupd = r.next_offset == absent ? nullptr : when(r.next_offset);
    // A valid row must leave the queue empty, so errors from earlier rows have to go first.
    ERR_clear_error();
    EXPECT_EQ(OCSP_check_validity(thisupd, nextupd, r.skew, r.max_age), r.reason == 0 ? 1 : 0);
    EXPECT_EQ(ERR_peek_last_error(),
              r.reason == 0 ? 0UL : ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_CHECK_VALIDITY, r.reason));
    ASN1_GENERALIZEDTIME_free(nextupd);
    ASN1_GENERALIZEDTIME_free(thisupd);
  }
  ERR_clear_error();
}

// Malformed times and several failures at once: every check reports.
TEST_F(OcspResponseTest, ValidityReportsEveryFailure) {
  ASN1_GENERALIZEDTIME* bad = text_time("2020-01-01");
  ASN1_GENERALIZEDTIME* old = when(-1000);
  ERR_clear_error();
  // old serves as nextUpdate here: 1000 s ago plus the skew of 300 is still 700 s in the past.
  EXPECT_EQ(OCSP_check_validity(bad, old, 300, -1), 0);
  // ERR_get_error removes the oldest entry first, so the reads follow the order of the checks,
  // thisUpdate before nextUpdate. The final 0 shows that no ordering error is added when one time
  // cannot be read.
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), OCSP_R_ERROR_IN_THISUPDATE_FIELD);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), OCSP_R_STATUS_EXPIRED);
  EXPECT_EQ(ERR_get_error(), 0UL);
  // Now old is thisUpdate, and its age of 1000 s exceeds the limit of 10.
  EXPECT_EQ(OCSP_check_validity(old, bad, 300, 10), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), OCSP_R_STATUS_TOO_OLD);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), OCSP_R_ERROR_IN_NEXTUPDATE_FIELD);
  EXPECT_EQ(ERR_get_error(), 0UL);
  ASN1_GENERALIZEDTIME_free(old);
  ASN1_GENERALIZEDTIME_free(bad);
}

// The two times are ordered as times: a fraction of a second or an offset
// makes a text longer without making the time later.
TEST_F(OcspResponseTest, ValidityOrdersTimesNotTexts) {
  const std::string base = year_from_now();
  // The first 12 digits run down to the minute, so both times share it. From 20300102030405 come
  // 20300102030400.5Z, 17 characters, and 20300102030459Z, 15 characters: the longer text is the
  // earlier time.
  const std::string later = base.substr(0, 12) + "59";
  ASN1_GENERALIZEDTIME* with_fraction = text_time(base.substr(0, 12) + "00.5Z");
  ASN1_GENERALIZEDTIME* plain_later = text_time(later + "Z");
  ASSERT_EQ(ASN1_GENERALIZEDTIME_check(with_fraction), 1);
  ERR_clear_error();
  // Not yet valid either way: only the order is of interest here.
  OCSP_check_validity(with_fraction, plain_later, 2 * 365 * 86400L, -1);
  EXPECT_EQ(ERR_peek_last_error(), 0UL);
  OCSP_check_validity(plain_later, with_fraction, 2 * 365 * 86400L, -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), OCSP_R_NEXTUPDATE_BEFORE_THISUPDATE);
  ERR_clear_error();
  ASN1_GENERALIZEDTIME_free(plain_later);
  ASN1_GENERALIZEDTIME_free(with_fraction);
}

}  // namespace
