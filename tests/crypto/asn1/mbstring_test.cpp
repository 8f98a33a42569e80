/*
 * Drives the character-string calls of the ASN.1 library: single UTF-8 characters, the choice of a
 * string type from a mask, the table of size limits, the narrowing of wide strings and the
 * conversion to UTF-8. Inputs are largely tables of hex text which hex() turns into octets, each
 * row giving the expected return value and contents. Failures are checked through the return value
 * and, in several tests, through the error queue. StringTableAndMasks changes the library's global
 * mask and string table as it goes, so its steps depend on their order. The last test covers
 * setting, copying and comparing ASN1_TYPE values.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"

namespace {

using namespace asn1_test;
using MbstringTest = qz_test::OpenerTest;

TEST_F(MbstringTest, Utf8ReadingAndWriting) {
  // A positive result is the number of octets read. The negative ones tell the failures apart: -1
  // input cut short, -2 an octet that cannot start a character, -3 a bad continuation octet, -4 a
  // longer form than the value needs. For example E2 82 AC gives 2<<12 | 2<<6 | 0x2C = 0x20AC with
  // result 3, while C0 80 spells zero in two octets and gives -4.
  struct {
    const char* in;
    int result;
    unsigned long value;
  } cases[] = {
      {"41", 1, 0x41},       {"C3 A9", 2, 0xE9},         {"E2 82 AC", 3, 0x20AC},
      {"F0 9F 98 80", 4, 0x1F600}, {"FC 84 80 80 80 80", 6, 0x4000000},
      {"E2 82", -1, 0},      {"80", -2, 0},               {"FE", -2, 0},
      {"C3 28", -3, 0},      {"E0 80 80", -4, 0},         {"C0 80", -4, 0},
  };
  for (const auto& c : cases) {
    bytes in = hex(c.in);
    unsigned long v = 0;
    EXPECT_EQ(UTF8_getc(in.data(), static_cast<int>(in.size()), &v), c.result) << c.in;
    if (c.result > 0) {
      EXPECT_EQ(v, c.value) << c.in;
      // Six octets hold the longest form in the table, the one for 0x4000000.
      unsigned char out[6];
      EXPECT_EQ(UTF8_putc(out, 6, v), c.result);
      EXPECT_EQ(bytes(out, out + c.result), in);
      // A null output only measures, whatever size is passed. With a real buffer one octet too
      // small, the next call must refuse.
      EXPECT_EQ(UTF8_putc(nullptr, 0, v), c.result);
      EXPECT_EQ(UTF8_putc(out, c.result - 1, v), -1);
    }
  }
  unsigned long v;
  EXPECT_EQ(UTF8_getc(nullptr, 0, &v), 0);
}

TEST_F(MbstringTest, TheMostRestrictiveTypeThatFits) {
  // The mask says which types may be used and the contents decide among them. With 0x2806, "AB"
  // fits PrintableString, the underscore (5F) pushes the second row to T61String, U+20AC needs
  // BMPString, and U+1F600, beyond 16 bits, is left with UTF8String. A mask of 0 stands for a
  // default set.
  struct {
    const char* in;
    int inform;
    unsigned long mask;
    int type;
    const char* out;
  } cases[] = {
      {"41 42", MBSTRING_ASC, 0x2806, V_ASN1_PRINTABLESTRING, "41 42"},
      {"41 5F 42", MBSTRING_ASC, 0x2806, V_ASN1_T61STRING, "41 5F 42"},
      {"C3 A9", MBSTRING_UTF8, 0, V_ASN1_T61STRING, "E9"},
      {"E2 82 AC", MBSTRING_UTF8, 0x2806, V_ASN1_BMPSTRING, "20 AC"},
      {"F0 9F 98 80", MBSTRING_UTF8, 0x2806, V_ASN1_UTF8STRING, "F0 9F 98 80"},
      {"41", MBSTRING_ASC, 0x2000, V_ASN1_UTF8STRING, "41"},
      {"C3 A9", MBSTRING_UTF8, 0x2000, V_ASN1_UTF8STRING, "C3 A9"},
      {"00 E9", MBSTRING_BMP, 0x2000, V_ASN1_UTF8STRING, "C3 A9"},
      {"31 20 32", MBSTRING_ASC, 0x0003, V_ASN1_NUMERICSTRING, "31 20 32"},
      {"00 00 20 AC", MBSTRING_UNIV, 0x0900, V_ASN1_BMPSTRING, "20 AC"},
      {"41 42", MBSTRING_ASC, 0x0100, V_ASN1_UNIVERSALSTRING, "00 00 00 41 00 00 00 42"},
      {"41 7E", MBSTRING_ASC, 0x0012, V_ASN1_IA5STRING, "41 7E"},
  };
  for (const auto& c : cases) {
    bytes in = hex(c.in);
    ASN1_STRING* out = nullptr;
    EXPECT_EQ(ASN1_mbstring_copy(&out, in.data(), static_cast<int>(in.size()), c.inform, c.mask), c.type)
        << c.in;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->type, c.type);
    EXPECT_EQ(bytes(out->data, out->data + out->length), hex(c.out)) << c.in;
    // The data carries a zero octet after its counted length, so it can also be read as a C
    // string.
    EXPECT_EQ(out->data[out->length], 0);
    ASN1_STRING_free(out);
    // Without a place for the result the call only reports the type it would choose.
    EXPECT_EQ(ASN1_mbstring_copy(nullptr, in.data(), static_cast<int>(in.size()), c.inform, c.mask),
              c.type);
  }
  // Lengths that do not fit the character width, bad UTF-8, an unknown input form, and characters
  // outside the allowed types. In the digit rows C4 B0 is U+0130, whose low octet 0x30 is the code
  // of '0': a check on a value cut to eight bits would accept it.
  struct {
    const char* in;
    int inform;
    unsigned long mask;
    int reason;
  } bad[] = {
      {"00 41 00", MBSTRING_BMP, 0, ASN1_R_INVALID_BMPSTRING_LENGTH},
      {"00 00 41", MBSTRING_UNIV, 0, ASN1_R_INVALID_UNIVERSALSTRING_LENGTH},
      {"C0 80", MBSTRING_UTF8, 0, ASN1_R_INVALID_UTF8STRING},
      {"41", 0x1003, 0, ASN1_R_UNKNOWN_FORMAT},
      {"E2 82 AC", MBSTRING_UTF8, 0x0002, ASN1_R_ILLEGAL_CHARACTERS},
      // Characters whose low byte is a digit are not digits.
      {"C4 B0 C4 B9", MBSTRING_UTF8, 0x0001, ASN1_R_ILLEGAL_CHARACTERS},
      {"01 30 02 39", MBSTRING_BMP, 0x0001, ASN1_R_ILLEGAL_CHARACTERS},
      {"10 60 31 31", MBSTRING_UNIV, 0x0001, ASN1_R_ILLEGAL_CHARACTERS},
      {"00 00 01 20", MBSTRING_UNIV, 0x0001, ASN1_R_ILLEGAL_CHARACTERS},
      {"00 00 01 41", MBSTRING_UNIV, 0x0002, ASN1_R_ILLEGAL_CHARACTERS},
  };
  for (const auto& c : bad) {
    bytes in = hex(c.in);
    ASN1_STRING* out = nullptr;
    EXPECT_EQ(ASN1_mbstring_copy(&out, in.data(), static_cast<int>(in.size()), c.inform, c.mask), -1);
    // A failure must not leave a half-built string with the caller.
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(queue_has(c.reason)) << c.in;
  }
}

// Empties the error queue, which gives its oldest entry first, so the text kept at the end belongs
// to the newest one. The result is empty if that entry has no text or the queue held nothing. The
// text is copied because its storage belongs to the queue.
std::string newest_data() {
  const char* data = nullptr;
  int flags = 0;
  std::string text;
  while (ERR_get_error_line_data(nullptr, nullptr, &data, &flags) != 0)
    text = data != nullptr ? data : "";
  return text;
}

TEST_F(MbstringTest, StringTableAndMasks) {
  // The lengths passed below cut this one array into "USA", "U" and "US". Row 14 accepts exactly
  // two characters, so the first fails on the maximum and the second on the minimum.
  const unsigned char usa[] = "USA";
  EXPECT_EQ(ASN1_STRING_set_by_NID(nullptr, usa, 3, MBSTRING_ASC, 14), nullptr);
  EXPECT_EQ(newest_data(), "maxsize=2");
  EXPECT_EQ(ASN1_STRING_set_by_NID(nullptr, usa, 1, MBSTRING_ASC, 14), nullptr);
  EXPECT_EQ(newest_data(), "minsize=2");
  ASN1_STRING* c = ASN1_STRING_set_by_NID(nullptr, usa, 2, MBSTRING_ASC, 14);
  ASSERT_NE(c, nullptr);
  // PrintableString although the global mask allows only UTF8String at this point: the mask of row
  // 14 is not narrowed by the global one, unlike that of row 13 below.
  EXPECT_EQ(c->type, V_ASN1_PRINTABLESTRING);
  ASN1_STRING_free(c);
  ASN1_STRING* cn = ASN1_STRING_set_by_NID(nullptr, usa, 3, MBSTRING_ASC, 13);
  ASSERT_NE(cn, nullptr);
  EXPECT_EQ(cn->type, V_ASN1_UTF8STRING);  // the global mask is UTF8String only
  ASN1_STRING_free(cn);
  // INN (1004) is a NumericString; U+0130 is no digit.
  std::string dotted_i;
  // Twelve characters in 24 octets. The length of -1 in the call makes it measure the text up to
  // the terminating zero.
  for (int i = 0; i < 12; ++i) dotted_i += "\xC4\xB0";
  EXPECT_EQ(ASN1_STRING_set_by_NID(nullptr, reinterpret_cast<const unsigned char*>(dotted_i.c_str()), -1,
                                   MBSTRING_UTF8, 1004),
            nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_ILLEGAL_CHARACTERS));
  // With every type allowed globally, the same three letters under row 13 now become a
  // PrintableString.
  ASN1_STRING_set_default_mask(0xFFFFFFFF);
  cn = ASN1_STRING_set_by_NID(nullptr, usa, 3, MBSTRING_ASC, 13);
  EXPECT_EQ(cn->type, V_ASN1_PRINTABLESTRING);
  ASN1_STRING_free(cn);

  // Rows run in order and share the global mask. A refused text leaves it alone: "MASK:" and
  // "MASK:12x" still see 0x2002 from the first row, and "other" sees what "default" set. Numbers
  // follow C notation, so "MASK:010" is octal and gives 8. Clearing 0x2800 gives the mask of
  // "nombstr", clearing 0x4 that of "pkix".
  struct {
    const char* text;
    int result;
    unsigned long mask;
  } masks[] = {
      {"MASK:0x2002", 1, 0x2002}, {"MASK:", 0, 0x2002},    {"MASK:12x", 0, 0x2002},
      {"nombstr", 1, 0xFFFFD7FF}, {"pkix", 1, 0xFFFFFFFB}, {"utf8only", 1, 0x2000},
      {"default", 1, 0xFFFFFFFF}, {"other", 0, 0xFFFFFFFF}, {"MASK:010", 1, 8},
  };
  for (const auto& m : masks) {
    EXPECT_EQ(ASN1_STRING_set_default_mask_asc(m.text), m.result) << m.text;
    EXPECT_EQ(ASN1_STRING_get_default_mask(), m.mask) << m.text;
  }

  // A size of -1 or a mask of 0 keeps what the row had. Only the maximum changes here: the minimum
  // stays 1 and the mask 0x2806, in a copy that is marked as allocated.
  ASSERT_EQ(ASN1_STRING_TABLE_add(13, -1, 10, 0, 0), 1);
  ASN1_STRING_TABLE* row = ASN1_STRING_TABLE_get(13);
  EXPECT_EQ(row->minsize, 1);
  EXPECT_EQ(row->maxsize, 10);
  EXPECT_EQ(row->mask, 0x2806u);
  EXPECT_EQ(row->flags, static_cast<unsigned long>(STABLE_FLAGS_MALLOC));
  ASSERT_EQ(ASN1_STRING_TABLE_add(13, 2, -1, 0x10, 0), 1);
  EXPECT_EQ(ASN1_STRING_TABLE_get(13), row);  // changed in place
  EXPECT_EQ(row->minsize, 2);
  // A number without a built-in row starts from a blank one, so there is no mask to keep and it
  // stays 0.
  ASSERT_EQ(ASN1_STRING_TABLE_add(5000, -1, -1, 0, 0), 1);
  EXPECT_EQ(ASN1_STRING_TABLE_get(5000)->mask, 0u);
  EXPECT_EQ(ASN1_STRING_TABLE_get(14)->maxsize, 2);
  ASN1_STRING_TABLE_cleanup();
  // The cleanup drops the added rows: 13 shows its built-in limit again and 5000 is gone. The
  // pointer in row must not be used from here on.
  EXPECT_EQ(ASN1_STRING_TABLE_get(13)->maxsize, 64);
  EXPECT_EQ(ASN1_STRING_TABLE_get(5000), nullptr);
}

TEST_F(MbstringTest, PrintableGuessAndNarrowing) {
  // A length of 0 reads up to the terminating zero. One character outside the narrower set is
  // enough to widen the type: '@' gives IA5String, an octet above 7F gives T61String. With length
  // 2 the '@' of "ab@" is never reached.
  EXPECT_EQ(ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char*>("AB c"), 0), V_ASN1_PRINTABLESTRING);
  EXPECT_EQ(ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char*>("a@b"), 0), V_ASN1_IA5STRING);
  EXPECT_EQ(ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char*>("a\xE9"), 0), V_ASN1_T61STRING);
  EXPECT_EQ(ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char*>("ab@"), 2), V_ASN1_PRINTABLESTRING);
  EXPECT_EQ(ASN1_PRINTABLE_type(nullptr, 0), V_ASN1_PRINTABLESTRING);

  // Narrowing works in place and needs four octets a character, each value fitting in one octet.
  // 00 00 20 AC does not fit and three octets are no whole character: both give 0 and leave type
  // and contents as they were.
  struct {
    const char* in;
    int result;
    int type;
    const char* out;
  } cases[] = {
      {"00 00 00 41 00 00 00 42", 1, V_ASN1_PRINTABLESTRING, "41 42"},
      {"00 00 00 E9", 1, V_ASN1_T61STRING, "E9"},
      {"00 00 20 AC", 0, V_ASN1_UNIVERSALSTRING, "00 00 20 AC"},
      {"00 00 00", 0, V_ASN1_UNIVERSALSTRING, "00 00 00"},
  };
  for (const auto& c : cases) {
    ASN1_STRING* s = ASN1_UNIVERSALSTRING_new();
    bytes in = hex(c.in);
    ASN1_STRING_set(s, in.data(), static_cast<int>(in.size()));
    EXPECT_EQ(ASN1_UNIVERSALSTRING_to_string(s), c.result) << c.in;
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(bytes(s->data, s->data + s->length), hex(c.out));
    ASN1_STRING_free(s);
  }
}

TEST_F(MbstringTest, ContentsAsUtf8) {
  // The result is the length in UTF-8 octets, not the number of characters: one T61String octet E9
  // becomes C3 A9 and gives 2. An OCTET STRING has no characters to convert, and malformed
  // contents fail even when the source is already UTF-8.
  struct {
    int type;
    const char* in;
    int result;
    const char* out;
  } cases[] = {
      {V_ASN1_BMPSTRING, "00 41", 1, "41"},
      {V_ASN1_UNIVERSALSTRING, "00 00 20 AC", 3, "E2 82 AC"},
      {V_ASN1_T61STRING, "E9", 2, "C3 A9"},
      {V_ASN1_UTF8STRING, "F0 9F 98 80", 4, "F0 9F 98 80"},
      {V_ASN1_OCTET_STRING, "41", -1, ""},
      {V_ASN1_BMPSTRING, "00 41 00", -1, ""},
      {V_ASN1_UTF8STRING, "C0 80", -1, ""},
      {31, "41", -1, ""},
  };
  for (const auto& c : cases) {
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    bytes in = hex(c.in);
    ASN1_STRING_set(s, in.data(), static_cast<int>(in.size()));
    unsigned char* out = nullptr;
    int n = ASN1_STRING_to_UTF8(&out, s);
    EXPECT_EQ(n, c.result) << c.in;
    if (n > 0) {
      EXPECT_EQ(bytes(out, out + n), hex(c.out));
      EXPECT_EQ(out[n], 0);
    }
    CRYPTO_free(out, __FILE__, __LINE__);
    ASN1_STRING_free(s);
    ERR_clear_error();
  }
  unsigned char* out = nullptr;
  EXPECT_EQ(ASN1_STRING_to_UTF8(&out, nullptr), -1);
}

TEST_F(MbstringTest, AnyValueOperations) {
  ASN1_TYPE* a = ASN1_TYPE_new();
  ASN1_TYPE* b = ASN1_TYPE_new();
  ASN1_TYPE_set(a, V_ASN1_BOOLEAN, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(a), V_ASN1_BOOLEAN);
  ASN1_TYPE_set(a, V_ASN1_OCTET_STRING, nullptr);
  // The type is reported as 0 while a pointer-valued type has no value. BOOLEAN, above, keeps its
  // type because its value is not held through a pointer.
  EXPECT_EQ(ASN1_TYPE_get(a), 0);
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char*>("ab"), 2);
  // set1 copies the string, so os can go to both values and is still freed separately below.
  ASSERT_EQ(ASN1_TYPE_set1(a, V_ASN1_OCTET_STRING, os), 1);
  ASSERT_EQ(ASN1_TYPE_set1(b, V_ASN1_OCTET_STRING, os), 1);
  EXPECT_NE(a->value.octet_string, os);
  EXPECT_EQ(ASN1_TYPE_cmp(a, b), 0);
  ASN1_TYPE_set(b, V_ASN1_NULL, nullptr);
  // Values of different types compare as unequal; -1 says nothing about an order.
  EXPECT_EQ(ASN1_TYPE_cmp(a, b), -1);
  ASN1_OCTET_STRING_free(os);
  ASN1_TYPE_free(a);
  ASN1_TYPE_free(b);
}

}  // namespace
