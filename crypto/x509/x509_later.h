// What the CRL and request code uses of general names, the extension
// methods and verification, which are not linked yet: weak
// references that stay null until each family lands (callers test them).
#pragma once

#include "tolvane/x509.h"

typedef struct GENERAL_NAME_st GENERAL_NAME;

#define QZ_X509_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// General names and the CRL extension records.
void* GENERAL_NAME_get0_value(const GENERAL_NAME* a, int* ptype) QZ_X509_LATER;
const ASN1_ITEM* GENERAL_NAMES_item(void) QZ_X509_LATER;
const ASN1_ITEM* AUTHORITY_KEYID_item(void) QZ_X509_LATER;
const ASN1_ITEM* ISSUING_DIST_POINT_item(void) QZ_X509_LATER;

// Typed extension values through the extension methods, and the time
// arithmetic of verification.
void* X509V3_get_d2i(const STACK_OF(X509_EXTENSION)* x, int nid, int* crit, int* idx) QZ_X509_LATER;
int X509V3_add1_i2d(STACK_OF(X509_EXTENSION)** x, int nid, void* value, int crit,
                    unsigned long flags) QZ_X509_LATER;

ASN1_TIME* X509_gmtime_adj(ASN1_TIME* s, long adj) QZ_X509_LATER;
}
