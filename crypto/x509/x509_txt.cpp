// The texts of the verification codes.
#include <array>

#include "tolvane/x509_vfy.h"

namespace {

// Indexed by code; the gaps (76 to 78) have no text of their own.
constexpr std::array<const char*, 80> code_texts = {
    "ok",
    "unspecified certificate verification error",
    "unable to get issuer certificate",
    "unable to get certificate CRL",
    "unable to decrypt certificate's signature",
    "unable to decrypt CRL's signature",
    "unable to decode issuer public key",
    "certificate signature failure",
    "CRL signature failure",
    "certificate is not yet valid",
    "certificate has expired",
    "CRL is not yet valid",
    "CRL has expired",
    "format error in certificate's notBefore field",
    "format error in certificate's notAfter field",
    "format error in CRL's lastUpdate field",
    "format error in CRL's nextUpdate field",
    "out of memory",
    "self signed certificate",
    "self signed certificate in certificate chain",
    "unable to get local issuer certificate",
    "unable to verify the first certificate",
    "certificate chain too long",
    "certificate revoked",
    "invalid CA certificate",
    "path length constraint exceeded",
    "unsupported certificate purpose",
    "certificate not trusted",
    "certificate rejected",
    "subject issuer mismatch",
    "authority and subject key identifier mismatch",
    "authority and issuer serial number mismatch",
    "key usage does not include certificate signing",
    "unable to get CRL issuer certificate",
    "unhandled critical extension",
    "key usage does not include CRL signing",
    "unhandled critical CRL extension",
    "invalid non-CA certificate (has CA markings)",
    "proxy path length constraint exceeded",
    "key usage does not include digital signature",
    "proxy certificates not allowed, please set the appropriate flag",
    "invalid or inconsistent certificate extension",
    "invalid or inconsistent certificate policy extension",
    "no explicit policy",
    "Different CRL scope",
    "Unsupported extension feature",
    "RFC 3779 resource not subset of parent's resources",
    "permitted subtree violation",
    "excluded subtree violation",
    "name constraints minimum and maximum not supported",
    "application verification failure",
    "unsupported name constraint type",
    "unsupported or invalid name constraint syntax",
    "unsupported or invalid name syntax",
    "CRL path validation error",
    "Path Loop",
    "Suite B: certificate version invalid",
    "Suite B: invalid public key algorithm",
    "Suite B: invalid ECC curve",
    "Suite B: invalid signature algorithm",
    "Suite B: curve not allowed for this LOS",
    "Suite B: cannot sign P-384 with P-256",
    "Hostname mismatch",
    "Email address mismatch",
    "IP address mismatch",
    "No matching DANE TLSA records",
    "EE certificate key too weak",
    "CA certificate key too weak",
    "CA signature digest algorithm too weak",
    "Invalid certificate verification context",
    "Issuer certificate lookup error",
    "Certificate Transparency required, but no valid SCTs found",
    "proxy subject name violation",
    "OCSP verification needed",
    "OCSP verification failed",
    "OCSP unknown cert",
    nullptr,
    nullptr,
    nullptr,
    "Certificate public key has explicit ECC parameters",
};

// Shared answer for codes outside the table and for the gaps within it. It differs from the text
// of code 1, which is a real code for an unspecified error, so the two cases can be told apart in
// a message.
constexpr const char unknown_code[] = "unknown certificate verification error";

}  // namespace

// Turns a verification code into its text and never returns null, so the result can be printed
// without a check. The texts have static storage: the caller must not free or change them, and
// they stay good for the life of the program. Code 10, for instance, gives "certificate has
// expired", and code 0 gives "ok".
extern "C" const char* X509_verify_cert_error_string(long n) {
  // The range tests must come first, since the subscript isn't checked. The size is cast to long
  // to keep the comparison signed. Codes -1 and 80 fail on range, and 77 is in range but has a
  // null entry; all three get the common text, while 79 is the last code with its own. A new code
  // needs a larger array, and any entry left unfilled is null and ends here too.
  if (n < 0 || n >= static_cast<long>(code_texts.size()) || code_texts[n] == nullptr) return unknown_code;
  return code_texts[n];
}
