// UTCTime and GeneralizedTime: the one parser of both forms, the
// formatter, and what is built on them.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "crypto/asn1/asn1_local.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

// Reads UTCTime and GeneralizedTime text into a broken-down time, writes it back as text, and
// builds the setting, checking, comparing and printing calls on those two steps. asn1_time_to_tm
// is the reader and asn1_time_from_tm the writer; a time_t comes in through time_adj, which
// applies any offset before writing. Two-digit years stand for 1950 to 2049 in both directions.
// ASN1_TIME_diff, ASN1_TIME_to_tm and ASN1_TIME_to_generalizedtime take a null time as now, while
// a null target string makes the writer allocate one.
constexpr const char source_path[] = "crypto/asn1/a_time";

// Indexed by field: century, year, month, day, hour, minute, second, then zone hour and zone
// minute.
constexpr int min_values[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
constexpr int max_values[9] = {99, 99, 12, 31, 23, 59, 59, 12, 59};
constexpr int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int ydays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool leap_year(int year) { return (year % 400 == 0) || (year % 100 != 0 && year % 4 == 0); }

// Day of year and day of week of a broken-down date (Zeller's congruence).
void determine_days(struct tm* tm) {
  int y = tm->tm_year + 1900;
  int m = tm->tm_mon;
  int d = tm->tm_mday;
  tm->tm_yday = ydays[m] + d - 1;
  // Zeller's formula counts January and February as months 13 and 14 of the year before; m here is
  // that month number plus one.
  if (m >= 2) {
    if (leap_year(y)) tm->tm_yday++;
    m += 2;
  } else {
    m += 14;
    --y;
  }
  int c = y / 100;
  y %= 100;
  // The final 6 makes Sunday 0. For 1 January 2000, d = 1, m = 14, c = 19 and y = 99 give 1 + 36 +
  // 99 + 24 + 4 + 95 + 6 = 265, and 265 % 7 = 6, a Saturday.
  tm->tm_wday = (d + (13 * m) / 5 + y + y / 4 + c / 4 + 5 * c + 6) % 7;
}

// The current UTC time from the C run-time's clock.
bool now_tm(struct tm* tm) {
  time_t t;
  std::time(&t);
  return TOLVANE_gmtime(&t, tm) != nullptr;
}

bool parse_or_now(const ASN1_TIME* s, struct tm* tm) {
  if (s == nullptr) return now_tm(tm);
  return asn1_time_to_tm(tm, s) != 0;
}

// Shared by the three _adj calls: type -1 lets the year choose the form, and only ASN1_TIME_adj
// asks for an error to be raised here.
ASN1_TIME* time_adj(ASN1_TIME* s, time_t t, int offset_day, long offset_sec, int type,
                    bool raise_on_breakdown) {
  struct tm data;
  if (TOLVANE_gmtime(&t, &data) == nullptr) {
    if (raise_on_breakdown)
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_TIME_ADJ, ASN1_R_ERROR_GETTING_TIME, source_path);
    return nullptr;
  }
  if ((offset_day != 0 || offset_sec != 0) && !TOLVANE_gmtime_adj(&data, offset_day, offset_sec))
    return nullptr;
  return asn1_time_from_tm(s, &data, type);
}

// Wraps str without copying it, so nothing reaches s unless the text parses; a null s makes it a
// pure check.
int string_set(ASN1_STRING* s, const char* str, int type) {
  ASN1_STRING t{};
  t.length = static_cast<int>(std::strlen(str));
  t.data = reinterpret_cast<unsigned char*>(const_cast<char*>(str));
  t.type = type;
  if (!asn1_time_to_tm(nullptr, &t)) return 0;
  if (s != nullptr && !ASN1_STRING_copy(s, &t)) return 0;
  return 1;
}

}  // namespace

