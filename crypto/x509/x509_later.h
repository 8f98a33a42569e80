// What the X.509 code uses of the OCSP family's HTTP exchange, which is not
// linked yet: a weak reference that stays null until it lands (callers test
// it).
#pragma once

#include "tolvane/asn1.h"
#include "tolvane/x509.h"

#define QZ_X509_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// Drives the exchange once and decodes the response body with the item.
int OCSP_REQ_CTX_nbio_d2i(OCSP_REQ_CTX* rctx, ASN1_VALUE** pval, const ASN1_ITEM* it) QZ_X509_LATER;
}

#undef QZ_X509_LATER
