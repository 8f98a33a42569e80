// The PKCS#7 and CMS signer set-up shared by key-encoding records whose
// signature algorithm is the key type with the signer's digest (DSA, EC):
// 1, or -1 when the signer info or its algorithms are missing.
#pragma once

#include "tolvane/evp.h"

int ameth_pkcs7_signer_setup(const EVP_PKEY* pkey, void* signer_info);
int ameth_cms_signer_setup(const EVP_PKEY* pkey, void* signer_info);
