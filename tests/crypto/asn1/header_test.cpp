/*
 * Checks the lowest layer of ASN.1 handling: identifier and length octets, end-of-contents
 * markers, the ASN1_STRING record and the mask bits of tag numbers. Headers are driven from tables
 * of hex text, one for reading and one for writing. A read row compares the result, the moved
 * cursor and the queued reasons, and drains the queue so that the next row starts empty. A write
 * row compares the octets and then holds ASN1_object_size to the same count, content included.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"

namespace {

using namespace asn1_test;
using HeaderTest = qz_test::OpenerTest;

// The result is a bit set: 0x20 for constructed, 0x01 for indefinite length, 0x80 for an error, so
// 30 80 gives 0x21. In rows where consumed is -1, the length, tag and class are not compared.
struct header_case {
  const char* input;
  long max;  // 0: the input's own length
  int result;
  long length;
  int tag;
  int xclass;
  long consumed;  // -1: the cursor stays
  int reason;     // raised reason, 0: none
};

TEST_F(HeaderTest, ReadsHeadersAndRefusesMalformedOnes) {
  // High tags are read in groups of seven bits: 81 80 01 is 1 * 0x4000 + 0 + 1 = 0x4001. A length
  // with a leading zero octet, 82 00 05, is accepted as 5. The last row differs from the other
  // errors: the header is well formed but 5 octets are announced where 2 remain, so 0x80 comes
  // back with the fields filled in and the cursor past the header.
  const header_case cases[] = {
      {"04 03 41 42 43", 0, 0x00, 3, 4, 0x00, 2, 0},
      {"30 80 00 00", 0, 0x21, 0, 16, 0x00, 2, 0},
      {"A3 02 05 00", 0, 0x20, 2, 3, 0x80, 2, 0},
      {"1F 81 80 01 00", 0, 0x00, 0, 0x4001, 0x00, 5, 0},
      {"04 82 00 05 01 02 03 04 05", 0, 0x00, 5, 4, 0x00, 4, 0},
      {"04 80 00 00", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      {"04 85 01 02 03 04 05 00 00", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      {"04 84 80 00 00 00 00 00", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      {"04 81 00", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      {"04", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      // A tag whose value passes 24 bits before its last group.
      {"1F 88 80 80 80 00 00", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      {"1F 81", 0, 0x80, 0, 0, 0, -1, ASN1_R_HEADER_TOO_LONG},
      {"04 05 41 42", 4, 0x80, 5, 4, 0x00, 2, ASN1_R_TOO_LONG},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.input);
    bytes in = hex(c.input);
    const unsigned char* p = in.data();
    // No row expects -7, so an output that the reader fails to write shows up.
    long length = -7;
    int tag = -7, xclass = -7;
    int r = ASN1_get_object(&p, &length, &tag, &xclass, c.max ? c.max : static_cast<long>(in.size()));
    EXPECT_EQ(r, c.result);
    if (c.consumed >= 0) {
      EXPECT_EQ(p - in.data(), c.consumed);
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(tag, c.tag);
      EXPECT_EQ(xclass, c.xclass);
    } else {
      EXPECT_EQ(p, in.data());
    }
    std::vector<int> reasons = drain_reasons();
    if (c.reason != 0) {
      ASSERT_EQ(reasons.size(), 1u);
      EXPECT_EQ(reasons[0], c.reason);
    } else {
      EXPECT_TRUE(reasons.empty());
    }
  }
}

TEST_F(HeaderTest, WritesHeadersThatReadBackAndSizesThem) {
  // A constructed value of 2 asks for the indefinite form, 30 80. Just the top two class bits
  // reach the identifier: 0x1E0 keeps 0xC0, which with the constructed bit 0x20 and tag 3 makes
  // E3.
  struct put_case {
    int constructed, length, tag, xclass;
    const char* expected;
  } cases[] = {
      {0, 3, 4, 0, "04 03"},      {1, 0, 16, 0, "30 00"},       {2, 0, 16, 0, "30 80"},
      {0, 0, 31, 0, "1F 1F 00"},  {0, 0, 128, 0x80, "9F 81 00 00"}, {0, 256, 4, 0, "04 82 01 00"},
      {0, 127, 4, 0, "04 7F"},    {0, 128, 4, 0, "04 81 80"},   {1, 0, 3, 0x1E0, "E3 00"},
  };
  for (const put_case& c : cases) {
    unsigned char buf[16];
    unsigned char* p = buf;
    ASN1_put_object(&p, c.constructed, c.length, c.tag, c.xclass);
    EXPECT_EQ(bytes(buf, p), hex(c.expected)) << c.expected;
    // The size covers header and content, plus two octets for the end-of-contents marker in the
    // indefinite form, which ASN1_put_object does not write.
    EXPECT_EQ(ASN1_object_size(c.constructed, c.length, c.tag),
              static_cast<int>(p - buf) + c.length + (c.constructed == 2 ? 2 : 0));
  }
  EXPECT_EQ(ASN1_object_size(0, 3, 4), 5);
  // A length of 200 needs two length octets, 81 C8, so 1 + 2 + 200 = 203.
  EXPECT_EQ(ASN1_object_size(1, 200, 16), 203);
  EXPECT_EQ(ASN1_object_size(2, 10, 16), 14);
  EXPECT_EQ(ASN1_object_size(0, 10, 31), 13);
  // The total would not fit an int, and a negative length has no size; both give -1.
  EXPECT_EQ(ASN1_object_size(0, 0x7FFFFFFF, 4), -1);
  EXPECT_EQ(ASN1_object_size(0, -1, 4), -1);

  // Starts nonzero, so the zeros checked below must have been written.
  unsigned char eoc[2] = {1, 1};
  unsigned char* p = eoc;
  EXPECT_EQ(ASN1_put_eoc(&p), 2);
  EXPECT_EQ(p, eoc + 2);
  EXPECT_EQ(eoc[0] | eoc[1], 0);
}

TEST_F(HeaderTest, EndOfContentsCheck) {
  bytes in = hex("00 00 05");
  const unsigned char* p = in.data();
  // No octets left counts as the end; a single one can't hold the marker and does not.
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 0), 1);
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 1), 0);
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 3), 1);
  // Two octets in total, so neither of the first two calls moved the cursor.
  EXPECT_EQ(p, in.data() + 2);
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 1), 0);
}

TEST_F(HeaderTest, StringSetCopyCompareAndRelease) {
  ASN1_STRING* s = ASN1_STRING_new();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, V_ASN1_OCTET_STRING);
  // A length of -1 means a C string. A zero octet is kept behind the content and is not counted in
  // length.
  ASSERT_EQ(ASN1_STRING_set(s, "abc", -1), 1);
  EXPECT_EQ(s->length, 3);
  EXPECT_EQ(s->data[3], 0);
  unsigned char* block = s->data;
  ASSERT_EQ(ASN1_STRING_set(s, "x", 1), 1);
  EXPECT_EQ(s->data, block);  // a shorter content reuses the buffer
  ASSERT_EQ(ASN1_STRING_set(s, nullptr, 10), 1);
  EXPECT_EQ(s->length, 10);
  EXPECT_EQ(s->data[0], 'x');  // the content is not touched
  EXPECT_EQ(ASN1_STRING_set(s, nullptr, -1), 0);
  // The size is refused before the one-octet source could be read that far.
  EXPECT_EQ(ASN1_STRING_set(s, "x", 0x7FFFFFFF), 0);
  EXPECT_TRUE(queue_has(ASN1_R_TOO_LARGE));

  ASN1_STRING* ab = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  ASN1_STRING* abc = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  ASN1_STRING* ia5 = ASN1_STRING_type_new(V_ASN1_IA5STRING);
  ASN1_STRING_set(ab, "ab", 2);
  ASN1_STRING_set(abc, "abc", 3);
  ASN1_STRING_set(ia5, "abc", 3);
  EXPECT_LT(ASN1_STRING_cmp(ab, abc), 0);
  // With equal content the types decide: OCTET STRING is 4 and IA5String is 22.
  EXPECT_EQ(ASN1_STRING_cmp(abc, ia5), 4 - 22);

  // A copy into an embedded record stays embedded; an embedded source does
  // not make the copy embedded.
  ASN1_STRING embedded{};
  embedded.flags = ASN1_STRING_FLAG_EMBED;
  ia5->flags = ASN1_STRING_FLAG_EMBED;
  ASSERT_EQ(ASN1_STRING_copy(&embedded, ia5), 1);
  EXPECT_EQ(embedded.flags, ASN1_STRING_FLAG_EMBED);
  // The flag was set just for the copy. This record came from the heap, and with the flag still
  // on, the later free would release its data but not the record.
  ia5->flags = 0;
  ASN1_STRING* dup = ASN1_STRING_dup(&embedded);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->flags, 0);
  EXPECT_EQ(ASN1_STRING_cmp(dup, ia5), 0);
  // Freeing the embedded record frees only its data.
  ASN1_STRING_free(&embedded);

  // Streamed data is not the record's to free.
  static unsigned char streamed[4] = {1, 2, 3, 4};
  // Drops the record's own buffer before data is pointed at the static array.
  ASN1_STRING_set0(ab, nullptr, 0);
  ab->data = streamed;
  ab->length = 4;
  ab->flags = ASN1_STRING_FLAG_NDEF;
  ASN1_STRING_clear_free(ab);
  // Neither wiped nor freed, although the clearing variant was called.
  EXPECT_EQ(streamed[0], 1);
  ASN1_STRING_free(abc);
  ASN1_STRING_clear_free(ia5);
  ASN1_STRING_free(dup);
  ASN1_STRING_free(s);
  ASN1_STRING_free(nullptr);
}

// The bits are fixed masks, not always 1 shifted by the tag: 16 gives 0x10000 but 19 gives 0x2.
// Numbers outside 0 to 30 give 0.
TEST_F(HeaderTest, TagBits) {
  EXPECT_EQ(ASN1_tag2bit(30), 0x800u);
  EXPECT_EQ(ASN1_tag2bit(31), 0u);
  EXPECT_EQ(ASN1_tag2bit(16), 0x10000u);
  EXPECT_EQ(ASN1_tag2bit(10), 0x1000u);
  EXPECT_EQ(ASN1_tag2bit(-1), 0u);
  EXPECT_EQ(ASN1_tag2bit(19), 0x2u);
}

}  // namespace