// Returns 1 or 0. Fields are gathered in a local record, so *tm changes only on success, and a
// null tm makes this a check of the text.
int asn1_time_to_tm(struct tm* tm, const ASN1_TIME* d) {
  static constexpr int upper_bound_min = 11;
  int strict = (d->flags & ASN1_STRING_FLAG_X509_TIME) != 0;
  int min_length, end, btz;
  if (d->type == V_ASN1_UTCTIME) {
    // The strict X.509 form needs the seconds: YYMMDDHHMMSSZ is 13 characters. Otherwise they can
    // be left out, giving YYMMDDHHMMZ with 11.
    min_length = strict ? 13 : upper_bound_min;
    // end counts the two-digit fields, and btz is the index of the seconds, where a zone may come
    // instead.
    end = 6;
    btz = 5;
  } else if (d->type == V_ASN1_GENERALIZEDTIME) {
    min_length = strict ? 15 : 13;
    end = 7;
    btz = 6;
  } else {
    return 0;
  }
  int l = d->length;
  if (l < min_length || d->data == nullptr) return 0;
  const char* a = reinterpret_cast<const char*>(d->data);
  struct tm tmp {};
  int o = 0;
  int i;
  for (i = 0; i < end; ++i) {
    if (!strict && i == btz && (a[o] == 'Z' || a[o] == '+' || a[o] == '-')) {
      ++i;
      break;
    }
    if (!tolv_isdigit(a[o])) return 0;
    int n = a[o] - '0';
    // A zone must still follow, so running out of bytes after a digit is a failure; the check also
    // keeps a[o] within the length.
    if (++o == l) return 0;
    if (!tolv_isdigit(a[o])) return 0;
    n = n * 10 + a[o] - '0';
    if (++o == l) return 0;
    // UTCTime has no century field, so its fields start one place further on in the tables.
    int idx = d->type == V_ASN1_UTCTIME ? i + 1 : i;
    if (n < min_values[idx] || n > max_values[idx]) return 0;
    switch (idx) {
      case 0:
        // Century 20 gives 100 here, and year 24 then makes it 124, which is 2024.
        tmp.tm_year = n * 100 - 1900;
        break;
      case 1:
        // In UTCTime 49 becomes 149, which is 2049, and 50 stays 50, which is 1950.
        if (d->type == V_ASN1_UTCTIME)
          tmp.tm_year = n < 50 ? n + 100 : n;
        else
          tmp.tm_year += n;
        break;
      case 2:
        tmp.tm_mon = n - 1;
        break;
      case 3: {
        // Year and month are already in place, because their fields come first.
        int md = mdays[tmp.tm_mon];
        if (tmp.tm_mon == 1 && leap_year(tmp.tm_year + 1900)) ++md;
        if (n > md) return 0;
        tmp.tm_mday = n;
        determine_days(&tmp);
        break;
      }
      case 4:
        tmp.tm_hour = n;
        break;
      case 5:
        tmp.tm_min = n;
        break;
      case 6:
        tmp.tm_sec = n;
        break;
      default:
        break;
    }
  }
  // Fractional seconds, GeneralizedTime only: the digits are skipped.
  if (d->type == V_ASN1_GENERALIZEDTIME && a[o] == '.') {
    if (strict) return 0;
    if (++o == l) return 0;
    i = o;
    while (o < l && tolv_isdigit(a[o])) ++o;
    if (i == o) return 0;
    if (o == l) return 0;
  }
  if (a[o] == 'Z') {
    ++o;
  } else if (!strict && (a[o] == '+' || a[o] == '-')) {
    // A zone ahead of UTC has to be subtracted: 12:00+0200 gives offset 7200 times -1, so 10:00
    // UTC.
    int offsign = a[o] == '-' ? 1 : -1;
    int offset = 0;
    ++o;
    // Exactly four digits, and nothing after them.
    if (o + 4 != l) return 0;
    for (i = end; i < end + 2; ++i) {
      if (!tolv_isdigit(a[o])) return 0;
      int n = a[o] - '0';
      ++o;
      if (!tolv_isdigit(a[o])) return 0;
      n = n * 10 + a[o] - '0';
      int idx = i - end + 7;
      if (n < min_values[idx] || n > max_values[idx]) return 0;
      if (tm != nullptr) offset += idx == 7 ? n * 3600 : n * 60;
      ++o;
    }
    if (offset != 0 && !TOLVANE_gmtime_adj(&tmp, 0, offset * offsign)) return 0;
  } else {
    return 0;
  }
  if (o != l) return 0;
  if (tm != nullptr) *tm = tmp;
  return 1;
}

