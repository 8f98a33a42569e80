// What the CRL and request code uses of the distribution point code and of
// verification, which are not linked yet: weak references that stay null
// until each family lands (callers test them).
#pragma once

#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

#define QZ_X509_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// Places a relative distribution point name under the issuer name.
int DIST_POINT_set_dpname(DIST_POINT_NAME* dpn, X509_NAME* iname) QZ_X509_LATER;

// The time arithmetic of verification.
ASN1_TIME* X509_gmtime_adj(ASN1_TIME* s, long adj) QZ_X509_LATER;
}

#undef QZ_X509_LATER
