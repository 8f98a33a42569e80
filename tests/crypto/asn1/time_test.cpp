#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"

namespace {

using TimeTest = qz_test::OpenerTest;

ASN1_TIME* make_time(int type, const char* text, long flags = 0) {
  ASN1_TIME* t = ASN1_STRING_type_new(type);
  ASN1_STRING_set(t, text, -1);
  t->flags = flags;
  return t;
}

std::string text_of(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

TEST_F(TimeTest, ParsingRules) {
  struct {
    int type;
    const char* text;
    bool strict;
    bool valid;
  } cases[] = {
      {V_ASN1_UTCTIME, "491231235959Z", false, true},
      {V_ASN1_UTCTIME, "500101000000Z", true, true},
      {V_ASN1_UTCTIME, "0102030405Z", false, true},
      {V_ASN1_UTCTIME, "0102030405Z", true, false},
      {V_ASN1_UTCTIME, "200229000000Z", false, true},
      {V_ASN1_UTCTIME, "210229000000Z", false, false},
      {V_ASN1_UTCTIME, "000230000000Z", false, false},
      {V_ASN1_GENERALIZEDTIME, "21000229000000Z", false, false},
      {V_ASN1_GENERALIZEDTIME, "20000229000000Z", false, true},
      {V_ASN1_GENERALIZEDTIME, "20201231235959.5Z", false, true},
      {V_ASN1_GENERALIZEDTIME, "20201231235959.5Z", true, false},
      {V_ASN1_GENERALIZEDTIME, "20201231235959.Z", false, false},
      {V_ASN1_GENERALIZEDTIME, "20201231235959.", false, false},
      {V_ASN1_UTCTIME, "201231235959+0100", false, true},
      {V_ASN1_UTCTIME, "201231235959+0100", true, false},
      {V_ASN1_UTCTIME, "201231235959+1300", false, false},
      {V_ASN1_UTCTIME, "201231235959+01000", false, false},
      {V_ASN1_UTCTIME, "201231235959+010", false, false},
      {V_ASN1_UTCTIME, "201331000000Z", false, false},
      {V_ASN1_UTCTIME, "201232000000Z", false, false},
      {V_ASN1_UTCTIME, "201231240000Z", false, false},
      {V_ASN1_UTCTIME, "201231236000Z", false, false},
      {V_ASN1_UTCTIME, "201231235960Z", false, false},
      {V_ASN1_UTCTIME, "201231235959", false, false},
      {V_ASN1_UTCTIME, "20123123595", false, false},
      {V_ASN1_UTCTIME, "2012312359ZZ", false, false},
      {V_ASN1_OCTET_STRING, "201231235959Z", false, false},
  };
  for (const auto& c : cases) {
    ASN1_TIME* t = make_time(c.type, c.text, c.strict ? ASN1_STRING_FLAG_X509_TIME : 0);
    EXPECT_EQ(ASN1_TIME_check(t), c.valid ? 1 : 0) << c.text << (c.strict ? " strict" : "");
    ASN1_STRING_free(t);
  }
  ASN1_TIME* t = make_time(V_ASN1_UTCTIME, "491231235959Z");
  struct tm tm;
  ASSERT_EQ(ASN1_TIME_to_tm(t, &tm), 1);
  EXPECT_EQ(tm.tm_year, 149);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_yday, 364);
  EXPECT_EQ(tm.tm_wday, 5);  // a Friday
  ASN1_STRING_set(t, "201231235959+0100", -1);
  ASSERT_EQ(ASN1_TIME_to_tm(t, &tm), 1);
  EXPECT_EQ(tm.tm_hour, 22);
  EXPECT_EQ(tm.tm_mday, 31);
  ASN1_STRING_free(t);
}

TEST_F(TimeTest, SettingAndTheChoiceOfForm) {
  ASN1_TIME* t = ASN1_TIME_adj(nullptr, 0, 29220, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_EQ(text_of(t), "20500101000000Z");
  ASSERT_EQ(ASN1_TIME_set(t, 0), t);
  EXPECT_EQ(t->type, V_ASN1_UTCTIME);
  EXPECT_EQ(text_of(t), "700101000000Z");
  EXPECT_EQ(ASN1_UTCTIME_adj(t, 0, 29220, 0), nullptr);
  ASN1_GENERALIZEDTIME* g = ASN1_GENERALIZEDTIME_set(nullptr, 86400);
  EXPECT_EQ(text_of(g), "19700102000000Z");

  EXPECT_EQ(ASN1_TIME_set_string_X509(t, "20491231235959Z"), 1);
  EXPECT_EQ(t->type, V_ASN1_UTCTIME);
  EXPECT_EQ(text_of(t), "491231235959Z");
  EXPECT_EQ(ASN1_TIME_set_string_X509(t, "20501231235959Z"), 1);
  EXPECT_EQ(t->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_EQ(ASN1_TIME_set_string_X509(t, "491231235959+0000"), 0);
  EXPECT_EQ(ASN1_TIME_set_string(t, "20201231235959Z"), 1);
  EXPECT_EQ(t->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_EQ(ASN1_UTCTIME_set_string(t, "not a time"), 0);
  EXPECT_EQ(ASN1_UTCTIME_set_string(nullptr, "700101000000Z"), 1);

  ASN1_STRING_set(t, "201231235959+0100", -1);
  t->type = V_ASN1_UTCTIME;
  ASSERT_EQ(ASN1_TIME_normalize(t), 1);
  EXPECT_EQ(text_of(t), "201231225959Z");
  ASN1_GENERALIZEDTIME* out = nullptr;
  ASSERT_NE(ASN1_TIME_to_generalizedtime(t, &out), nullptr);
  EXPECT_EQ(text_of(out), "20201231225959Z");
  ASN1_STRING_free(out);
  ASN1_STRING_free(g);
  ASN1_STRING_free(t);
}

TEST_F(TimeTest, ComparingAndDifferences) {
  ASN1_TIME* u = make_time(V_ASN1_UTCTIME, "201231235959Z");
  ASN1_TIME* g = make_time(V_ASN1_GENERALIZEDTIME, "20201231235959Z");
  ASN1_TIME* later = make_time(V_ASN1_GENERALIZEDTIME, "20210102000000Z");
  ASN1_TIME* bad = make_time(V_ASN1_UTCTIME, "bad");
  EXPECT_EQ(ASN1_TIME_compare(u, g), 0);
  EXPECT_EQ(ASN1_TIME_compare(u, later), -1);
  EXPECT_EQ(ASN1_TIME_compare(later, u), 1);
  EXPECT_EQ(ASN1_TIME_compare(bad, u), -2);
  int days, secs;
  ASSERT_EQ(ASN1_TIME_diff(&days, &secs, u, later), 1);
  EXPECT_EQ(days, 1);
  EXPECT_EQ(secs, 1);
  EXPECT_EQ(ASN1_TIME_cmp_time_t(u, 1609459199), 0);  // 2020-12-31 23:59:59
  EXPECT_EQ(ASN1_TIME_cmp_time_t(u, 1609459200), -1);
  EXPECT_EQ(ASN1_UTCTIME_cmp_time_t(g, 0), -2);
  // A NULL time is now.
  EXPECT_EQ(ASN1_TIME_compare(nullptr, u), 1);
  EXPECT_EQ(ASN1_TIME_normalize(nullptr), 1);
  for (ASN1_TIME* t : {u, g, later, bad}) ASN1_STRING_free(t);
}

}  // namespace
