// Time comparison against a given time or now, and times offset from a base
// time, keeping or choosing their form.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/x509.h"

namespace {

using X509TimeTest = qz_test::OpenerTest;

// Compares times with a fixed base, 2020-01-01 00:00:00 UTC, and derives others from it, so that
// the expected texts can be written out in full. text_of() reads a result back from the ASN1_TIME.
// The last test uses the real clock instead and allows for its ticking with ranges and margins.
constexpr time_t jan_1_2020 = 1577836800;

std::string text_of(const ASN1_TIME* t) {
  return std::string(reinterpret_cast<const char*>(t->data), static_cast<std::size_t>(t->length));
}

// -1 means at or before the given moment, 1 after it, and 0 that the text could not be compared; 0
// does not mean equal.
TEST_F(X509TimeTest, CompareTimeAtOrBeforeAndAfter) {
  const struct {
    int type;
    const char* text;
    time_t compared_with;
    int result;
  } cases[] = {
      {V_ASN1_UTCTIME, "200101000000Z", jan_1_2020, -1},  // equal counts as before
      {V_ASN1_UTCTIME, "200101000000Z", jan_1_2020 - 1, 1},
      {V_ASN1_UTCTIME, "200101000000Z", jan_1_2020 + 86400 * 400, -1},
      {V_ASN1_GENERALIZEDTIME, "20200101000001Z", jan_1_2020, 1},
      {V_ASN1_GENERALIZEDTIME, "20191231235959Z", jan_1_2020, -1},
      // Only the plain forms compare.
      {V_ASN1_UTCTIME, "2001010000Z", jan_1_2020, 0},
      {V_ASN1_UTCTIME, "200101000000+0100", jan_1_2020, 0},
      {V_ASN1_UTCTIME, "2001010000000", jan_1_2020, 0},
      {V_ASN1_UTCTIME, "2001010a0000Z", jan_1_2020, 0},
      {V_ASN1_UTCTIME, "20200101000000Z", jan_1_2020, 0},
      {V_ASN1_GENERALIZEDTIME, "20200101000000.5Z", jan_1_2020, 0},
      {V_ASN1_GENERALIZEDTIME, "200101000000Z", jan_1_2020, 0},
      {V_ASN1_OCTET_STRING, "200101000000Z", jan_1_2020, 0},
  };
  for (const auto& c : cases) {
    // Setting type and text separately does not check the text, so the malformed cases reach
    // X509_cmp_time.
    ASN1_TIME* t = ASN1_STRING_type_new(c.type);
    ASSERT_EQ(ASN1_STRING_set(t, c.text, -1), 1);
    time_t when = c.compared_with;
    EXPECT_EQ(X509_cmp_time(t, &when), c.result) << c.text << " against " << when;
    ASN1_STRING_free(t);
  }
}

TEST_F(X509TimeTest, OffsetTimesKeepOrChooseTheirForm) {
  time_t base = jan_1_2020;
  ASN1_TIME* made = X509_time_adj_ex(nullptr, 1, 61, &base);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, V_ASN1_UTCTIME);
  // One day and 61 seconds after the base: 2 January, 00:01:01.
  EXPECT_EQ(text_of(made), "200102000101Z");
  ASN1_TIME_free(made);
  // Beyond 2049 a new or multi-form time becomes a GeneralizedTime.
  made = X509_time_adj_ex(nullptr, 365 * 40, 0, &base);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, V_ASN1_GENERALIZEDTIME);
  // 14600 days fall ten short of forty years, which contain ten leap days from 2020 to 2056, hence
  // 22 December 2059.
  EXPECT_EQ(text_of(made), "20591222000000Z");
  ASN1_TIME_free(made);

  ASN1_GENERALIZEDTIME* general = ASN1_GENERALIZEDTIME_new();
  // The year 2019 would fit a UTCTime, but an object made as a GeneralizedTime keeps its form.
  EXPECT_EQ(X509_time_adj(general, -1, &base), general);
  EXPECT_EQ(general->type, V_ASN1_GENERALIZEDTIME);
  EXPECT_EQ(text_of(general), "20191231235959Z");
  ASN1_GENERALIZEDTIME_free(general);

  // A UTCTime stays one, so it cannot hold 2060.
  ASN1_UTCTIME* utc = ASN1_UTCTIME_new();
  EXPECT_EQ(X509_time_adj_ex(utc, 365 * 40, 0, &base), nullptr);
  // The object can still be used after the failed call; 2019 has 365 days, so this lands on 1
  // January.
  EXPECT_EQ(X509_time_adj_ex(utc, -365, 0, &base), utc);
  EXPECT_EQ(text_of(utc), "190101000000Z");
  ASN1_UTCTIME_free(utc);

  ASN1_TIME* multi = ASN1_TIME_new();
  EXPECT_EQ(X509_time_adj_ex(multi, 365 * 40, 0, &base), multi);
  EXPECT_EQ(multi->type, V_ASN1_GENERALIZEDTIME);
  ASN1_TIME_free(multi);
}

TEST_F(X509TimeTest, OffsetsFromNow) {
  ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(X509_cmp_current_time(now), -1);
  ASN1_TIME* later = X509_gmtime_adj(nullptr, 3600);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(X509_cmp_current_time(later), 1);
  int day = 0;
  int sec = 0;
  ASSERT_EQ(ASN1_TIME_diff(&day, &sec, now, later), 1);
  // The clock may tick between the two calls.
  EXPECT_EQ(day, 0);
  EXPECT_GE(sec, 3600);
  EXPECT_LE(sec, 3602);
  const time_t start = std::time(nullptr);
  EXPECT_EQ(X509_time_adj(later, -7200, nullptr), later);
  EXPECT_EQ(X509_cmp_time(later, nullptr), -1);
  // later is 7200 seconds before a clock reading taken after start, so a moment 7300 seconds
  // before start is earlier by about 100.
  time_t before = start - 7300;
  EXPECT_EQ(X509_cmp_time(later, &before), 1);
  ASN1_TIME_free(now);
  ASN1_TIME_free(later);
}

}  // namespace
