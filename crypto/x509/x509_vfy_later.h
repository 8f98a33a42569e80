// What verification uses of the purpose table and of the chain checks,
// which are not part of the library yet: weak references that stay null
// until each lands (callers test them).
#pragma once

#include "tolvane/x509_vfy.h"

struct x509_purpose_st;

#define QZ_X509_VFY_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The purpose table.
int X509_PURPOSE_set(int* p, int purpose) QZ_X509_VFY_LATER;
int X509_PURPOSE_get_by_id(int id) QZ_X509_VFY_LATER;
struct x509_purpose_st* X509_PURPOSE_get0(int idx) QZ_X509_VFY_LATER;
int X509_PURPOSE_get_trust(const struct x509_purpose_st* xp) QZ_X509_VFY_LATER;
}

#undef QZ_X509_VFY_LATER
