// Time comparisons and time values offset from a base time.
#include <ctime>

#include "crypto/ctype.h"
#include "tolvane/asn1.h"
#include "tolvane/x509.h"

namespace {

// Only "YYMMDDHHMMSSZ" and "YYYYMMDDHHMMSSZ": no fractions, no offsets.
bool plain_time_format(const ASN1_TIME* ctm) {
  std::size_t digits = 0;
  // The lengths are the 12 or 14 digits plus the closing Z.
  if (ctm->type == V_ASN1_UTCTIME && ctm->length == 13)
    digits = 12;
  else if (ctm->type == V_ASN1_GENERALIZEDTIME && ctm->length == 15)
    digits = 14;
  else
    return false;
  for (std::size_t i = 0; i < digits; ++i) {
    if (!tolv_isdigit(ctm->data[i])) return false;
  }
  return ctm->data[digits] == 'Z';
}

}  // namespace

// Returns -1 if ctm is at or before the compared time, 1 if it is later, and 0 on a bad format or
// a failure, so 0 never means equal.
extern "C" int X509_cmp_time(const ASN1_TIME* ctm, time_t* cmp_time) {
  if (!plain_time_format(ctm)) return 0;
  ASN1_TIME* asn1_cmp_time = X509_time_adj(nullptr, 0, cmp_time);
  if (asn1_cmp_time == nullptr) return 0;
  int day = 0;
  int sec = 0;
  int ret = 0;
  // The difference runs from ctm to the compared time. An hour ahead gives day 0 and sec 3600,
  // hence -1; equal times give 0 and 0, also -1; an hour behind gives sec -3600, hence 1.
  if (ASN1_TIME_diff(&day, &sec, ctm, asn1_cmp_time)) ret = day >= 0 && sec >= 0 ? -1 : 1;
  ASN1_TIME_free(asn1_cmp_time);
  return ret;
}

extern "C" int X509_cmp_current_time(const ASN1_TIME* ctm) { return X509_cmp_time(ctm, nullptr); }

// A given time keeps its form unless it may take either.
extern "C" ASN1_TIME* X509_time_adj_ex(ASN1_TIME* s, int offset_day, long offset_sec, time_t* in_tm) {
  time_t t = 0;
  if (in_tm != nullptr)
    t = *in_tm;
  else
    std::time(&t);
  // Without the flag the string is bound to its type, so the matching function must write it.
  if (s != nullptr && (s->flags & ASN1_STRING_FLAG_MSTRING) == 0) {
    if (s->type == V_ASN1_UTCTIME) return ASN1_UTCTIME_adj(s, t, offset_day, offset_sec);
    if (s->type == V_ASN1_GENERALIZEDTIME) return ASN1_GENERALIZEDTIME_adj(s, t, offset_day, offset_sec);
  }
  return ASN1_TIME_adj(s, t, offset_day, offset_sec);
}

extern "C" ASN1_TIME* X509_time_adj(ASN1_TIME* s, long offset_sec, time_t* in_tm) {
  return X509_time_adj_ex(s, 0, offset_sec, in_tm);
}

extern "C" ASN1_TIME* X509_gmtime_adj(ASN1_TIME* s, long adj) { return X509_time_adj(s, adj, nullptr); }
