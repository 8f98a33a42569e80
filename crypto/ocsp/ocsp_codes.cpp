// The texts of the response status, certificate status and CRL reason codes.
#include <span>

#include "tolvane/ocsp.h"

namespace {

// Turns numeric OCSP codes into fixed texts for display. Each public function picks one of three
// tables, and text_of searches it row by row for an equal code. The texts are string literals, so
// callers must not free or change them.
struct code_text {
  long code;
  const char* text;
};

// Rows are found by code, not by position, because the status codes have a gap: 4 is not used by
// the protocol.
constexpr code_text response_status_texts[] = {
    {OCSP_RESPONSE_STATUS_SUCCESSFUL, "successful"},
    {OCSP_RESPONSE_STATUS_MALFORMEDREQUEST, "malformedrequest"},
    {OCSP_RESPONSE_STATUS_INTERNALERROR, "internalerror"},
    {OCSP_RESPONSE_STATUS_TRYLATER, "trylater"},
    {OCSP_RESPONSE_STATUS_SIGREQUIRED, "sigrequired"},
    {OCSP_RESPONSE_STATUS_UNAUTHORIZED, "unauthorized"},
};

constexpr code_text cert_status_texts[] = {
    {V_OCSP_CERTSTATUS_GOOD, "good"},
    {V_OCSP_CERTSTATUS_REVOKED, "revoked"},
    {V_OCSP_CERTSTATUS_UNKNOWN, "unknown"},
};

constexpr code_text crl_reason_texts[] = {
    {OCSP_REVOKED_STATUS_UNSPECIFIED, "unspecified"},
    {OCSP_REVOKED_STATUS_KEYCOMPROMISE, "keyCompromise"},
    {OCSP_REVOKED_STATUS_CACOMPROMISE, "cACompromise"},
    {OCSP_REVOKED_STATUS_AFFILIATIONCHANGED, "affiliationChanged"},
    {OCSP_REVOKED_STATUS_SUPERSEDED, "superseded"},
    {OCSP_REVOKED_STATUS_CESSATIONOFOPERATION, "cessationOfOperation"},
    {OCSP_REVOKED_STATUS_CERTIFICATEHOLD, "certificateHold"},
    {OCSP_REVOKED_STATUS_REMOVEFROMCRL, "removeFromCRL"},
};

// The codes are 32-bit values: a long beyond that range names no code.
const char* text_of(std::span<const code_text> table, long code) {
  // Where long has 64 bits, 4294967296 narrows to 0 and no longer equals the code, so it is not
  // taken for status 0.
  for (const code_text& row : table)
    if (static_cast<long>(static_cast<int>(code)) == code && row.code == code) return row.text;
  // An unlisted code still yields a printable string, not null.
  return "(UNKNOWN)";
}

}  // namespace

extern "C" const char* OCSP_response_status_str(long s) {
  return text_of(response_status_texts, s);
}
extern "C" const char* OCSP_cert_status_str(long s) { return text_of(cert_status_texts, s); }
extern "C" const char* OCSP_crl_reason_str(long s) { return text_of(crl_reason_texts, s); }
