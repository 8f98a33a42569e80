/*
 * Checks how INTEGER and ENUMERATED values pass between two's complement content, the stored
 * record and native numbers. The record keeps a magnitude in data and the sign in type, so tests
 * that put in octets directly must also see that type fits. Tables decode or set a value, look at
 * the record and encode it again. Refused conversions are recognised by the return value and, for
 * many of them, by a reason in the error queue.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"

namespace {

using namespace asn1_test;
using IntegerTest = qz_test::OpenerTest;

// Puts tag 02 and a single length octet before the content, so the content must stay below 128
// octets. The caller owns the returned record; null means the decoder refused it.
ASN1_INTEGER* decode_content(const char* content) {
  bytes c = hex(content);
  bytes der = {0x02, static_cast<unsigned char>(c.size())};
  der.insert(der.end(), c.begin(), c.end());
  const unsigned char* p = der.data();
  return d2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(der.size()));
}

TEST_F(IntegerTest, ContentOctetsToSignAndMagnitude) {
  // A negative value is stored as its complement plus one: FF 7F becomes 00 80, then 00 81, and
  // the leading zero is dropped to leave 81. In the same way FF 00 becomes 01 00, which needs both
  // octets.
  struct {
    const char* content;
    const char* magnitude;
    bool negative;
  } cases[] = {
      {"00", "00", false},     {"FF", "01", true},       {"80", "80", true},
      {"FF 7F", "81", true},   {"FF 00", "01 00", true}, {"00 80", "80", false},
      {"7F", "7F", false},     {"80 00", "80 00", true}, {"FF 00 00 01", "FF FF FF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ASN1_INTEGER* a = decode_content(c.content);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(bytes(a->data, a->data + a->length), hex(c.magnitude));
    EXPECT_EQ(a->type, c.negative ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER);
    // Minimal content octets come back unchanged.
    bytes cont = hex(c.content);
    bytes der = {0x02, static_cast<unsigned char>(cont.size())};
    der.insert(der.end(), cont.begin(), cont.end());
    EXPECT_EQ(encode(i2d_ASN1_INTEGER, a), der);
    ASN1_INTEGER_free(a);
  }
  // The first two have a leading octet that merely repeats the sign bit of the next one, so they
  // are not minimal. Content with no octets has a reason of its own.
  for (const char* bad : {"FF 80", "00 7F", ""}) {
    EXPECT_EQ(decode_content(bad), nullptr) << bad;
    EXPECT_TRUE(queue_has(*bad ? ASN1_R_ILLEGAL_PADDING : ASN1_R_ILLEGAL_ZERO_CONTENT)) << bad;
  }
}

TEST_F(IntegerTest, NativeValuesRoundTrip) {
  struct {
    int64_t value;
    const char* der;
  } cases[] = {
      {0, "02 01 00"},          {127, "02 01 7F"},    {128, "02 02 00 80"},   {-128, "02 01 80"},
      {-129, "02 02 FF 7F"},    {-256, "02 02 FF 00"}, {-32768, "02 02 80 00"},
      {INT64_MIN, "02 08 80 00 00 00 00 00 00 00"}, {INT64_MAX, "02 08 7F FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) {
    ASN1_INTEGER* a = ASN1_INTEGER_new();
    ASSERT_EQ(ASN1_INTEGER_set_int64(a, c.value), 1);
    EXPECT_EQ(encode(i2d_ASN1_INTEGER, a), hex(c.der)) << c.value;
    // Starts at 1, a value not in the table, so the zero row can't pass with the output left
    // unwritten.
    int64_t back = 1;
    EXPECT_EQ(ASN1_INTEGER_get_int64(&back, a), 1);
    EXPECT_EQ(back, c.value);
    ASN1_INTEGER_free(a);
  }
  ASN1_INTEGER* a = ASN1_INTEGER_new();
  // An empty magnitude is zero as well.
  EXPECT_EQ(encode(i2d_ASN1_INTEGER, a), hex("02 01 00"));
  // Written as a subtraction because 2147483648 itself does not fit a 32-bit long.
  ASSERT_EQ(ASN1_INTEGER_set(a, -2147483647L - 1), 1);
  EXPECT_EQ(bytes(a->data, a->data + a->length), hex("80 00 00 00"));
  EXPECT_EQ(a->type, V_ASN1_NEG_INTEGER);
  EXPECT_EQ(ASN1_INTEGER_get(a), -2147483647L - 1);
  ASN1_INTEGER_set_int64(a, 2147483648LL);
  // A value out of range gives -1, just as a stored -1 would, so the result alone does not tell
  // them apart.
  EXPECT_EQ(ASN1_INTEGER_get(a), -1);
  EXPECT_EQ(ASN1_INTEGER_get(nullptr), 0);

  ASN1_INTEGER_set_uint64(a, UINT64_MAX);
  uint64_t u = 0;
  EXPECT_EQ(ASN1_INTEGER_get_uint64(&u, a), 1);
  EXPECT_EQ(u, UINT64_MAX);
  int64_t s;
  // The same eight octets that fit uint64_t are beyond INT64_MAX.
  EXPECT_EQ(ASN1_INTEGER_get_int64(&s, a), 0);
  EXPECT_TRUE(queue_has(ASN1_R_TOO_LARGE));
  // Nine octets are more than a 64-bit number can hold, whatever their value.
  ASN1_STRING_set(a, "\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
  EXPECT_EQ(ASN1_INTEGER_get_int64(&s, a), 0);
  EXPECT_TRUE(queue_has(ASN1_R_TOO_LARGE));
  // With the negative type this is -(2^63 + 1), one below INT64_MIN, so the reason is too small,
  // not too large.
  ASN1_STRING_set(a, "\x80\x00\x00\x00\x00\x00\x00\x01", 8);
  a->type = V_ASN1_NEG_INTEGER;
  EXPECT_EQ(ASN1_INTEGER_get_int64(&s, a), 0);
  EXPECT_TRUE(queue_has(ASN1_R_TOO_SMALL));
  EXPECT_EQ(ASN1_INTEGER_get_uint64(&u, a), 0);
  EXPECT_TRUE(queue_has(ASN1_R_ILLEGAL_NEGATIVE_VALUE));
  ASN1_INTEGER_free(a);

  ASN1_ENUMERATED* e = ASN1_ENUMERATED_new();
  ASN1_ENUMERATED_set(e, -5);
  EXPECT_EQ(e->type, V_ASN1_NEG_ENUMERATED);
  EXPECT_EQ(ASN1_ENUMERATED_get(e), -5);
  // The kind of record is checked too: an ENUMERATED is not read as an INTEGER, nor the other way
  // round further down.
  EXPECT_EQ(ASN1_INTEGER_get_uint64(&u, e), 0);
  EXPECT_TRUE(queue_has(ASN1_R_WRONG_INTEGER_TYPE));
  ASN1_STRING_set(e, "\x01\x00\x00\x00\x00", 5);
  // Needed because setting -5 left the negative type, which replacing the content does not change.
  e->type = V_ASN1_ENUMERATED;
  EXPECT_EQ(ASN1_ENUMERATED_get(e), -1);
  ASN1_INTEGER* i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, 3);
  EXPECT_EQ(ASN1_ENUMERATED_get(i), -1);
  EXPECT_EQ(encode(i2d_ASN1_ENUMERATED, e), hex("0A 05 01 00 00 00 00"));
  ASN1_INTEGER_free(i);
  ASN1_ENUMERATED_free(e);
}

TEST_F(IntegerTest, OrderAndReuse) {
  ASN1_INTEGER* a = ASN1_INTEGER_new();
  ASN1_INTEGER* b = ASN1_INTEGER_new();
  // Chosen around the sign and the octet count: 255 has a one-octet magnitude, 256 and -300 have
  // two. Among negatives the larger magnitude is the smaller number.
  const long values[] = {-300, -5, -1, 0, 1, 255, 256};
  for (long x : values) {
    for (long y : values) {
      ASN1_INTEGER_set(a, x);
      ASN1_INTEGER_set(b, y);
      int c = ASN1_INTEGER_cmp(a, b);
      // Just the sign of the comparison is promised, so its size is not checked.
      EXPECT_EQ(c < 0, x < y) << x << " " << y;
      EXPECT_EQ(c == 0, x == y) << x << " " << y;
    }
  }
  // Positive content decoded into a record that held a negative value.
  ASN1_INTEGER_set(a, -5);
  bytes der = hex("02 01 05");
  const unsigned char* p = der.data();
  // The given record is filled and returned, not replaced. Were its type not reset, the value
  // would read as -5.
  ASSERT_EQ(d2i_ASN1_INTEGER(&a, &p, 3), a);
  EXPECT_EQ(ASN1_INTEGER_get(a), 5);
  ASN1_INTEGER_free(a);
  ASN1_INTEGER_free(b);
}

// Content is taken as unsigned here: FF means 255, where the ordinary reader gives -1. A leading
// 00 is dropped unless it is the sole octet.
TEST_F(IntegerTest, UnsignedIntegerReading) {
  struct {
    const char* der;
    const char* magnitude;
  } cases[] = {{"02 02 00 FF", "FF"}, {"02 01 00", "00"}, {"02 01 FF", "FF"}};
  for (const auto& c : cases) {
    bytes der = hex(c.der);
    const unsigned char* p = der.data();
    ASN1_INTEGER* a = d2i_ASN1_UINTEGER(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(p, der.data() + der.size());
    EXPECT_EQ(bytes(a->data, a->data + a->length), hex(c.magnitude));
    EXPECT_EQ(a->type, V_ASN1_INTEGER);
    ASN1_INTEGER_free(a);
  }
  bytes wrong = hex("04 01 00");
  const unsigned char* p = wrong.data();
  EXPECT_EQ(d2i_ASN1_UINTEGER(nullptr, &p, 3), nullptr);
  // On failure the cursor stays, so a caller can try another reading of the same input.
  EXPECT_EQ(p, wrong.data());
  EXPECT_TRUE(queue_has(ASN1_R_EXPECTING_AN_INTEGER));
  // The header announces 5 content octets and one follows.
  bytes short_input = hex("02 05 00");
  p = short_input.data();
  EXPECT_EQ(d2i_ASN1_UINTEGER(nullptr, &p, 3), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_BAD_OBJECT_HEADER));
}

}  // namespace
