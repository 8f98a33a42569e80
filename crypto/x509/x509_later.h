// What the request code uses of verification, which is not linked yet: a
// weak reference that stays null until it lands (callers test it).
#pragma once

#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

#define QZ_X509_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The time arithmetic of verification.
ASN1_TIME* X509_gmtime_adj(ASN1_TIME* s, long adj) QZ_X509_LATER;
}

#undef QZ_X509_LATER
