// What the PEM readers and writers use of the PKCS#7 and PKCS#12 families,
// which are not linked yet: weak references that stay null until each
// family lands. Until then a PKCS#7 block does not decode or encode, and
// encrypted PKCS#8 keys are neither read nor written (callers test them).
#pragma once

#include "tolvane/asn1.h"
#include "tolvane/x509.h"

#define QZ_PEM_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
const ASN1_ITEM* PKCS7_item(void) QZ_PEM_LATER;

X509_SIG* PKCS8_encrypt(int pbe_nid, const EVP_CIPHER* cipher, const char* pass, int passlen, unsigned char* salt,
                        int saltlen, int iter, PKCS8_PRIV_KEY_INFO* p8inf) QZ_PEM_LATER;
PKCS8_PRIV_KEY_INFO* PKCS8_decrypt(const X509_SIG* p8, const char* pass, int passlen) QZ_PEM_LATER;
}

#undef QZ_PEM_LATER
