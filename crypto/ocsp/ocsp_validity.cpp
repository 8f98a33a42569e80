// Whether a status is current: thisUpdate and nextUpdate against the clock,
// with an allowed skew and an optional maximum age.
#include <algorithm>
#include <ctime>
#include <limits>

#include "crypto/ocsp/ocsp_local.h"

namespace {

constexpr const char source_path[] = "crypto/ocsp/ocsp_validity";

void raise(int reason) { err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_CHECK_VALIDITY, reason, source_path); }

// now + delta, held within the years a GeneralizedTime can hold (0001 to
// 9999) and the range of time_t: a skew or an age of many years stays a
// limit in the far past or future, and the time builder can always write it.
time_t offset_time(time_t now, long long delta) {
  constexpr long long first = -62135596800LL;  // 0001-01-01 00:00:00
  constexpr long long last = 253402300799LL;   // 9999-12-31 23:59:59
  constexpr long long low = std::max<long long>(first, std::numeric_limits<time_t>::min());
  constexpr long long high = std::min<long long>(last, std::numeric_limits<time_t>::max());
  long long t = 0;
  if (__builtin_add_overflow(static_cast<long long>(now), delta, &t)) t = delta < 0 ? low : high;
  return static_cast<time_t>(std::clamp(t, low, high));
}

}  // namespace

// Every check runs, so one call may queue several errors.
extern "C" int OCSP_check_validity(ASN1_GENERALIZEDTIME* thisupd, ASN1_GENERALIZEDTIME* nextupd,
                                   long nsec, long maxsec) {
  int ret = 1;
  const time_t now = std::time(nullptr);
  if (!ASN1_GENERALIZEDTIME_check(thisupd)) {
    raise(OCSP_R_ERROR_IN_THISUPDATE_FIELD);
    ret = 0;
  } else {
    time_t limit = offset_time(now, nsec);
    if (X509_cmp_time(thisupd, &limit) > 0) {
      raise(OCSP_R_STATUS_NOT_YET_VALID);
      ret = 0;
    }
    if (maxsec >= 0) {
      limit = offset_time(now, -static_cast<long long>(maxsec));
      if (X509_cmp_time(thisupd, &limit) < 0) {
        raise(OCSP_R_STATUS_TOO_OLD);
        ret = 0;
      }
    }
  }
  if (nextupd == nullptr) return ret;
  if (!ASN1_GENERALIZEDTIME_check(nextupd)) {
    raise(OCSP_R_ERROR_IN_NEXTUPDATE_FIELD);
    ret = 0;
  } else {
    time_t limit = offset_time(now, -static_cast<long long>(nsec));
    if (X509_cmp_time(nextupd, &limit) < 0) {
      raise(OCSP_R_STATUS_EXPIRED);
      ret = 0;
    }
  }
  // As times, so that fractions of seconds and offsets order correctly; a
  // time that cannot be read was reported above.
  if (ASN1_TIME_compare(nextupd, thisupd) == -1) {
    raise(OCSP_R_NEXTUPDATE_BEFORE_THISUPDATE);
    return 0;
  }
  return ret;
}
