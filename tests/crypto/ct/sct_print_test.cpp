// SCTs in text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ct_fixtures.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

using ct_test::bytes;

// Checks the exact text that the SCT printers produce. The fixture builds one version 1 SCT with
// fixed fields, print() captures what SCT_print writes at indent 2, and the tests change that
// SCT's timestamp or extensions or decode others from bytes. Expected strings pin spacing and line
// breaks, with no break after the last line. This constant is a log ID of 32 bytes 0x11: 16 bytes
// a line, the second line indented by 18 spaces.
const std::string log_id_lines =
    "11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:\n"
    "                  11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11";

class SctPrintTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    sct_ = SCT_new();
    ASSERT_EQ(SCT_set_version(sct_, SCT_VERSION_V1), 1);
    // The byte vectors passed here are temporaries that die at the end of their statement, so the
    // tests rely on the set1 calls keeping their own copy.
    ASSERT_EQ(SCT_set1_log_id(sct_, bytes(32, 0x11).data(), 32), 1);
    ASSERT_EQ(SCT_set_signature_nid(sct_, NID_ecdsa_with_SHA256), 1);
    ASSERT_EQ(SCT_set1_signature(sct_, bytes{0x30, 0x01, 0x02}.data(), 3), 1);
    SCT_set_timestamp(sct_, 1);
  }
  void TearDown() override {
    SCT_free(sct_);
    OpenerTest::TearDown();
  }
  std::string print(const SCT* sct, const CTLOG_STORE* logs = nullptr) {
    return ct_test::printed([&](BIO* out) { SCT_print(sct, out, 2, logs); });
  }
  SCT* sct_ = nullptr;
};

TEST_F(SctPrintTest, V1Sct) {
  EXPECT_EQ(print(sct_),
            "  Signed Certificate Timestamp:\n"
            "      Version   : v1 (0x0)\n"
            "      Log ID    : " +
                log_id_lines +
                "\n"
                "      Timestamp : Jan  1 00:00:00.001 1970 GMT\n"
                "      Extensions: none\n"
                "      Signature : ecdsa-with-SHA256\n"
                "                  30:01:02");
  // The same SCT is used again: the setters replace the extensions and the timestamp, and the rest
  // of the text must stay as it was.
  ASSERT_EQ(SCT_set1_extensions(sct_, bytes{0xab, 0xcd}.data(), 2), 1);
  // 2021-08-24 12:34:56.789
  SCT_set_timestamp(sct_, 1629808496789u);
  EXPECT_EQ(print(sct_),
            "  Signed Certificate Timestamp:\n"
            "      Version   : v1 (0x0)\n"
            "      Log ID    : " +
                log_id_lines +
                "\n"
                "      Timestamp : Aug 24 12:34:56.789 2021 GMT\n"
                "      Extensions: AB:CD\n"
                "      Signature : ecdsa-with-SHA256\n"
                "                  30:01:02");
}

TEST_F(SctPrintTest, TimestampsBeyondAGeneralizedTimePrintAsMilliseconds) {
  // 253402300800000 ms is midnight on 1 January of year 10000, the first instant that a four-digit
  // year cannot hold; UINT64_MAX is the far end of the range.
  for (const uint64_t timestamp : {UINT64_MAX, uint64_t{253402300800000}}) {
    SCT_set_timestamp(sct_, timestamp);
    const std::string text = print(sct_);
    EXPECT_NE(text.find("Timestamp : " + std::to_string(timestamp) + " ms\n"), std::string::npos)
        << text;
  }
  // The last millisecond of year 9999 still has a date.
  SCT_set_timestamp(sct_, 253402300799999u);
  EXPECT_NE(print(sct_).find("Timestamp : Dec 31 23:59:59.999 9999 GMT\n"), std::string::npos);
}

TEST_F(SctPrintTest, OpaqueSctAndTheLogName) {
  // The first byte, 01, is not the v1 code 0, so the fields are not parsed and the whole encoding
  // is printed, version byte included.
  const bytes opaque = qz_test::unhex("01deadbeef");
  SCT* sct = ct_test::decode_sct(opaque);
  ASSERT_NE(sct, nullptr);
  EXPECT_EQ(print(sct),
            "  Signed Certificate Timestamp:\n"
            "      Version   : unknown\n"
            "                  01:DE:AD:BE:EF");
  SCT_free(sct);
}

TEST_F(SctPrintTest, KnownLogsAreNamed) {
  QZ_REQUIRE_CT_FIXTURES();
  standin_set_assign("QZCT", ct_test::fixtures().dir.c_str());
  ct_test::store_ptr store(CTLOG_STORE_new());
  ASSERT_EQ(CTLOG_STORE_load_file(store.get(), "QZCT:logs.cnf"), 1);
  SCT* sct = ct_test::decode_sct(ct_test::scts().at("tls_ec_ext"));
  ASSERT_NE(sct, nullptr);
  // With a log store, the name of the matching log takes the place of the hex log ID.
  const std::string text = print(sct, store.get());
  EXPECT_NE(text.find("      Version   : v1 (0x0)\n      Log       : Test P-256 log\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("      Extensions: AA:BB:CC\n"), std::string::npos) << text;
  SCT_free(sct);
}

TEST_F(SctPrintTest, ListsAndTheCertificateExtension) {
  STACK_OF(SCT)* list = sk_SCT_new_null();
  // Each push hands the decoded SCT to the list, and SCT_LIST_free at the end releases both along
  // with the stack.
  sk_SCT_push(list, ct_test::decode_sct(qz_test::unhex("01aa")));
  sk_SCT_push(list, ct_test::decode_sct(qz_test::unhex("02bb")));
  const std::string one =
      "  Signed Certificate Timestamp:\n      Version   : unknown\n                  ";
  // The separator goes between entries and not after the last one: two SCTs give one "--".
  EXPECT_EQ(ct_test::printed([&](BIO* out) { SCT_LIST_print(list, out, 2, "--", nullptr); }),
            one + "01:AA--" + one + "02:BB");
  // The extension printer separates SCTs by a line break.
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(NID_CT_Certificate_SCTs);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(ct_test::printed([&](BIO* out) { EXPECT_EQ(method->i2r(method, list, out, 2), 1); }),
            one + "01:AA\n" + one + "02:BB");
  SCT_LIST_free(list);
}

}  // namespace
