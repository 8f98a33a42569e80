// Calendar arithmetic on broken-down UTC times through Julian day numbers
// (Fliegel and Van Flandern), valid for the years 1900 to 9999.
#include <ctime>

#include "tolvane/crypto.h"

namespace {

constexpr long seconds_in_day = 24 * 60 * 60;

long tolv_date_to_julian(long y, long m, long d) {
  // (m - 14) / 12 truncates to -1 for January and February and to 0 for later months, so those two
  // count with the year before and a leap day falls at its end. 1970-01-01 gives 2472377 + 336 -
  // 51 + 1 - 32075 = 2440588.
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 +
         (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

struct calendar_date {
  long year;
  long month;
  long day;
};

calendar_date tolv_julian_to_date(long julian) {
  // The inverse of tolv_date_to_julian: 2440588 gives n = 68, i = 69, k = 11 and a last L of 1,
  // hence year 1900 + 69 + 1, month 11 + 2 - 12 = 1 and day 1.
  long L = julian + 68569;
  long n = (4 * L) / 146097;
  L = L - (146097 * n + 3) / 4;
  long i = (4000 * (L + 1)) / 1461001;
  L = L - (1461 * i) / 4 + 31;
  long k = (80 * L) / 2447;
  long day = L - (2447 * k) / 80;
  L = k / 11;
  return {100 * (n - 49) + i + L, k + 2 - 12 * L, day};
}

// The Julian day and second of that day of tm shifted by the offsets.
bool tolv_julian_adj(const struct tm* tm, int offset_day, long offset_sec, long* julian,
                     long* second) {
  // Division truncates towards zero, so the remainder keeps the sign of the offset and stays under
  // a day; one correction below is then enough. Midnight with an offset of -1 becomes second 86399
  // of the day before.
  long days = offset_sec / seconds_in_day;
  long seconds = offset_sec - days * seconds_in_day;
  days += offset_day;
  seconds += tm->tm_hour * 3600L + tm->tm_min * 60L + tm->tm_sec;
  if (seconds >= seconds_in_day) {
    days += 1;
    seconds -= seconds_in_day;
  } else if (seconds < 0) {
    days -= 1;
    seconds += seconds_in_day;
  }
  long j = tolv_date_to_julian(tm->tm_year + 1900L, tm->tm_mon + 1L, tm->tm_mday) + days;
  if (j < 0) return false;
  *julian = j;
  *second = seconds;
  return true;
}

}  // namespace

extern "C" struct tm* TOLVANE_gmtime(const time_t* timer, struct tm* result) {
  return gmtime_r(timer, result);
}

extern "C" int TOLVANE_gmtime_adj(struct tm* tm, int offset_day, long offset_sec) {
  long julian;
  long second;
  if (!tolv_julian_adj(tm, offset_day, offset_sec, &julian, &second)) return 0;
  calendar_date date = tolv_julian_to_date(julian);
  // The range is checked before the first write, so a failed call leaves tm unchanged.
  if (date.year < 1900 || date.year > 9999) return 0;
  tm->tm_year = static_cast<int>(date.year - 1900);
  tm->tm_mon = static_cast<int>(date.month - 1);
  tm->tm_mday = static_cast<int>(date.day);
  tm->tm_hour = static_cast<int>(second / 3600);
  tm->tm_min = static_cast<int>((second / 60) % 60);
  tm->tm_sec = static_cast<int>(second % 60);
  return 1;
}

extern "C" int TOLVANE_gmtime_diff(int* pday, int* psec, const struct tm* from,
                                   const struct tm* to) {
  long from_julian, from_second, to_julian, to_second;
  if (!tolv_julian_adj(from, 0, 0, &from_julian, &from_second) ||
      !tolv_julian_adj(to, 0, 0, &to_julian, &to_second)) {
    return 0;
  }
  // Positive when to is the later time. From 23:00 to 01:00 the next day is first 1 day and -79200
  // seconds, then 0 days and 7200 seconds.
  long days = to_julian - from_julian;
  long seconds = to_second - from_second;
  // Both parts carry the same sign.
  if (days > 0 && seconds < 0) {
    days -= 1;
    seconds += seconds_in_day;
  } else if (days < 0 && seconds > 0) {
    days += 1;
    seconds -= seconds_in_day;
  }
  if (pday != nullptr) *pday = static_cast<int>(days);
  if (psec != nullptr) *psec = static_cast<int>(seconds);
  return 1;
}
