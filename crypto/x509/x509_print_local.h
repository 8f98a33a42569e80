// What the certificate and request dumps share: where names go and the
// version and public key sections.
#pragma once

#include "tolvane/bio.h"
#include "tolvane/x509.h"

// The character after "Issuer:" or "Subject:" and the indent of the name:
// one field a line starts on a new line, the compatible style wraps at 16.
struct x509_name_layout {
  char sep;
  int indent;
};

inline x509_name_layout x509_name_layout_of(unsigned long nmflags) {
  if ((nmflags & XN_FLAG_SEP_MASK) == XN_FLAG_SEP_MULTILINE) return {'\n', 12};
  return {' ', nmflags == XN_FLAG_COMPAT ? 16 : 0};
}

// "Version: n (0x...)" for the versions 1 to 3, else "Unknown": false when
// the write fails.
bool x509_print_version(BIO* bp, long version);

// "Subject Public Key Info:" with the algorithm and the key at indent 16,
// or the errors that kept the key from decoding. A key printer's failure
// counts only where key_result says so. False when a write fails.
bool x509_print_pubkey(BIO* bp, X509_PUBKEY* key, EVP_PKEY* pkey, bool key_result);

// The trust settings that may follow a certificate, at indent: 1.
int X509_aux_print(BIO* out, X509* x, int indent);
