// What the certificate record uses of the extension cache and of the
// extension records only it fills, which are not part of the library yet:
// weak references that stay null until each lands. Until then no such
// cached value exists, so none is freed, and the cache readers see an
// empty cache.
#pragma once

#include "tolvane/asn1t.h"
#include "tolvane/x509.h"

#define QZ_X509_CACHE_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
const ASN1_ITEM* NAME_CONSTRAINTS_item(void) QZ_X509_CACHE_LATER;
const ASN1_ITEM* IPAddressFamily_item(void) QZ_X509_CACHE_LATER;
const ASN1_ITEM* ASIdentifiers_item(void) QZ_X509_CACHE_LATER;
void policy_cache_free(struct X509_POLICY_CACHE_st* cache) QZ_X509_CACHE_LATER;
// Fills the extension cache once; purpose -1 only computes it.
int X509_check_purpose(X509* x, int id, int ca) QZ_X509_CACHE_LATER;
}

#undef QZ_X509_CACHE_LATER
