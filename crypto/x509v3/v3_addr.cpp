// The method record of the IP address delegation extension.
#include "crypto/x509v3/v3_addr_local.h"
#include "crypto/x509v3/v3_methods.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

extern "C" const X509V3_EXT_METHOD v3_addr = {
    NID_sbgp_ipAddrBlock, 0,       IPAddrBlocks_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,              nullptr, v2i_IPAddrBlocks,  i2r_IPAddrBlocks, nullptr, nullptr,
};
