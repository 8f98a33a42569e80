// What the store uses of the PEM family, which is not part of the library
// yet: weak references that stay null until the family is linked, so the
// PEM paths report their objects as unsupported until then and work with
// no change here after.
#pragma once

#include "tolvane/evp.h"
#include "tolvane/x509.h"

struct x509_st;
struct X509_name_st;

#define QZ_STORE_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// PEM armour.
int PEM_read_bio(BIO* bp, char** name, char** header, unsigned char** data, long* len) QZ_STORE_LATER;
int PEM_read_bio_ex(BIO* bp, char** name, char** header, unsigned char** data, long* len,
                    unsigned int flags) QZ_STORE_LATER;
int PEM_get_EVP_CIPHER_INFO(char* header, EVP_CIPHER_INFO* cipher) QZ_STORE_LATER;
int PEM_do_header(EVP_CIPHER_INFO* cipher, unsigned char* data, long* len,
                  int (*callback)(char* buf, int size, int rwflag, void* u), void* u) QZ_STORE_LATER;
}

#undef QZ_STORE_LATER
