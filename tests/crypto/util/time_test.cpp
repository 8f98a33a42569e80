/*
 * Checks the calendar arithmetic on struct tm: adding days and seconds, and taking the difference
 * of two times. The sums are tried at month, year and range ends and then compared with gmtime_r
 * over decades. make_tm and expect_date convert the offsets of struct tm, years from 1900 and
 * months from 0, so that the tests can use ordinary dates.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "tolvane/crypto.h"

namespace {

struct tm make_tm(int year, int month, int day, int hour, int minute, int second) {
  // The braces zero the remaining fields. The weekday and the day of the year are not filled in,
  // and expect_date does not compare them.
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

void expect_date(const struct tm& t, int year, int month, int day, int hour, int minute,
                 int second) {
  EXPECT_EQ(t.tm_year + 1900, year);
  EXPECT_EQ(t.tm_mon + 1, month);
  EXPECT_EQ(t.tm_mday, day);
  EXPECT_EQ(t.tm_hour, hour);
  EXPECT_EQ(t.tm_min, minute);
  EXPECT_EQ(t.tm_sec, second);
}

TEST(GmtimeAdjTest, CalendarSteps) {
  struct tm t = make_tm(2000, 2, 28, 12, 0, 0);
  ASSERT_EQ(TOLVANE_gmtime_adj(&t, 1, 0), 1);
  expect_date(t, 2000, 2, 29, 12, 0, 0);
  // 1900 is divisible by 100 but not by 400, so it has no 29 February, unlike 2000 above.
  t = make_tm(1900, 2, 28, 0, 0, 0);
  ASSERT_EQ(TOLVANE_gmtime_adj(&t, 1, 0), 1);
  expect_date(t, 1900, 3, 1, 0, 0, 0);
  t = make_tm(2021, 12, 31, 23, 59, 59);
  ASSERT_EQ(TOLVANE_gmtime_adj(&t, 0, 1), 1);
  expect_date(t, 2022, 1, 1, 0, 0, 0);
  t = make_tm(2021, 3, 1, 0, 0, 30);
  // The seconds may exceed a day: one day back from 1 March 00:00:30 is 28 February 00:00:30, and
  // one minute less is 27 February 23:59:30.
  ASSERT_EQ(TOLVANE_gmtime_adj(&t, 0, -86400 - 60), 1);
  expect_date(t, 2021, 2, 27, 23, 59, 30);
  t = make_tm(2021, 1, 1, 0, 0, 0);
  // 365 days back is 2 January 2020 and 3 days on is 5 January; the other 3661 seconds make
  // 01:01:01.
  ASSERT_EQ(TOLVANE_gmtime_adj(&t, -365, 86400 * 3 + 3661), 1);
  expect_date(t, 2020, 1, 5, 1, 1, 1);  // 2020 has 366 days
}

TEST(GmtimeAdjTest, OutOfRangeLeavesTheRecord) {
  struct tm t = make_tm(9999, 12, 31, 23, 59, 59);
  EXPECT_EQ(TOLVANE_gmtime_adj(&t, 0, 1), 0);
  expect_date(t, 9999, 12, 31, 23, 59, 59);
  t = make_tm(1900, 1, 1, 0, 0, 0);
  EXPECT_EQ(TOLVANE_gmtime_adj(&t, 0, -1), 0);
  expect_date(t, 1900, 1, 1, 0, 0, 0);
}

// Against the C run-time's own conversion over a long range.
TEST(GmtimeAdjTest, AgreesWithTheRunTime) {
  time_t start = 0;
  struct tm base;
  ASSERT_NE(TOLVANE_gmtime(&start, &base), nullptr);
  // As far as the run-time's time values reach (2038 with 32 bits).
  const long max_days = sizeof(time_t) == 4 ? 24000 : 40000;
  // A step of 37 days lands on changing days of the month, and 40000 days reach into 2079.
  for (long days = 0; days < max_days; days += 37) {
    struct tm t = base;
    ASSERT_EQ(TOLVANE_gmtime_adj(&t, static_cast<int>(days), 4321), 1);
    time_t moved = static_cast<time_t>(days) * 86400 + 4321;
    struct tm expected;
    gmtime_r(&moved, &expected);
    expect_date(t, expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                expected.tm_hour, expected.tm_min, expected.tm_sec);
  }
}

TEST(GmtimeDiffTest, PartsShareTheirSign) {
  struct tm from = make_tm(2021, 1, 1, 0, 0, 10);
  struct tm to = make_tm(2021, 1, 2, 0, 0, 5);
  int days = -1;
  int seconds = -1;
  // The second time is 5 seconds short of a full day, so the result is 0 days and 86400 - 5
  // seconds, not 1 day and -5.
  ASSERT_EQ(TOLVANE_gmtime_diff(&days, &seconds, &from, &to), 1);
  EXPECT_EQ(days, 0);
  EXPECT_EQ(seconds, 86395);
  ASSERT_EQ(TOLVANE_gmtime_diff(&days, &seconds, &to, &from), 1);
  EXPECT_EQ(days, 0);
  EXPECT_EQ(seconds, -86395);
  to = make_tm(2021, 3, 1, 1, 0, 0);
  // Either output may be null. 31 + 28 = 59 days, and from 00:00:10 to 01:00:00 is 3590 seconds.
  ASSERT_EQ(TOLVANE_gmtime_diff(&days, nullptr, &from, &to), 1);
  EXPECT_EQ(days, 59);
  ASSERT_EQ(TOLVANE_gmtime_diff(nullptr, &seconds, &from, &to), 1);
  EXPECT_EQ(seconds, 3590);
}

}  // namespace
