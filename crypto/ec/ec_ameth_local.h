// What the parts of the EC key-encoding record share.
#pragma once

#include "crypto/ec/ec_local.h"

// The signer set-up of the PKCS#7 and CMS layers: the signature algorithm
// becomes the ECDSA identifier of the signer's digest. 1, or -1 when the
// pair has no identifier (or the message layer is not linked).
int eckey_pkcs7_signer_setup(const EVP_PKEY* pkey, void* signer_info);
int eckey_cms_signer_setup(const EVP_PKEY* pkey, void* signer_info);
