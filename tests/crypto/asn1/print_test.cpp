// The text forms that go to a BIO, and the bignum conversions.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_object_record.h"
#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/objects.h"

namespace {

using namespace asn1_test;

// Gives each test an empty memory BIO to print into; take() reads the output and starts afresh.
class PrintTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    bio_ = BIO_new(BIO_s_mem());
    ASSERT_NE(bio_, nullptr);
  }
  void TearDown() override {
    BIO_free(bio_);
    qz_test::OpenerTest::TearDown();
  }
  // The text is copied before the BIO is freed because BIO_get_mem_data points into the BIO's own
  // buffer. The replacement BIO keeps successive checks independent.
  std::string take() {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio_, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio_);
    bio_ = BIO_new(BIO_s_mem());
    return text;
  }
  BIO* bio_ = nullptr;
};

TEST_F(PrintTest, Times) {
  // An offset is folded into the time: 23:59:59 at +0100 prints as 22:59:59, without the GMT
  // suffix that the Z forms get. Unparsable text still prints a message but returns 0.
  struct {
    int type;
    const char* text;
    int result;
    const char* printed;
  } cases[] = {
      {V_ASN1_GENERALIZEDTIME, "20201231235959.123Z", 1, "Dec 31 23:59:59.123 2020 GMT"},
      {V_ASN1_UTCTIME, "050102030405Z", 1, "Jan  2 03:04:05 2005 GMT"},
      {V_ASN1_UTCTIME, "201231235959+0100", 1, "Dec 31 22:59:59 2020"},
      {V_ASN1_GENERALIZEDTIME, "20201231235959Z", 1, "Dec 31 23:59:59 2020 GMT"},
      {V_ASN1_UTCTIME, "bad", 0, "Bad time value"},
  };
  for (const auto& c : cases) {
    ASN1_TIME* t = ASN1_STRING_type_new(c.type);
    ASN1_STRING_set(t, c.text, -1);
    EXPECT_EQ(ASN1_TIME_print(bio_, t), c.result) << c.text;
    EXPECT_EQ(take(), c.printed);
    // The UTCTime printer refuses a GeneralizedTime even when its text is valid, so the expected
    // result depends on the type as well.
    EXPECT_EQ(ASN1_UTCTIME_print(bio_, t), c.type == V_ASN1_UTCTIME ? c.result : 0);
    take();
    ASN1_STRING_free(t);
  }
}

TEST_F(PrintTest, StringsAndObjects) {
  ASN1_STRING* s = ASN1_STRING_new();
  // The explicit length 4 carries the embedded NUL, which prints as a dot while the newline is
  // kept.
  ASN1_STRING_set(s, "A\0B\n", 4);
  EXPECT_EQ(ASN1_STRING_print(bio_, s), 1);
  EXPECT_EQ(take(), "A.B\n");
  ASN1_STRING_free(s);

  EXPECT_EQ(i2a_ASN1_OBJECT(bio_, OBJ_nid2obj(64)), 4);
  EXPECT_EQ(take(), "sha1");
  EXPECT_EQ(i2a_ASN1_OBJECT(bio_, nullptr), 4);
  EXPECT_EQ(take(), "NULL");
  ASN1_OBJECT* big = OBJ_txt2obj("2.25.340282366920938463463374607431768211455", 1);
  // The return value is the text length: 5 characters of "2.25." plus 39 digits make 44.
  EXPECT_EQ(i2a_ASN1_OBJECT(bio_, big), 44);
  EXPECT_EQ(take(), "2.25.340282366920938463463374607431768211455");
  ASN1_OBJECT_free(big);
  ASN1_OBJECT broken{};
  // The high bit of 0x86 announces another byte of the same arc, but the data ends there.
  unsigned char open_end[] = {0x2A, 0x86};
  broken.data = open_end;
  broken.length = 2;
  // "<INVALID>" alone is 9 characters, so a larger count shows that something follows the marker.
  EXPECT_GT(i2a_ASN1_OBJECT(bio_, &broken), 9);
  EXPECT_EQ(take().rfind("<INVALID>", 0), 0u);
}

TEST_F(PrintTest, BignumConversions) {
  BIGNUM* bn = BN_new();
  ASN1_INTEGER* zero = BN_to_ASN1_INTEGER(bn, nullptr);
  ASSERT_NE(zero, nullptr);
  // A zero bignum has no magnitude bytes, yet the integer must hold one zero byte.
  EXPECT_EQ(bytes(zero->data, zero->data + zero->length), hex("00"));
  ASN1_INTEGER_free(zero);
  ASSERT_EQ(BN_set_word(bn, 5), 1);
  BN_set_negative(bn, 1);
  ASN1_INTEGER* minus5 = BN_to_ASN1_INTEGER(bn, nullptr);
  ASSERT_NE(minus5, nullptr);
  // The sign lives in the type and the data holds the magnitude, so -5 is stored as 05.
  EXPECT_EQ(minus5->type, V_ASN1_NEG_INTEGER);
  EXPECT_EQ(bytes(minus5->data, minus5->data + minus5->length), hex("05"));
  EXPECT_EQ(ASN1_INTEGER_get(minus5), -5);
  BIGNUM* back = ASN1_INTEGER_to_BN(minus5, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(BN_cmp(back, bn), 0);
  // The INTEGER type is refused by the ENUMERATED converter; back remains the test's to free.
  EXPECT_EQ(ASN1_ENUMERATED_to_BN(minus5, back), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_WRONG_INTEGER_TYPE));
  ASN1_ENUMERATED* e = BN_to_ASN1_ENUMERATED(bn, nullptr);
  EXPECT_EQ(ASN1_ENUMERATED_get(e), -5);
  ASN1_ENUMERATED_free(e);
  ASN1_INTEGER_free(minus5);
  BN_free(back);
  BN_free(bn);
}

}  // namespace
