// The ordering of store objects and the counting search over it.
#pragma once

#include "crypto/x509/x509_vfy_local.h"

// By type, then by the certificate's subject or the CRL's issuer.
int x509_object_cmp(const X509_OBJECT* const* pa, const X509_OBJECT* const* pb);

// The first object of that type and name in the stack (sorted by the
// search), -1 when none; with pnmatch, the length of the run of equal ones.
int x509_object_idx_cnt(STACK_OF(X509_OBJECT)* h, X509_LOOKUP_TYPE type, X509_NAME* name, int* pnmatch);
