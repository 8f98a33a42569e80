// Error texts of the OCSP library (39).
#include "crypto/err/err_local.h"
#include "tolvane/ocsp.h"

namespace {

// Supplies the error texts of the OCSP code as two constant tables that are registered together by
// one loader call. Function rows carry a code with reason 0 and reason rows a code with function
// 0, so the two halves of a raised error are described separately. The keys are packed at compile
// time from the same constants that name the codes in the OCSP header, so renumbering a constant
// there moves its key along with it.
constexpr unsigned long ocsp_function(int func) { return ERR_PACK(ERR_LIB_OCSP, func, 0); }
// Leaving the function out lets a reason such as unknown nid be listed once, however many
// functions raise it.
constexpr unsigned long ocsp_reason(int reason) { return ERR_PACK(ERR_LIB_OCSP, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {ocsp_function(OCSP_F_OCSP_CERT_ID_NEW), "OCSP_cert_id_new"},
    {ocsp_function(OCSP_F_D2I_OCSP_NONCE), "d2i_ocsp_nonce"},
    {ocsp_function(OCSP_F_OCSP_BASIC_ADD1_STATUS), "OCSP_basic_add1_status"},
    {ocsp_function(OCSP_F_OCSP_BASIC_SIGN), "OCSP_basic_sign"},
    {ocsp_function(OCSP_F_OCSP_BASIC_VERIFY), "OCSP_basic_verify"},
    {ocsp_function(OCSP_F_OCSP_CHECK_DELEGATED), "ocsp_check_delegated"},
    {ocsp_function(OCSP_F_OCSP_CHECK_IDS), "ocsp_check_ids"},
    {ocsp_function(OCSP_F_OCSP_CHECK_ISSUER), "ocsp_check_issuer"},
    {ocsp_function(OCSP_F_OCSP_MATCH_ISSUERID), "ocsp_match_issuerid"},
    {ocsp_function(OCSP_F_OCSP_REQUEST_SIGN), "OCSP_request_sign"},
    {ocsp_function(OCSP_F_OCSP_RESPONSE_GET1_BASIC), "OCSP_response_get1_basic"},
    {ocsp_function(OCSP_F_OCSP_PARSE_URL), "OCSP_parse_url"},
    {ocsp_function(OCSP_F_OCSP_CHECK_VALIDITY), "OCSP_check_validity"},
    {ocsp_function(OCSP_F_OCSP_REQUEST_VERIFY), "OCSP_request_verify"},
    {ocsp_function(OCSP_F_PARSE_HTTP_LINE1), "parse_http_line1"},
    {ocsp_function(OCSP_F_OCSP_BASIC_SIGN_CTX), "OCSP_basic_sign_ctx"},
    {0, nullptr},
};

// The row with code 0 and a null text closes the table, so new reasons go above it. A reason
// constant without a row here gets no text from this table. The texts describe the failure alone;
// the name of the function comes from the other table.
constexpr ERR_STRING_DATA reason_texts[] = {
    {ocsp_reason(OCSP_R_CERTIFICATE_VERIFY_ERROR), "certificate verify error"},
    {ocsp_reason(OCSP_R_DIGEST_ERR), "digest err"},
    {ocsp_reason(OCSP_R_MISSING_OCSPSIGNING_USAGE), "missing ocspsigning usage"},
    {ocsp_reason(OCSP_R_NOT_BASIC_RESPONSE), "not basic response"},
    {ocsp_reason(OCSP_R_NO_CERTIFICATES_IN_CHAIN), "no certificates in chain"},
    {ocsp_reason(OCSP_R_NO_RESPONSE_DATA), "no response data"},
    {ocsp_reason(OCSP_R_NO_REVOKED_TIME), "no revoked time"},
    {ocsp_reason(OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE),
     "private key does not match certificate"},
    {ocsp_reason(OCSP_R_RESPONSE_CONTAINS_NO_REVOCATION_DATA),
     "response contains no revocation data"},
    {ocsp_reason(OCSP_R_ROOT_CA_NOT_TRUSTED), "root ca not trusted"},
    {ocsp_reason(OCSP_R_SERVER_RESPONSE_ERROR), "server response error"},
    {ocsp_reason(OCSP_R_SERVER_RESPONSE_PARSE_ERROR), "server response parse error"},
    {ocsp_reason(OCSP_R_SIGNATURE_FAILURE), "signature failure"},
    {ocsp_reason(OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND), "signer certificate not found"},
    {ocsp_reason(OCSP_R_UNKNOWN_MESSAGE_DIGEST), "unknown message digest"},
    {ocsp_reason(OCSP_R_UNKNOWN_NID), "unknown nid"},
    {ocsp_reason(OCSP_R_ERROR_PARSING_URL), "error parsing url"},
    {ocsp_reason(OCSP_R_ERROR_IN_NEXTUPDATE_FIELD), "error in nextupdate field"},
    {ocsp_reason(OCSP_R_ERROR_IN_THISUPDATE_FIELD), "error in thisupdate field"},
    {ocsp_reason(OCSP_R_NEXTUPDATE_BEFORE_THISUPDATE), "nextupdate before thisupdate"},
    {ocsp_reason(OCSP_R_STATUS_EXPIRED), "status expired"},
    {ocsp_reason(OCSP_R_STATUS_NOT_YET_VALID), "status not yet valid"},
    {ocsp_reason(OCSP_R_STATUS_TOO_OLD), "status too old"},
    {ocsp_reason(OCSP_R_REQUEST_NOT_SIGNED), "request not signed"},
    {ocsp_reason(OCSP_R_UNSUPPORTED_REQUESTORNAME_TYPE), "unsupported requestorname type"},
    {ocsp_reason(OCSP_R_NO_SIGNER_KEY), "no signer key"},
    {0, nullptr},
};

}  // namespace

// It has C linkage so that C callers can reach it, while the tables and helpers stay private to
// the unnamed namespace.
extern "C" int ERR_load_OCSP_strings(void) {
  // The function table has to come first, since its first row is the one that serves as the mark
  // of an earlier load. The loader's result goes back to the caller unchanged.
  return err_load_library_strings(function_texts, reason_texts);
}
