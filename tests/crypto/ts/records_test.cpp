// Time-stamp records: what asn1crypto writes decodes to the right fields
// and writes back byte for byte; a response's status and token must agree;
// the setters copy, replace and clear as the encoding shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/ts/ts_support.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ts.h"

namespace {

using TsRecords = qz_test::OpenerTest;
using ts_test::bytes;
using ts_test::decode;
using ts_test::encode;

template <class T>
void expect_round_trip(const char* file, T* (*d2i)(T**, const unsigned char**, long),
                       int (*i2d)(T*, unsigned char**), void (*release)(T*)) {
  SCOPED_TRACE(file);
  const bytes der = ts_test::peer_record(file);
  T* v = decode(der, d2i);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(encode(v, i2d), der);
  release(v);
}

TEST_F(TsRecords, PeerRecordsWriteBackUnchanged) {
  TS_REQUIRE_PEER_RECORDS();
  expect_round_trip("req.der", d2i_TS_REQ, i2d_TS_REQ, TS_REQ_free);
  expect_round_trip("req_nocert.der", d2i_TS_REQ, i2d_TS_REQ, TS_REQ_free);
  expect_round_trip("tst.der", d2i_TS_TST_INFO, i2d_TS_TST_INFO, TS_TST_INFO_free);
  expect_round_trip("resp_granted.der", d2i_TS_RESP, i2d_TS_RESP, TS_RESP_free);
  expect_round_trip("resp_rejected.der", d2i_TS_RESP, i2d_TS_RESP, TS_RESP_free);
  expect_round_trip("ess_v1.der", d2i_ESS_SIGNING_CERT, i2d_ESS_SIGNING_CERT,
                    ESS_SIGNING_CERT_free);
  expect_round_trip("ess_v2.der", d2i_ESS_SIGNING_CERT_V2, i2d_ESS_SIGNING_CERT_V2,
                    ESS_SIGNING_CERT_V2_free);
}

TEST_F(TsRecords, FieldsOfRequestAndTokenContents) {
  TS_REQUIRE_PEER_RECORDS();
  TS_REQ* req = decode(ts_test::peer_record("req.der"), d2i_TS_REQ);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(TS_REQ_get_version(req), 1);
  EXPECT_EQ(TS_REQ_get_cert_req(req), 1);
  EXPECT_EQ(OBJ_obj2nid(TS_MSG_IMPRINT_get_algo(TS_REQ_get_msg_imprint(req))->algorithm),
            NID_sha256);
  EXPECT_EQ(ASN1_STRING_length(TS_MSG_IMPRINT_get_msg(TS_REQ_get_msg_imprint(req))), 32);
  char policy[32];
  OBJ_obj2txt(policy, sizeof policy, TS_REQ_get_policy_id(req), 1);
  EXPECT_STREQ(policy, "1.2.3.4");
  EXPECT_EQ(ASN1_STRING_length(TS_REQ_get_nonce(req)), 10);
  EXPECT_EQ(TS_REQ_get_ext_count(req), 0);

  // The response's decoded contents are those of its token.
  TS_RESP* resp = decode(ts_test::peer_record("resp_granted.der"), d2i_TS_RESP);
  ASSERT_NE(resp, nullptr);
  TS_TST_INFO* tst = TS_RESP_get_tst_info(resp);
  ASSERT_NE(tst, nullptr);
  EXPECT_EQ(encode(tst, i2d_TS_TST_INFO), ts_test::peer_record("tst.der"));
  EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(tst)), 0x1234);
  EXPECT_EQ(TS_TST_INFO_get_ordering(tst), 1);
  EXPECT_EQ(ASN1_INTEGER_cmp(TS_TST_INFO_get_nonce(tst), TS_REQ_get_nonce(req)), 0);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(TS_TST_INFO_get_time(tst)))),
      "20261228220506.25Z");
  const TS_ACCURACY* acc = TS_TST_INFO_get_accuracy(tst);
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(TS_ACCURACY_get_seconds(acc)), 1);
  EXPECT_EQ(ASN1_INTEGER_get(TS_ACCURACY_get_millis(acc)), 500);
  EXPECT_EQ(TS_ACCURACY_get_micros(acc), nullptr);
  ASSERT_NE(TS_TST_INFO_get_tsa(tst), nullptr);
  EXPECT_EQ(TS_TST_INFO_get_tsa(tst)->type, GEN_DIRNAME);
  EXPECT_EQ(OBJ_obj2nid(TS_RESP_get_token(resp)->d.sign->contents->type), NID_id_smime_ct_TSTInfo);
  TS_RESP_free(resp);
  TS_REQ_free(req);

  // An ESS v2 id without its digest means SHA-256; with one, it is kept.
  ESS_SIGNING_CERT_V2* v2 = decode(ts_test::peer_record("ess_v2.der"), d2i_ESS_SIGNING_CERT_V2);
  ASSERT_NE(v2, nullptr);
  ASSERT_EQ(sk_ESS_CERT_ID_V2_num(v2->cert_ids), 2);
  EXPECT_EQ(sk_ESS_CERT_ID_V2_value(v2->cert_ids, 0)->hash_alg, nullptr);
  EXPECT_EQ(OBJ_obj2nid(sk_ESS_CERT_ID_V2_value(v2->cert_ids, 1)->hash_alg->algorithm), NID_sha384);
  EXPECT_EQ(ASN1_INTEGER_get(sk_ESS_CERT_ID_V2_value(v2->cert_ids, 1)->issuer_serial->serial), 7);
  ESS_SIGNING_CERT_V2_free(v2);
}

