// Whether a status is current: thisUpdate and nextUpdate against the clock,
// with an allowed skew and an optional maximum age.
#include <ctime>

#include "crypto/ocsp/ocsp_local.h"

namespace {

constexpr const char source_path[] = "crypto/ocsp/ocsp_validity";

void raise(int reason) { err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_CHECK_VALIDITY, reason, source_path); }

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
    time_t limit = now + nsec;
    if (X509_cmp_time(thisupd, &limit) > 0) {
      raise(OCSP_R_STATUS_NOT_YET_VALID);
      ret = 0;
    }
    if (maxsec >= 0) {
      limit = now - maxsec;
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
    time_t limit = now - nsec;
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
