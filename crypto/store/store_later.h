// What the store uses of the PKCS#12 family, which is not part of the
// library yet: weak references that stay null until the family is linked,
// so PKCS#12 files and encrypted PKCS#8 keys are passed over until then and
// work with no change here after.
#pragma once

#include "tolvane/evp.h"
#include "tolvane/x509.h"

struct x509_st;
struct X509_name_st;
struct PKCS12_st;

#define QZ_STORE_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// PKCS#12.
struct PKCS12_st* d2i_PKCS12(struct PKCS12_st** a, const unsigned char** in, long len) QZ_STORE_LATER;
void PKCS12_free(struct PKCS12_st* p12) QZ_STORE_LATER;
int PKCS12_verify_mac(struct PKCS12_st* p12, const char* pass, int passlen) QZ_STORE_LATER;
int PKCS12_parse(struct PKCS12_st* p12, const char* pass, EVP_PKEY** pkey, struct x509_st** cert,
                 TOLVANE_STACK** ca) QZ_STORE_LATER;
unsigned char* PKCS12_pbe_crypt(const X509_ALGOR* algor, const char* pass, int passlen, const unsigned char* in,
                                int inlen, unsigned char** data, int* datalen, int en_de) QZ_STORE_LATER;
}

#undef QZ_STORE_LATER
