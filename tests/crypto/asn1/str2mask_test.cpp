/*
 * Runs a table of keyword lists through ASN1_str2mask and checks the return value, the mask and
 * the error queue for each.
 */
#include <gtest/gtest.h>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"

namespace {

using Str2maskTest = qz_test::OpenerTest;

TEST_F(Str2maskTest, KeywordListsGiveTheirStringTypeBits) {
  struct {
    const char* text;
    int result;
    unsigned long mask;
  } cases[] = {
      {"PRINTABLESTRING|UTF8", 1, 0x2002},
      {"DIR|BMP", 1, 0x2906},
      {" IA5 | T61STRING |TELETEXSTRING", 1, B_ASN1_IA5STRING | B_ASN1_T61STRING},
      {"SEQUENCE", 1, 0x10000},
      {"UTF8String|GeneralString|NUMERIC|UNIV|VISIBLE", 1,
       B_ASN1_UTF8STRING | B_ASN1_GENERALSTRING | B_ASN1_NUMERICSTRING | B_ASN1_UNIVERSALSTRING |
           B_ASN1_VISIBLESTRING},
      {"OCT|BITSTR|UTC|GENTIME", 1,
       B_ASN1_OCTET_STRING | B_ASN1_BIT_STRING | B_ASN1_UTCTIME | B_ASN1_GENERALIZEDTIME},
      // Known keywords without a string-type bit, modifiers, wrong case,
      // unknown words and empty elements.
      {"INTEGER", 0, 0},
      {"UTF8|BOOL", 0, B_ASN1_UTF8STRING},
      {"SET", 0, 0},
      {"EXPLICIT", 0, 0},
      {"OCTWRAP", 0, 0},
      {"utf8", 0, 0},
      {"UTF8STRING", 0, 0},
      {"dir", 0, 0},
      {"DIRX", 0, 0},
      {"UTF8||BMP", 0, B_ASN1_UTF8STRING},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    // The odd start value shows that the mask is written on failure as well. Bits gathered before
    // the bad element stay: "UTF8|BOOL" returns 0 yet leaves the UTF8String bit, and "UTF8||BMP"
    // stops at the empty element before BMP is added.
    unsigned long mask = 0xdead;
    EXPECT_EQ(ASN1_str2mask(c.text, &mask), c.result) << c.text;
    EXPECT_EQ(mask, c.mask) << c.text;
    // A rejected list is reported by the return value alone; the queue stays empty.
    EXPECT_EQ(ERR_get_error(), 0u) << c.text;
  }
}

}  // namespace
