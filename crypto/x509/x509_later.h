// What the CRL and request code uses of the certificate record, general
// names and the extension methods, which are not linked yet: weak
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

// Typed extension values through the extension methods.
void* X509V3_get_d2i(const STACK_OF(X509_EXTENSION)* x, int nid, int* crit, int* idx) QZ_X509_LATER;
int X509V3_add1_i2d(STACK_OF(X509_EXTENSION)** x, int nid, void* value, int crit,
                    unsigned long flags) QZ_X509_LATER;

// The certificate record.
X509* X509_new(void) QZ_X509_LATER;
void X509_free(X509* a) QZ_X509_LATER;
ASN1_INTEGER* X509_get_serialNumber(X509* x) QZ_X509_LATER;
X509_NAME* X509_get_issuer_name(const X509* a) QZ_X509_LATER;
X509_NAME* X509_get_subject_name(const X509* a) QZ_X509_LATER;
EVP_PKEY* X509_get0_pubkey(const X509* x) QZ_X509_LATER;
int X509_set_version(X509* x, long version) QZ_X509_LATER;
int X509_set_subject_name(X509* x, X509_NAME* name) QZ_X509_LATER;
int X509_set_issuer_name(X509* x, X509_NAME* name) QZ_X509_LATER;
ASN1_TIME* X509_getm_notBefore(const X509* x) QZ_X509_LATER;
ASN1_TIME* X509_getm_notAfter(const X509* x) QZ_X509_LATER;
ASN1_TIME* X509_gmtime_adj(ASN1_TIME* s, long adj) QZ_X509_LATER;
int X509_set_pubkey(X509* x, EVP_PKEY* pkey) QZ_X509_LATER;
int X509_sign(X509* x, EVP_PKEY* pkey, const EVP_MD* md) QZ_X509_LATER;
}