// Writes ts as text into s, or into a new string that the caller owns; returns null on failure,
// such as a year that a forced UTCTime cannot hold.
ASN1_TIME* asn1_time_from_tm(ASN1_TIME* s, struct tm* ts, int type) {
  if (type == -1) {
    type = (ts->tm_year >= 50 && ts->tm_year < 150) ? V_ASN1_UTCTIME : V_ASN1_GENERALIZEDTIME;
  } else if (type == V_ASN1_UTCTIME) {
    if (ts->tm_year < 50 || ts->tm_year >= 150) return nullptr;
  } else if (type != V_ASN1_GENERALIZEDTIME) {
    return nullptr;
  }
  ASN1_TIME* tmps = s != nullptr ? s : ASN1_STRING_new();
  if (tmps == nullptr) return nullptr;
  if (!ASN1_STRING_set(tmps, nullptr, 20)) {
    // Only a string made here is freed, never the caller's.
    if (tmps != s) ASN1_STRING_free(tmps);
    return nullptr;
  }
  tmps->type = type;
  char* p = reinterpret_cast<char*>(tmps->data);
  int n;
  if (type == V_ASN1_GENERALIZEDTIME)
    n = std::snprintf(p, 20, "%04d%02d%02d%02d%02d%02dZ", ts->tm_year + 1900, ts->tm_mon + 1,
                      ts->tm_mday, ts->tm_hour, ts->tm_min, ts->tm_sec);
  else
    n = std::snprintf(p, 20, "%02d%02d%02d%02d%02d%02dZ", ts->tm_year % 100, ts->tm_mon + 1,
                      ts->tm_mday, ts->tm_hour, ts->tm_min, ts->tm_sec);
  if (n < 0 || n >= 20) {
    if (tmps != s) ASN1_STRING_free(tmps);
    return nullptr;
  }
  tmps->length = n;
  return tmps;
}

int asn1_utctime_to_tm(struct tm* tm, const ASN1_UTCTIME* d) {
  if (d->type != V_ASN1_UTCTIME) return 0;
  return asn1_time_to_tm(tm, d);
}

int asn1_generalizedtime_to_tm(struct tm* tm, const ASN1_GENERALIZEDTIME* d) {
  if (d->type != V_ASN1_GENERALIZEDTIME) return 0;
  return asn1_time_to_tm(tm, d);
}

extern "C" ASN1_TIME* ASN1_TIME_adj(ASN1_TIME* s, time_t t, int offset_day, long offset_sec) {
  return time_adj(s, t, offset_day, offset_sec, -1, true);
}

extern "C" ASN1_TIME* ASN1_TIME_set(ASN1_TIME* s, time_t t) { return ASN1_TIME_adj(s, t, 0, 0); }

extern "C" ASN1_UTCTIME* ASN1_UTCTIME_adj(ASN1_UTCTIME* s, time_t t, int offset_day,
                                          long offset_sec) {
  return time_adj(s, t, offset_day, offset_sec, V_ASN1_UTCTIME, false);
}

extern "C" ASN1_UTCTIME* ASN1_UTCTIME_set(ASN1_UTCTIME* s, time_t t) {
  return ASN1_UTCTIME_adj(s, t, 0, 0);
}

extern "C" ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_adj(ASN1_GENERALIZEDTIME* s, time_t t,
                                                          int offset_day, long offset_sec) {
  return time_adj(s, t, offset_day, offset_sec, V_ASN1_GENERALIZEDTIME, false);
}

