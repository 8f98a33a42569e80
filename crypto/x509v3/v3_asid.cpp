// The method record of the AS identifier delegation extension.
#include "crypto/x509v3/v3_asid_local.h"
#include "crypto/x509v3/v3_methods.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

extern "C" const X509V3_EXT_METHOD v3_asid = {
    NID_sbgp_autonomousSysNum, 0,       ASIdentifiers_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,                   nullptr, v2i_ASIdentifiers,  i2r_ASIdentifiers, nullptr, nullptr,
};
