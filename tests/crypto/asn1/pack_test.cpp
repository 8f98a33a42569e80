// Item values packed into OCTET STRINGs, and ANY values that carry bytes or
// a number with bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"

namespace {

using namespace asn1_test;

class PackTest : public qz_test::OpenerTest {};

// 300 is 0x012C, so the encoded INTEGER takes four octets, and mine grows from the three of "old"
// to 4.
TEST_F(PackTest, PackAndUnpack) {
  ASN1_INTEGER* n = ASN1_INTEGER_new();
  ASN1_INTEGER_set(n, 300);
  ASN1_STRING* packed = ASN1_item_pack(n, ASN1_INTEGER_item(), nullptr);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(bytes(packed->data, packed->data + packed->length), hex("02 02 01 2C"));
  // A caller's string is reused; an empty address receives the new one.
  ASN1_OCTET_STRING* mine = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(mine, reinterpret_cast<const unsigned char*>("old"), 3);
  EXPECT_EQ(ASN1_item_pack(n, ASN1_INTEGER_item(), &mine), mine);
  EXPECT_EQ(mine->length, 4);
  ASN1_OCTET_STRING* fresh = nullptr;
  EXPECT_EQ(ASN1_item_pack(n, ASN1_INTEGER_item(), &fresh), fresh);
  ASSERT_NE(fresh, nullptr);
  auto* back = static_cast<ASN1_INTEGER*>(ASN1_item_unpack(fresh, ASN1_INTEGER_item()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(back), 300);
  // mine holds an INTEGER, which does not decode as an OCTET STRING.
  EXPECT_EQ(ASN1_item_unpack(mine, ASN1_OCTET_STRING_item()), nullptr);
  // ERR_get_error takes the oldest report first; the loop ends with the newest in e, the one
  // ASN1_item_unpack adds after those of the decoder.
  unsigned long e = ERR_get_error();
  while (unsigned long next = ERR_get_error()) e = next;
  EXPECT_EQ(ERR_GET_FUNC(e), ASN1_F_ASN1_ITEM_UNPACK);
  EXPECT_EQ(ERR_GET_REASON(e), ASN1_R_DECODE_ERROR);
  // The list compiles because these string types are one and the same type, so one release
  // function serves the number as well.
  for (ASN1_STRING* s : {packed, mine, fresh, back}) ASN1_STRING_free(s);
  ASN1_INTEGER_free(n);
}

TEST_F(PackTest, OctetStringInAny) {
  ASN1_TYPE* any = ASN1_TYPE_new();
  unsigned char data[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(ASN1_TYPE_set_octetstring(any, data, 5), 1);
  EXPECT_EQ(encode(i2d_ASN1_TYPE, any), hex("04 05 01 02 03 04 05"));
  unsigned char out[8] = {};
  // The room is 3, yet the result is the full length 5, from which a caller can see that the copy
  // was cut. The fourth byte shows that nothing is written past the room.
  EXPECT_EQ(ASN1_TYPE_get_octetstring(any, out, 3), 5);
  EXPECT_EQ(bytes(out, out + 4), hex("01 02 03 00"));
  EXPECT_EQ(ASN1_TYPE_get_int_octetstring(any, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ASN1_R_DATA_IS_WRONG);
  ASN1_TYPE_free(any);
}

// Number and bytes travel as a SEQUENCE of an INTEGER and an OCTET STRING: for 0x7FFFFFFF the
// content is 2 + 4 octets and 2 + 2, in total 0A.
TEST_F(PackTest, NumberAndOctetStringInAny) {
  struct {
    long num;
    const char* der;
  } cases[] = {
      {0, "30 07 02 01 00 04 02 AA BB"},
      {-1, "30 07 02 01 FF 04 02 AA BB"},
      {0x7FFFFFFF, "30 0A 02 04 7F FF FF FF 04 02 AA BB"},
  };
  unsigned char data[] = {0xAA, 0xBB};
  for (const auto& c : cases) {
    ASN1_TYPE* any = ASN1_TYPE_new();
    ASSERT_EQ(ASN1_TYPE_set_int_octetstring(any, c.num, data, 2), 1);
    ASSERT_EQ(any->type, V_ASN1_SEQUENCE);
    EXPECT_EQ(encode(i2d_ASN1_TYPE, any), hex(c.der)) << c.num;
    // A start value found in no case, so an unwritten num is noticed.
    long num = 12345;
    unsigned char out[4] = {};
    EXPECT_EQ(ASN1_TYPE_get_int_octetstring(any, &num, out, 1), 2);
    EXPECT_EQ(num, c.num);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[1], 0);
    // The plain reader wants an OCTET STRING and refuses the SEQUENCE around it.
    EXPECT_EQ(ASN1_TYPE_get_octetstring(any, out, 4), -1);
    ERR_clear_error();
    ASN1_TYPE_free(any);
  }
  // A SEQUENCE of another shape is refused.
  bytes der = hex("30 03 02 01 05");
  const unsigned char* p = der.data();
  // The element is well formed and decodes as ANY; the missing OCTET STRING comes to light when
  // the pair is read.
  ASN1_TYPE* other = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(ASN1_TYPE_get_int_octetstring(other, nullptr, nullptr, 0), -1);
  EXPECT_TRUE(queue_has(ASN1_R_DATA_IS_WRONG));
  ASN1_TYPE_free(other);
  EXPECT_EQ(ASN1_TYPE_unpack_sequence(ASN1_INTEGER_item(), nullptr), nullptr);
}

}  // namespace