extern "C" ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_set(ASN1_GENERALIZEDTIME* s, time_t t) {
  return ASN1_GENERALIZEDTIME_adj(s, t, 0, 0);
}

extern "C" int ASN1_UTCTIME_check(const ASN1_UTCTIME* d) { return asn1_utctime_to_tm(nullptr, d); }

extern "C" int ASN1_GENERALIZEDTIME_check(const ASN1_GENERALIZEDTIME* d) {
  return asn1_generalizedtime_to_tm(nullptr, d);
}

extern "C" int ASN1_TIME_check(const ASN1_TIME* t) {
  if (t->type == V_ASN1_GENERALIZEDTIME) return ASN1_GENERALIZEDTIME_check(t);
  if (t->type == V_ASN1_UTCTIME) return ASN1_UTCTIME_check(t);
  return 0;
}

extern "C" int ASN1_UTCTIME_set_string(ASN1_UTCTIME* s, const char* str) {
  return string_set(s, str, V_ASN1_UTCTIME);
}

extern "C" int ASN1_GENERALIZEDTIME_set_string(ASN1_GENERALIZEDTIME* s, const char* str) {
  return string_set(s, str, V_ASN1_GENERALIZEDTIME);
}

// UTCTime is tried first, so twelve digits and Z are read that way: 200101010000Z is 1 January
// 2020, 01:00, not midnight in 2001.
extern "C" int ASN1_TIME_set_string(ASN1_TIME* s, const char* str) {
  if (!ASN1_UTCTIME_set_string(s, str)) return ASN1_GENERALIZEDTIME_set_string(s, str);
  return 1;
}

// Accepts only the strict form, with seconds, Z and no fraction; a null s makes it a check.
extern "C" int ASN1_TIME_set_string_X509(ASN1_TIME* s, const char* str) {
  ASN1_TIME t{};
  t.length = static_cast<int>(std::strlen(str));
  t.data = reinterpret_cast<unsigned char*>(const_cast<char*>(str));
  t.flags = ASN1_STRING_FLAG_X509_TIME;
  t.type = V_ASN1_UTCTIME;
  struct tm tm;
  if (!asn1_time_to_tm(&tm, &t)) {
    t.type = V_ASN1_GENERALIZEDTIME;
    if (!asn1_time_to_tm(&tm, &t)) return 0;
  }
  if (s == nullptr) return 1;
  // RFC 5280 wants UTCTime for the years 1950 to 2049.
  if (t.type == V_ASN1_GENERALIZEDTIME && tm.tm_year >= 50 && tm.tm_year < 150) {
    // Skips the century digits of the borrowed text: 20240102030405Z becomes 240102030405Z.
    t.length -= 2;
    t.data += 2;
    t.type = V_ASN1_UTCTIME;
  }
  return ASN1_STRING_copy(s, &t);
}

extern "C" int ASN1_TIME_to_tm(const ASN1_TIME* s, struct tm* tm) {
  if (s == nullptr) {
    std::memset(tm, 0, sizeof(*tm));
    return now_tm(tm) ? 1 : 0;
  }
  return asn1_time_to_tm(tm, s);
}

extern "C" int ASN1_TIME_diff(int* pday, int* psec, const ASN1_TIME* from, const ASN1_TIME* to) {
  struct tm tm_from, tm_to;
  if (!parse_or_now(from, &tm_from) || !parse_or_now(to, &tm_to)) return 0;
  return TOLVANE_gmtime_diff(pday, psec, &tm_from, &tm_to);
}

// Returns 1 when a is later than b, -1 when earlier, 0 when equal and -2 on failure.
extern "C" int ASN1_TIME_compare(const ASN1_TIME* a, const ASN1_TIME* b) {
  int day, sec;
  // b goes in as the start, so a positive difference means that a is later.
  if (!ASN1_TIME_diff(&day, &sec, b, a)) return -2;
  if (day > 0 || sec > 0) return 1;
  if (day < 0 || sec < 0) return -1;
  return 0;
}

