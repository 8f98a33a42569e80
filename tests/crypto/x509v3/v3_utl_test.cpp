/*
 * Tests the helpers that split configuration text into name and value pairs, append pairs to a
 * list and read typed values back from them. Most list tests end in pairs, which turns a list into
 * one string and frees it, so a list must not be used after that. Failures are compared with the
 * exact entry in the error queue, in places with the pair's text attached to it. The allocation
 * test lets parsing fail at each allocation in turn and counts the blocks left over.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/x509v3/v3_local.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "v3_conf_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

using V3UtlTest = qz_test::OpenerTest;
using qz_test::counting_allocator;

using qz_test::x509v3_error;

// The pairs as "name=value;" with "-" for a null value; "<null>" for no list.
std::string pairs(STACK_OF(CONF_VALUE)* list) {
  if (list == nullptr) return "<null>";
  std::string out;
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    auto* v = sk_CONF_VALUE_value(list, i);
    // Pairs made by these helpers belong to no section; only name and value are set.
    EXPECT_EQ(v->section, nullptr);
    out += std::string(v->name) + "=" + (v->value != nullptr ? v->value : "-") + ";";
  }
  x509v3_conf_list_free(list);
  return out;
}

TEST_F(V3UtlTest, ParseListSplitsNamesAndValues) {
  // Only the first colon of a pair separates, so "a:b:c" has the value "b:c". A line break ends
  // the parse, which drops b from "a:1\nb:2", and white space around names and values is removed,
  // tabs and form feeds included.
  struct {
    const char* line;
    const char* pairs;
  } cases[] = {
      {"x", "x=-;"},
      {" a : b ", "a=b;"},
      {"a:b:c", "a=b:c;"},
      {"a:1, b , c:x y", "a=1;b=-;c=x y;"},
      {"a,b:2,c", "a=-;b=2;c=-;"},
      {"a:1\nb:2", "a=1;"},
      {"a:1\rb:2", "a=1;"},
      {"\ta\v:\f1 ", "a=1;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pairs(X509V3_parse_list(c.line)), c.pairs) << c.line;
    EXPECT_EQ(ERR_get_error(), 0u) << c.line;
  }
}

TEST_F(V3UtlTest, ParseListRefusesEmptyNamesAndValues) {
  // A comma always calls for another name, so "a:1," fails at its empty last one. In "\na:1" the
  // line ends before any name has been read.
  struct {
    const char* line;
    int reason;
  } cases[] = {
      {"", X509V3_R_INVALID_NULL_NAME},   {"  ", X509V3_R_INVALID_NULL_NAME},
      {"x:", X509V3_R_INVALID_NULL_VALUE}, {"a:1,b: ", X509V3_R_INVALID_NULL_VALUE},
      {"a:,b:1", X509V3_R_INVALID_NULL_VALUE}, {":1", X509V3_R_INVALID_NULL_NAME},
      {"a,,b", X509V3_R_INVALID_NULL_NAME}, {"a:1,", X509V3_R_INVALID_NULL_NAME},
      {"\na:1", X509V3_R_INVALID_NULL_NAME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(X509V3_parse_list(c.line), nullptr) << c.line;
    EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_X509V3_PARSE_LIST, c.reason)) << c.line;
    EXPECT_EQ(ERR_get_error(), 0u) << c.line;
  }
}

// A failed append fails the whole parse: no list with a pair missing.
TEST_F(V3UtlTest, ParseListFailsOnEveryFailedAllocationAndLeavesNothing) {
  ASSERT_TRUE(counting_allocator::install());
  // Fails on purpose to have the error queue set up before blocks are counted.
  EXPECT_EQ(X509V3_parse_list(""), nullptr);
  ERR_clear_error();
  for (int succeeding = 0;; ++succeeding) {
    // Starts each round from zero, so only blocks of this parse are counted.
    counting_allocator::live_blocks = 0;
    counting_allocator::allocations_left = succeeding;
    STACK_OF(CONF_VALUE)* list = X509V3_parse_list("a:1,b,c:3");
    counting_allocator::allocations_left = -1;
    if (list != nullptr) {
      EXPECT_EQ(pairs(list), "a=1;b=-;c=3;");
      // Zero is expected here only because pairs has just freed the list.
      EXPECT_EQ(counting_allocator::live_blocks, 0);
      break;
    }
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_MALLOC_FAILURE)) << succeeding;
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, 0) << succeeding;
  }
}

TEST_F(V3UtlTest, AddValueCreatesTheListOnceAndCopiesBothTexts) {
  STACK_OF(CONF_VALUE)* list = nullptr;
  std::string name = "n";
  ASSERT_EQ(X509V3_add_value(name.c_str(), "v", &list), 1);
  // Changes the caller's buffer after the call; the list still has "n" at the end, so it holds a
  // copy.
  name[0] = 'x';
  STACK_OF(CONF_VALUE)* first = list;
  ASSERT_EQ(X509V3_add_value("m", nullptr, &list), 1);
  EXPECT_EQ(list, first);
  EXPECT_EQ(pairs(list), "n=v;m=-;");
}

TEST_F(V3UtlTest, GetValueBoolAcceptsOnlyTheExactWords) {
  struct {
    const char* value;
    int result;
    int stored;
  } cases[] = {
      {"TRUE", 1, 0xff}, {"true", 1, 0xff}, {"Y", 1, 0xff},  {"y", 1, 0xff},  {"YES", 1, 0xff},
      {"yes", 1, 0xff},  {"FALSE", 1, 0},   {"false", 1, 0}, {"N", 1, 0},     {"n", 1, 0},
      {"NO", 1, 0},      {"no", 1, 0},      {"Yes", 0, -1},  {"TRUE ", 0, -1}, {"1", 0, -1},
      {"", 0, -1},       {nullptr, 0, -1},
  };
  for (const auto& c : cases) {
    char name[] = "flag";
    CONF_VALUE pair{nullptr, name, const_cast<char*>(c.value)};
    // A value the function never stores: it must still be there after a refused word.
    int stored = -1;
    const char* label = c.value != nullptr ? c.value : "<null>";
    EXPECT_EQ(X509V3_get_value_bool(&pair, &stored), c.result) << label;
    EXPECT_EQ(stored, c.stored) << label;
    if (c.result == 0) {
      const char* data = nullptr;
      int flags = 0;
      EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, &flags),
                x509v3_error(X509V3_F_X509V3_GET_VALUE_BOOL, X509V3_R_INVALID_BOOLEAN_STRING));
      ASSERT_TRUE(flags & ERR_TXT_STRING);
      // The error carries the pair as text, with "<NULL>" standing for a missing section or value.
      EXPECT_EQ(std::string(data), std::string("section:<NULL>,name:flag,value:") +
                                       (c.value != nullptr ? c.value : "<NULL>"));
    }
    EXPECT_EQ(ERR_get_error(), 0u) << label;
  }
}

TEST_F(V3UtlTest, ValueAppendersOfBooleansAndIntegers) {
  STACK_OF(CONF_VALUE)* list = nullptr;
  // The _nf form leaves out a false value: it succeeds without adding a pair or creating the list.
  // A null integer below is treated likewise.
  EXPECT_EQ(X509V3_add_value_bool_nf("off", 0, &list), 1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(X509V3_add_value_int("none", nullptr, &list), 1);
  EXPECT_EQ(list, nullptr);
  ASN1_INTEGER* i = s2i_ASN1_INTEGER(nullptr, "-0x10");
  ASSERT_NE(i, nullptr);
  const unsigned char text[] = "u";
  EXPECT_EQ(X509V3_add_value_bool("a", 0xff, &list), 1);
  EXPECT_EQ(X509V3_add_value_bool("b", 0, &list), 1);
  EXPECT_EQ(X509V3_add_value_bool_nf("c", 1, &list), 1);
  EXPECT_EQ(X509V3_add_value_int("d", i, &list), 1);
  EXPECT_EQ(X509V3_add_value_uchar("e", text, &list), 1);
  ASN1_INTEGER_free(i);
  // The integer was given as "-0x10" and comes back in decimal as -16.
  EXPECT_EQ(pairs(list), "a=TRUE;b=FALSE;c=TRUE;d=-16;e=u;");
}

TEST_F(V3UtlTest, LengthLimitedValueToleratesOnlyALastNul) {
  STACK_OF(CONF_VALUE)* list = nullptr;
  // The length 3 takes in the closing NUL, which is dropped; the length 2 below cuts "abcd" to
  // "ab".
  ASSERT_EQ(x509v3_add_len_value("n", "ab", 3, &list), 1);
  ASSERT_EQ(x509v3_add_len_value("m", "abcd", 2, &list), 1);
  EXPECT_EQ(pairs(list), "n=ab;m=ab;");
  // pairs has freed the old list, so the pointer is reset before it is used again.
  list = nullptr;
  EXPECT_EQ(x509v3_add_len_value("n", "a\0b", 3, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_X509V3_ADD_LEN_VALUE, ERR_R_MALLOC_FAILURE));
}

TEST_F(V3UtlTest, GetValueIntKeepsThePairWithItsError) {
  char name[] = "n";
  char good[] = "0x1F";
  char bad[] = "12a";
  CONF_VALUE ok{nullptr, name, good};
  ASN1_INTEGER* i = nullptr;
  ASSERT_EQ(X509V3_get_value_int(&ok, &i), 1);
  EXPECT_EQ(ASN1_INTEGER_get(i), 31);
  ASN1_INTEGER_free(i);
  // Cleared so that the refused value can be seen to leave the result null.
  i = nullptr;
  CONF_VALUE refused{nullptr, name, bad};
  EXPECT_EQ(X509V3_get_value_int(&refused, &i), 0);
  EXPECT_EQ(i, nullptr);
  const char* data = nullptr;
  EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, nullptr),
            x509v3_error(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR));
  EXPECT_STREQ(data, "section:<NULL>,name:n,value:12a");
}

TEST_F(V3UtlTest, NameCmpAcceptsADottedSuffix) {
  EXPECT_EQ(name_cmp("email", "email"), 0);
  // A suffix after a dot still matches, so a name can be repeated as email.1, email.2 and so on;
  // "emailx" does not match.
  EXPECT_EQ(name_cmp("email.1", "email"), 0);
  EXPECT_EQ(name_cmp("emailx", "email"), 1);
  EXPECT_LT(name_cmp("emai", "email"), 0);
  EXPECT_GT(name_cmp("fmail", "email"), 0);
}

TEST_F(V3UtlTest, ErrorTextsLoadOnce) {
  ASSERT_EQ(ERR_load_X509V3_strings(), 1);
  // A second load must succeed as well and leave the texts usable.
  ASSERT_EQ(ERR_load_X509V3_strings(), 1);
  EXPECT_STREQ(ERR_func_error_string(x509v3_error(X509V3_F_X509V3_PARSE_LIST, 0)), "X509V3_parse_list");
  EXPECT_STREQ(ERR_func_error_string(x509v3_error(X509V3_F_X509V3_ADD_LEN_VALUE, 0)),
               "x509v3_add_len_value");
  EXPECT_STREQ(ERR_reason_error_string(x509v3_error(0, X509V3_R_INVALID_BOOLEAN_STRING)),
               "invalid boolean string");
  EXPECT_STREQ(ERR_reason_error_string(x509v3_error(0, X509V3_R_UNSUPPORTED_TYPE)), "unsupported type");
}

}  // namespace
