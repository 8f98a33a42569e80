// The printed form of certificate policies, used by their method record.
#pragma once

#include "tolvane/x509v3.h"

// Each policy at indent, its qualifiers two deeper; 1.
int i2r_certpol(const X509V3_EXT_METHOD* method, void* pols, BIO* out, int indent);
