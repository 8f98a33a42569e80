// Time-stamp printing: asn1crypto's request, granted and rejected
// responses print as the golden texts; the unspecified fields, statuses out
// of range and several failure bits print as their lines say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/ts/ts_support.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/ts.h"
#include "tolvane/x509v3.h"

namespace {

using TsPrint = qz_test::OpenerTest;

std::string golden(const std::string& name) {
  const auto path = std::filesystem::path(QZ_TESTS_DIR) / "crypto/ts/golden" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T>
std::string printed(int (*print)(BIO*, T*), T* value) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_EQ(print(out, value), 1);
  const char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string text(data, static_cast<size_t>(len));
  BIO_free(out);
  return text;
}

TEST_F(TsPrint, PeerRecordsPrintAsGolden) {
  TS_REQUIRE_PEER_RECORDS();
  TS_REQ* req = ts_test::decode(ts_test::peer_record("req.der"), d2i_TS_REQ);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(printed(TS_REQ_print_bio, req), golden("request.txt"));
  TS_REQ_free(req);
  for (const char* name : {"resp_granted", "resp_rejected"}) {
    SCOPED_TRACE(name);
    TS_RESP* resp = ts_test::decode(ts_test::peer_record(std::string(name) + ".der"), d2i_TS_RESP);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(printed(TS_RESP_print_bio, resp), golden(std::string(name) + ".txt"));
    TS_RESP_free(resp);
  }
}

TEST_F(TsPrint, UnspecifiedAndOutOfRangeValues) {
  // A request without policy or nonce.
  TS_REQ* req = TS_REQ_new();
  TS_REQ_set_version(req, 1);
  X509_ALGOR_set0(req->msg_imprint->hash_algo, OBJ_nid2obj(NID_sha1), V_ASN1_NULL, nullptr);
  unsigned char digest[3] = {1, 2, 3};
  TS_MSG_IMPRINT_set_msg(req->msg_imprint, digest, sizeof digest);
  EXPECT_EQ(printed(TS_REQ_print_bio, req),
            "Version: 1\nHash Algorithm: sha1\nMessage data:\n"
            "    0000 - 01 02 03                                          ...\n"
            "Policy OID: unspecified\nNonce: unspecified\nCertificate required: no\nExtensions:\n");
  TS_REQ_free(req);

  // Status 6, and two failure bits on one line.
  TS_STATUS_INFO* si = TS_STATUS_INFO_new();
  TS_STATUS_INFO_set_status(si, 6);
  si->failure_info = ASN1_BIT_STRING_new();
  ASN1_BIT_STRING_set_bit(si->failure_info, TS_INFO_TIME_NOT_AVAILABLE, 1);
  ASN1_BIT_STRING_set_bit(si->failure_info, TS_INFO_SYSTEM_FAILURE, 1);
  EXPECT_EQ(printed(TS_STATUS_INFO_print_bio, si),
            "Status: out of bounds\nStatus description: unspecified\n"
            "Failure info: the TSA's time source is not available, "
            "the request cannot be handled due to system failure\n");

  // Accuracy with milliseconds only; a response without token contents.
  TS_ACCURACY* acc = TS_ACCURACY_new();
  ASN1_INTEGER* millis = ASN1_INTEGER_new();
  ASN1_INTEGER_set(millis, 250);
  TS_ACCURACY_set_millis(acc, millis);
  TS_TST_INFO* tst = TS_TST_INFO_new();
  TS_TST_INFO_set_accuracy(tst, acc);
  // An extension prints with its name, criticality and value.
  X509_EXTENSION* ext =
      X509V3_EXT_conf_nid(nullptr, nullptr, NID_X509v3_Basic_Constraints, "critical,CA:FALSE");
  TS_TST_INFO_add_ext(tst, ext, -1);
  X509_EXTENSION_free(ext);
  const std::string tst_text = printed(TS_TST_INFO_print_bio, tst);
  EXPECT_NE(tst_text.find("\nAccuracy: unspecified seconds, 0xFA millis, unspecified micros\n"),
            std::string::npos);
  EXPECT_NE(tst_text.find("\nExtensions:\nX509v3 Basic Constraints: critical\n    CA:FALSE\n"),
            std::string::npos)
      << tst_text;
  TS_RESP* resp = TS_RESP_new();
  TS_STATUS_INFO_set_status(si, 2);
  TS_RESP_set_status_info(resp, si);
  const std::string text = printed(TS_RESP_print_bio, resp);
  EXPECT_EQ(text.substr(0, 30), "Status info:\nStatus: Rejected.");
  EXPECT_EQ(text.substr(text.size() - 25), "\nTST info:\nNot included.\n");
  TS_RESP_free(resp);
  TS_TST_INFO_free(tst);
  ASN1_INTEGER_free(millis);
  TS_ACCURACY_free(acc);
  TS_STATUS_INFO_free(si);
  EXPECT_EQ(TS_REQ_print_bio(nullptr, nullptr), 0);
  EXPECT_EQ(TS_TST_INFO_print_bio(nullptr, nullptr), 0);
}

}  // namespace