struct response_case {
  const char* file;
  long status;  // -1: the decoding fails
  std::vector<int> reasons;
};

TEST_F(TsRecords, ResponseStatusAndTokenMustAgree) {
  TS_REQUIRE_PEER_RECORDS();
  const response_case cases[] = {
      {"resp_rejected.der", TS_STATUS_REJECTION, {}},
      {"resp_no_token.der", -1, {TS_R_TOKEN_NOT_PRESENT}},
      {"resp_waiting_token.der", -1, {TS_R_TOKEN_PRESENT}},
      {"resp_detached.der", -1, {TS_R_DETACHED_CONTENT, TS_R_PKCS7_TO_TS_TST_INFO_FAILED}},
      {"resp_data_token.der", -1, {TS_R_BAD_PKCS7_TYPE, TS_R_PKCS7_TO_TS_TST_INFO_FAILED}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ERR_clear_error();
    TS_RESP* resp = decode(ts_test::peer_record(c.file), d2i_TS_RESP);
    std::vector<int> reasons;
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      if (ERR_GET_LIB(e) == ERR_LIB_TS) reasons.push_back(ERR_GET_REASON(e));
    EXPECT_EQ(reasons, c.reasons);
    if (c.status < 0) {
      EXPECT_EQ(resp, nullptr);
      continue;
    }
    ASSERT_NE(resp, nullptr);
    const TS_STATUS_INFO* info = TS_RESP_get_status_info(resp);
    EXPECT_EQ(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(info)), c.status);
    EXPECT_EQ(sk_ASN1_UTF8STRING_num(TS_STATUS_INFO_get0_text(info)), 2);
    EXPECT_EQ(ASN1_BIT_STRING_get_bit(TS_STATUS_INFO_get0_failure_info(info), TS_INFO_BAD_ALG), 1);
    EXPECT_EQ(TS_RESP_get_token(resp), nullptr);
    EXPECT_EQ(TS_RESP_get_tst_info(resp), nullptr);
    TS_RESP_free(resp);
  }
  // The texts of the library.
  ERR_load_TS_strings();
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_TS, 0, 0)), "time stamp routines");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_TS, 0, TS_R_TOKEN_NOT_PRESENT)),
               "token not present");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_TS, TS_F_TS_RESP_SET_TST_INFO, 0)),
               "TS_RESP_set_tst_info");
}

