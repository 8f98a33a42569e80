/*
 * Checks object identifiers as dotted text, as content octets and as records, which come from a
 * shared table or from the heap. content_of turns text into octets for the first test; later tests
 * go through records and back to text or DER. Failures are judged by the return value together
 * with the reason in the error queue, so an older report must not stand in for a new one. Records
 * built on the stack borrow local arrays and are not freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/asn1/asn1_object_record.h"
#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

using namespace asn1_test;
using ObjectTest = qz_test::OpenerTest;

// The first call has no buffer and yields the length, the second fills a buffer of just that size.
// A result of zero or less gives an empty vector, so a refused text fails the comparison with the
// expected octets.
bytes content_of(const char* text) {
  int n = a2d_ASN1_OBJECT(nullptr, 0, text, -1);
  bytes out(n > 0 ? static_cast<size_t>(n) : 0);
  if (n > 0) EXPECT_EQ(a2d_ASN1_OBJECT(out.data(), n, text, -1), n);
  return out;
}

// The first two arcs share one number, 40 * first + second, written in groups of seven bits with
// the top bit set on all but the last: 2.999 gives 1079 = 8 * 128 + 55, hence 88 37. A space
// separates like a dot, an empty arc between dots counts as 0, and a trailing dot adds nothing.
TEST_F(ObjectTest, DottedTextToContentOctets) {
  struct {
    const char* text;
    const char* content;
  } cases[] = {
      {"2.999.3", "88 37 03"},
      {"1.2.840.113549", "2A 86 48 86 F7 0D"},
      {"2.40", "78"},
      {"0.39", "27"},
      {"1.2 3", "2A 03"},
      {"1.2..5", "2A 00 05"},
      {"1.2.", "2A"},
      {"1.3.6.1.4.1.4294967295", "2B 06 01 04 01 8F FF FF FF 7F"},
      {"2.25.340282366920938463463374607431768211455",
       "69 83 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_of(c.text), hex(c.content)) << c.text;
  EXPECT_EQ(a2d_ASN1_OBJECT(nullptr, 0, "1.", -1), 0);
  EXPECT_TRUE(drain_reasons().empty());

  // Under 0 and 1 the second number stops at 39, since 1.40 would give 80, the same as 2.0. Under
  // 2 it is open-ended.
  struct {
    const char* text;
    int reason;
  } bad[] = {
      {"0.40", ASN1_R_SECOND_NUMBER_TOO_LARGE}, {"1.40", ASN1_R_SECOND_NUMBER_TOO_LARGE},
      {"1.99999999999", ASN1_R_SECOND_NUMBER_TOO_LARGE}, {"3.1", ASN1_R_FIRST_NUM_TOO_LARGE},
      {"1", ASN1_R_MISSING_SECOND_NUMBER}, {"1,2", ASN1_R_INVALID_SEPARATOR},
      {"1.2a", ASN1_R_INVALID_DIGIT},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(a2d_ASN1_OBJECT(nullptr, 0, c.text, -1), 0) << c.text;
    EXPECT_TRUE(queue_has(c.reason)) << c.text;
  }
  // The text needs six octets, one more than the buffer has. In the last call the length 0 stands
  // for empty text, where -1 has it measured up to its terminator.
  unsigned char small[5];
  EXPECT_EQ(a2d_ASN1_OBJECT(small, 5, "1.2.840.113549", -1), 0);
  EXPECT_TRUE(queue_has(ASN1_R_BUFFER_TOO_SMALL));
  EXPECT_EQ(a2d_ASN1_OBJECT(small, 5, "1.2.840.113549", 0), 0);
}

TEST_F(ObjectTest, TextOfArcsBeyond32Bits) {
  const char* texts[] = {"2.25.340282366920938463463374607431768211455", "1.3.6.1.4.1.4294967296",
                         "2.100000000000000000000.7", "1.2.840.113549.1.1.1"};
  for (const char* text : texts) {
    ASN1_OBJECT* o = OBJ_txt2obj(text, 1);
    ASSERT_NE(o, nullptr) << text;
    char buf[128];
    int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
    EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
    EXPECT_STREQ(buf, text);
    ASN1_OBJECT_free(o);
  }
  // 81 00 is 1 * 128 + 0 = 128, and 128 - 80 = 48. The single octet further down is decimal 81,
  // which gives 81 - 80 = 1.
  ASN1_OBJECT odd{};
  unsigned char first_81[] = {0x81, 0x00};
  odd.data = first_81;
  odd.length = 2;
  char buf[32];
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, &odd, 1), 4);
  EXPECT_STREQ(buf, "2.48");
  unsigned char eighty_one[] = {81};
  odd.data = eighty_one;
  odd.length = 1;
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, &odd, 1), 3);
  EXPECT_STREQ(buf, "2.1");
  odd.length = 2;
  // 86 has its top bit set, so the arc is unfinished when the content ends.
  unsigned char open_end[] = {0x2A, 0x86};
  odd.data = open_end;
  EXPECT_EQ(OBJ_obj2txt(buf, sizeof buf, &odd, 1), -1);
}

// One arc holds at most 4096 bits, in text and in content octets alike
// (the conversions take time quadratic in its length).
TEST_F(ObjectTest, ArcsAreBoundedTo4096Bits) {
  // 10^1233 < 2^4096 < 2 * 10^1233.
  std::string largest = "1.2.1" + std::string(1233, '0');
  ASN1_OBJECT* o = OBJ_txt2obj(largest.c_str(), 1);
  ASSERT_NE(o, nullptr);
  std::string buf(1300, '\0');
  EXPECT_EQ(OBJ_obj2txt(buf.data(), static_cast<int>(buf.size()), o, 1), static_cast<int>(largest.size()));
  // buf keeps its 1300 characters, so c_str() cuts the comparison at the terminator.
  EXPECT_EQ(std::string(buf.c_str()), largest);
  ASN1_OBJECT_free(o);
  for (const std::string& refused : {"1.2.2" + std::string(1233, '0'), "1.2." + std::string(5000, '7')}) {
    ERR_clear_error();
    EXPECT_EQ(OBJ_txt2obj(refused.c_str(), 1), nullptr);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_TOO_LONG);
  }
  // 2^4096 - 1 (a first group of one bit, then 585 full groups), and one
  // bit more; then a hundred kilobytes of groups.
  for (unsigned char first : {0x81, 0x83}) {
    bytes der = {0x2A, first};
    der.insert(der.end(), 584, 0xFF);
    der.push_back(0x7F);
    ASN1_OBJECT arc{};
    arc.data = der.data();
    arc.length = static_cast<int>(der.size());
    ERR_clear_error();
    int n = OBJ_obj2txt(buf.data(), static_cast<int>(buf.size()), &arc, 1);
    if (first == 0x81) {
      EXPECT_EQ(n, 4 + 1234);  // 2^4096 - 1 has 1234 digits
      ASN1_OBJECT* back = OBJ_txt2obj(buf.c_str(), 1);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(bytes(back->data, back->data + back->length), der);
      ASN1_OBJECT_free(back);
    } else {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_TOO_LONG);
    }
  }
  bytes huge(100000, 0xFF);
  huge.front() = 0x2A;
  // 01 ends the long arc properly, so its length is the reason left for the refusal.
  huge.back() = 0x01;
  ASN1_OBJECT arc{};
  arc.data = huge.data();
  arc.length = static_cast<int>(huge.size());
  EXPECT_EQ(OBJ_obj2txt(buf.data(), static_cast<int>(buf.size()), &arc, 1), -1);
  ERR_clear_error();
}

TEST_F(ObjectTest, ContentToRecord) {
  bytes rsa = hex("2A 86 48 86 F7 0D 01 01 01");
  const unsigned char* p = rsa.data();
  ASN1_OBJECT* o = nullptr;
  bytes der = hex("06 09 2A 86 48 86 F7 0D 01 01 01");
  p = der.data();
  // Known content yields the shared table record itself, with flags 0, and p moves past the
  // element.
  ASSERT_EQ(d2i_ASN1_OBJECT(&o, &p, static_cast<long>(der.size())), OBJ_nid2obj(6));
  EXPECT_EQ(p, der.data() + der.size());
  EXPECT_EQ(o->nid, 6);
  EXPECT_EQ(o->flags, 0);

  // Decoding into a table record makes a new record instead.
  bytes unknown = hex("06 03 2A 03 04");
  p = unknown.data();
  ASSERT_NE(d2i_ASN1_OBJECT(&o, &p, 5), nullptr);
  EXPECT_NE(o, OBJ_nid2obj(6));
  EXPECT_EQ(o->nid, 0);
  EXPECT_EQ(o->sn, nullptr);
  EXPECT_EQ(o->flags, ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_DATA);
  EXPECT_EQ(OBJ_obj2nid(o), 0);

  // A reused record does not keep the identifier it had before.
  o->nid = 6;
  bytes other = hex("06 03 2A 03 05");
  p = other.data();
  ASN1_OBJECT* same = o;
  ASSERT_EQ(d2i_ASN1_OBJECT(&o, &p, 5), same);
  EXPECT_EQ(OBJ_obj2nid(o), 0);
  EXPECT_EQ(OBJ_length(o), 3u);

  // 80 inside an arc is a legal zero group: 81 80 01 is 16384 + 0 + 1 = 16385. At the start of an
  // arc it is padding, which is refused below.
  bytes accepted = hex("06 04 2A 81 80 01");
  p = accepted.data();
  ASSERT_NE(d2i_ASN1_OBJECT(&o, &p, 6), nullptr);
  EXPECT_EQ(encode(i2d_ASN1_OBJECT, static_cast<const ASN1_OBJECT*>(o)), accepted);
  ASN1_OBJECT_free(o);

  for (const char* text : {"06 02 2A 86", "06 00", "06 03 2A 80 01"}) {
    bytes bad = hex(text);
    p = bad.data();
    EXPECT_EQ(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(bad.size())), nullptr) << text;
    EXPECT_EQ(p, bad.data());
    EXPECT_TRUE(queue_has(ASN1_R_INVALID_OBJECT_ENCODING)) << text;
  }
  bytes not_oid = hex("04 01 00");
  p = not_oid.data();
  EXPECT_EQ(d2i_ASN1_OBJECT(nullptr, &p, 3), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_EXPECTING_AN_OBJECT));
}

TEST_F(ObjectTest, CreateDuplicateAndRelease) {
  unsigned char content[] = {0x2A, 0x03, 0x04};
  ASN1_OBJECT* o = ASN1_OBJECT_create(0, content, 3, "s", "long s");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->flags, ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
                          ASN1_OBJECT_FLAG_DYNAMIC_DATA);
  // The record owns a copy, so the stack array can go and ASN1_OBJECT_free has a block of its own
  // to release.
  EXPECT_NE(o->data, content);
  EXPECT_STREQ(o->ln, "long s");
  ASN1_OBJECT* d = OBJ_dup(o);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(OBJ_cmp(o, d), 0);
  EXPECT_EQ(OBJ_dup(OBJ_nid2obj(64)), OBJ_nid2obj(64));
  ASN1_OBJECT_free(d);
  ASN1_OBJECT_free(o);
  ASN1_OBJECT_free(OBJ_nid2obj(64));  // a table record survives
  EXPECT_STREQ(OBJ_nid2sn(64), "SHA1");

  ASN1_OBJECT* fresh = ASN1_OBJECT_new();
  EXPECT_EQ(fresh->flags, ASN1_OBJECT_FLAG_DYNAMIC);
  EXPECT_EQ(i2d_ASN1_OBJECT(fresh, nullptr), 0);
  ASN1_OBJECT_free(fresh);
  char buf[8];
  EXPECT_EQ(i2t_ASN1_OBJECT(buf, sizeof buf, OBJ_nid2obj(64)), 4);
  EXPECT_STREQ(buf, "sha1");
}

}  // namespace
