// What the store uses of the PEM and PKCS#12 families, which are not part
// of the library yet: weak references that stay null until each family is
// linked, so the PEM and PKCS#12 paths report their objects as unsupported
// until then and work with no change here after.
#pragma once

#include "tolvane/evp.h"
#include "tolvane/x509.h"

struct x509_st;
struct X509_name_st;
struct PKCS12_st;

#define QZ_STORE_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// PEM armour.
int PEM_read_bio(BIO* bp, char** name, char** header, unsigned char** data, long* len) QZ_STORE_LATER;
int PEM_read_bio_ex(BIO* bp, char** name, char** header, unsigned char** data, long* len,
                    unsigned int flags) QZ_STORE_LATER;
int PEM_get_EVP_CIPHER_INFO(char* header, EVP_CIPHER_INFO* cipher) QZ_STORE_LATER;
int PEM_do_header(EVP_CIPHER_INFO* cipher, unsigned char* data, long* len,
                  int (*callback)(char* buf, int size, int rwflag, void* u), void* u) QZ_STORE_LATER;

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
