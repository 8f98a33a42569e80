/*
 * Checks how BIT STRING values keep their count of unused bits and their length through decoding,
 * editing and encoding. Inputs are hex text turned into DER, and results are compared either as
 * encoded bytes or directly in the data and length fields. Bits are numbered from the most
 * significant bit of the first byte. Failed decodes leave their reasons on the error queue, and
 * queue_has empties it, so each failure is checked before the next one is provoked.
 */
#include <gtest/gtest.h>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"

namespace {

using namespace asn1_test;
using BitStringTest = qz_test::OpenerTest;

ASN1_BIT_STRING* decode(const char* der_text) {
  bytes der = hex(der_text);
  const unsigned char* p = der.data();
  return d2i_ASN1_BIT_STRING(nullptr, &p, static_cast<long>(der.size()));
}

TEST_F(BitStringTest, DecodedCountIsKeptUntilABitChanges) {
  ASN1_BIT_STRING* a = decode("03 04 06 6E 5D C0");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(encode(i2d_ASN1_BIT_STRING, a), hex("03 04 06 6E 5D C0"));
  // Bit 17 is byte 2, mask 40, so C0 becomes 80.
  ASSERT_EQ(ASN1_BIT_STRING_set_bit(a, 17, 0), 1);
  // 6E 5D 80: seven unused bits now, computed from the data.
  EXPECT_EQ(encode(i2d_ASN1_BIT_STRING, a), hex("03 04 07 6E 5D 80"));
  ASN1_BIT_STRING_free(a);

  a = decode("03 02 03 FF");
  ASSERT_NE(a, nullptr);
  // Three unused bits are cleared on decoding: FF becomes F8.
  EXPECT_EQ(bytes(a->data, a->data + a->length), hex("F8"));
  ASN1_BIT_STRING_free(a);

  a = decode("03 01 00");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->length, 0);
  EXPECT_EQ(a->data, nullptr);
  ASN1_BIT_STRING_free(a);

  // The unused count may only be 0 to 7; the second input lacks even the count byte.
  EXPECT_EQ(decode("03 02 08 00"), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_INVALID_BIT_STRING_BITS_LEFT));
  EXPECT_EQ(decode("03 00"), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_STRING_TOO_SHORT));
}

TEST_F(BitStringTest, EncodingDropsTrailingZeroBytes) {
  ASN1_BIT_STRING* a = ASN1_BIT_STRING_new();
  unsigned char b1[] = {0x80, 0x00, 0x00};
  // Only 80 survives, and its lowest set bit leaves seven unused.
  ASN1_BIT_STRING_set(a, b1, 3);
  EXPECT_EQ(encode(i2d_ASN1_BIT_STRING, a), hex("03 02 07 80"));
  unsigned char b2[] = {0x00, 0x00};
  ASN1_BIT_STRING_set(a, b2, 2);
  EXPECT_EQ(encode(i2d_ASN1_BIT_STRING, a), hex("03 01 00"));
  ASN1_BIT_STRING_free(a);
}

TEST_F(BitStringTest, SingleBitsAndMasks) {
  ASN1_BIT_STRING* a = ASN1_BIT_STRING_new();
  ASSERT_EQ(ASN1_BIT_STRING_set_bit(a, 9, 1), 1);
  EXPECT_EQ(bytes(a->data, a->data + a->length), hex("00 40"));
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(a, 9), 1);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(a, 8), 0);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(a, 100), 0);
  ASSERT_EQ(ASN1_BIT_STRING_set_bit(a, 9, 0), 1);
  // Clearing the last set bit trims every trailing zero byte, here the whole string. Clearing a
  // bit past the end succeeds without growing it.
  EXPECT_EQ(a->length, 0);
  EXPECT_EQ(ASN1_BIT_STRING_set_bit(a, 50, 0), 1);
  EXPECT_EQ(a->length, 0);
  // Negative bit numbers are refused rather than indexing before the data.
  EXPECT_EQ(ASN1_BIT_STRING_set_bit(a, -1, 1), 0);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(a, -9), 0);
  EXPECT_EQ(ASN1_BIT_STRING_set_bit(nullptr, 1, 1), 0);

  const unsigned char mask7[] = {0x07};
  const unsigned char mask1[] = {0x01};
  const unsigned char maskFF[] = {0xFF};
  unsigned char five[] = {0x05};
  ASN1_BIT_STRING_set(a, five, 1);
  // The check passes when no bit is set outside the mask: 05 fits in 07, but its 04 bit is not in
  // 01.
  EXPECT_EQ(ASN1_BIT_STRING_check(a, mask7, 1), 1);
  EXPECT_EQ(ASN1_BIT_STRING_check(a, mask1, 1), 0);
  unsigned char two[] = {0x01, 0x00};
  ASN1_BIT_STRING_set(a, two, 2);
  // Bytes beyond the mask must be zero: 01 00 passes, 01 01 does not.
  EXPECT_EQ(ASN1_BIT_STRING_check(a, maskFF, 1), 1);
  two[1] = 0x01;
  ASN1_BIT_STRING_set(a, two, 2);
  EXPECT_EQ(ASN1_BIT_STRING_check(a, maskFF, 1), 0);
  ASN1_BIT_STRING_free(a);
}

}  // namespace