TEST_F(TsRecords, SettersCopyReplaceAndClear) {
  TS_REQUIRE_PEER_RECORDS();
  TS_REQ* req = decode(ts_test::peer_record("req.der"), d2i_TS_REQ);
  ASSERT_NE(req, nullptr);
  // cert_req FALSE is left out of the encoding; TRUE is written.
  ASSERT_EQ(TS_REQ_set_cert_req(req, 0), 1);
  EXPECT_EQ(encode(req, i2d_TS_REQ), ts_test::peer_record("req_nocert.der"));
  ASSERT_EQ(TS_REQ_set_cert_req(req, 7), 1);
  EXPECT_EQ(req->cert_req, 0xFF);
  EXPECT_EQ(encode(req, i2d_TS_REQ), ts_test::peer_record("req.der"));

  // A copy is stored; storing the value held keeps it.
  TS_REQ* other = TS_REQ_new();
  ASSERT_EQ(TS_REQ_set_msg_imprint(other, TS_REQ_get_msg_imprint(req)), 1);
  EXPECT_NE(TS_REQ_get_msg_imprint(other), TS_REQ_get_msg_imprint(req));
  TS_MSG_IMPRINT* held = TS_REQ_get_msg_imprint(other);
  ASSERT_EQ(TS_REQ_set_msg_imprint(other, held), 1);
  EXPECT_EQ(TS_REQ_get_msg_imprint(other), held);
  ASSERT_EQ(TS_REQ_set_nonce(other, TS_REQ_get_nonce(req)), 1);
  ASSERT_EQ(TS_REQ_set_policy_id(other, TS_REQ_get_policy_id(req)), 1);
  ASSERT_EQ(TS_REQ_set_version(other, 1), 1);
  ASSERT_EQ(TS_REQ_set_cert_req(other, 1), 1);
  EXPECT_EQ(encode(other, i2d_TS_REQ), ts_test::peer_record("req.der"));
  // No nonce to copy: the field stays.
  ERR_clear_error();
  EXPECT_EQ(TS_REQ_set_nonce(other, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_MALLOC_FAILURE & 0xFFF);
  EXPECT_NE(TS_REQ_get_nonce(other), nullptr);
  TS_REQ_free(other);
  TS_REQ_free(req);

  // millis and micros clear with no value; the encoding drops them.
  TS_ACCURACY* acc = TS_ACCURACY_new();
  ASN1_INTEGER* n = ASN1_INTEGER_new();
  ASN1_INTEGER_set(n, 5);
  ASSERT_EQ(TS_ACCURACY_set_seconds(acc, n), 1);
  ASSERT_EQ(TS_ACCURACY_set_millis(acc, n), 1);
  ASSERT_EQ(TS_ACCURACY_set_micros(acc, n), 1);
  EXPECT_EQ(encode(acc, i2d_TS_ACCURACY),
            (bytes{0x30, 0x09, 0x02, 0x01, 0x05, 0x80, 0x01, 0x05, 0x81, 0x01, 0x05}));
  ASSERT_EQ(TS_ACCURACY_set_millis(acc, nullptr), 1);
  ASSERT_EQ(TS_ACCURACY_set_micros(acc, nullptr), 1);
  EXPECT_EQ(encode(acc, i2d_TS_ACCURACY), (bytes{0x30, 0x03, 0x02, 0x01, 0x05}));
  ASN1_INTEGER_free(n);
  TS_ACCURACY_free(acc);

  // A response takes over the token and contents it is given.
  TS_RESP* granted = decode(ts_test::peer_record("resp_granted.der"), d2i_TS_RESP);
  TS_RESP* resp = decode(ts_test::peer_record("resp_rejected.der"), d2i_TS_RESP);
  ASSERT_NE(granted, nullptr);
  ASSERT_NE(resp, nullptr);
  TS_STATUS_INFO* info = TS_STATUS_INFO_dup(TS_RESP_get_status_info(granted));
  ASSERT_EQ(TS_RESP_set_status_info(resp, info), 1);
  TS_STATUS_INFO_free(info);
  TS_RESP_set_tst_info(resp, PKCS7_dup(TS_RESP_get_token(granted)),
                       TS_TST_INFO_dup(TS_RESP_get_tst_info(granted)));
  EXPECT_EQ(encode(resp, i2d_TS_RESP), ts_test::peer_record("resp_granted.der"));
  TS_RESP* copy = TS_RESP_dup(resp);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(TS_RESP_get_tst_info(copy), nullptr);
  TS_RESP_free(copy);
  TS_RESP_free(resp);
  TS_RESP_free(granted);
}

TEST_F(TsRecords, StreamFormsReadAndWriteOneObject) {
  TS_REQUIRE_PEER_RECORDS();
  const bytes der = ts_test::peer_record("resp_granted.der");
  BIO* in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
  TS_RESP* resp = d2i_TS_RESP_bio(in, nullptr);
  BIO_free(in);
  ASSERT_NE(resp, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_TS_RESP_bio(out, resp), 1);
  const char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  EXPECT_EQ(bytes(data, data + len), der);
  BIO_free(out);
  TS_RESP_free(resp);
}

}  // namespace
