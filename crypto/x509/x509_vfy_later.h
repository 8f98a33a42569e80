// What verification uses of the revocation, policy, DANE, name-constraint
// and RFC 3779 checks, which are not part of the library yet: weak
// references that stay null until each lands (callers test them).
#pragma once

#include "tolvane/x509_vfy.h"

#define QZ_X509_VFY_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The revocation checks a context uses unless its store names others.
int check_revocation(X509_STORE_CTX* ctx) QZ_X509_VFY_LATER;
int check_crl(X509_STORE_CTX* ctx, X509_CRL* crl) QZ_X509_VFY_LATER;
int cert_crl(X509_STORE_CTX* ctx, X509_CRL* crl, X509* x) QZ_X509_VFY_LATER;
}

#undef QZ_X509_VFY_LATER