extern "C" int ASN1_TIME_cmp_time_t(const ASN1_TIME* s, time_t t) {
  ASN1_TIME* ttm = ASN1_TIME_set(nullptr, t);
  if (ttm == nullptr) return -2;
  int ret = ASN1_TIME_compare(s, ttm);
  ASN1_STRING_free(ttm);
  return ret;
}

// Refuses null, which ASN1_TIME_cmp_time_t would take as now.
extern "C" int ASN1_UTCTIME_cmp_time_t(const ASN1_UTCTIME* s, time_t t) {
  if (s == nullptr || s->type != V_ASN1_UTCTIME) return -2;
  return ASN1_TIME_cmp_time_t(s, t);
}

extern "C" ASN1_GENERALIZEDTIME* ASN1_TIME_to_generalizedtime(const ASN1_TIME* t,
                                                              ASN1_GENERALIZEDTIME** out) {
  struct tm tm;
  if (!parse_or_now(t, &tm)) return nullptr;
  ASN1_GENERALIZEDTIME* target = out != nullptr ? *out : nullptr;
  ASN1_GENERALIZEDTIME* ret = asn1_time_from_tm(target, &tm, V_ASN1_GENERALIZEDTIME);
  if (out != nullptr && ret != nullptr) *out = ret;
  return ret;
}

// Rewrites s in UTC with seconds and Z, its type chosen by the year; for null it only tests that
// the clock can be read.
extern "C" int ASN1_TIME_normalize(ASN1_TIME* s) {
  struct tm tm;
  if (!parse_or_now(s, &tm)) return 0;
  if (s == nullptr) return 1;
  return asn1_time_from_tm(s, &tm, -1) != nullptr;
}

namespace {

constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

extern "C" int ASN1_TIME_print(BIO* bp, const ASN1_TIME* tm) {
  struct tm stm;
  // The parse makes tm_mon a valid index and guarantees a non-empty value for v[l - 1].
  if (!asn1_time_to_tm(&stm, tm)) {
    BIO_write(bp, "Bad time value", 14);
    return 0;
  }
  const char* v = reinterpret_cast<const char*>(tm->data);
  int l = tm->length;
  const char* zone = v[l - 1] == 'Z' ? " GMT" : "";
  if (tm->type == V_ASN1_GENERALIZEDTIME) {
    const char* f = nullptr;
    int f_len = 0;
    // Fractional seconds follow the point at position 14.
    if (l > 15 && v[14] == '.') {
      // f_len counts the point as well, and bounds the %.*s below: 20240102030405.25Z gives a time
      // of 03:04:05.25.
      f = v + 14;
      f_len = 1;
      while (14 + f_len < l && tolv_isdigit(f[f_len])) ++f_len;
    }
    return BIO_printf(bp, "%s %2d %02d:%02d:%02d%.*s %d%s", month_names[stm.tm_mon], stm.tm_mday,
                      stm.tm_hour, stm.tm_min, stm.tm_sec, f_len, f != nullptr ? f : "",
                      stm.tm_year + 1900, zone) > 0;
  }
  return BIO_printf(bp, "%s %2d %02d:%02d:%02d %d%s", month_names[stm.tm_mon], stm.tm_mday,
                    stm.tm_hour, stm.tm_min, stm.tm_sec, stm.tm_year + 1900, zone) > 0;
}

extern "C" int ASN1_UTCTIME_print(BIO* bp, const ASN1_UTCTIME* tm) {
  if (tm->type != V_ASN1_UTCTIME) return 0;
  return ASN1_TIME_print(bp, tm);
}

extern "C" int ASN1_GENERALIZEDTIME_print(BIO* bp, const ASN1_GENERALIZEDTIME* tm) {
  if (tm->type != V_ASN1_GENERALIZEDTIME) return 0;
  return ASN1_TIME_print(bp, tm);
}
