// The PKCS#12 records as the item engine fills them, and what the family's
// files share.
#pragma once

#include "crypto/err/err_raise.h"
#include "tolvane/pkcs12.h"

struct PKCS12_MAC_DATA_st {
  X509_SIG* dinfo;
  ASN1_OCTET_STRING* salt;
  ASN1_INTEGER* iter;  // absent means 1
};

struct PKCS12_st {
  ASN1_INTEGER* version;
  PKCS12_MAC_DATA* mac;
  PKCS7* authsafes;
};

struct PKCS12_SAFEBAG_st {
  ASN1_OBJECT* type;
  union {
    PKCS12_BAGS* bag;  // certificate, CRL and secret bags
    PKCS8_PRIV_KEY_INFO* keybag;
    X509_SIG* shkeybag;
    STACK_OF(PKCS12_SAFEBAG)* safes;
    ASN1_TYPE* other;
  } value;
  STACK_OF(X509_ATTRIBUTE)* attrib;
};

struct pkcs12_bag_st {
  ASN1_OBJECT* type;
  union {
    ASN1_OCTET_STRING* x509cert;
    ASN1_OCTET_STRING* x509crl;
    ASN1_OCTET_STRING* octet;
    ASN1_IA5STRING* sdsicert;
    ASN1_TYPE* other;
  } value;
};

// The MAC with a chosen key derivation (NULL: PKCS12_key_gen_utf8).
using pkcs12_key_gen_fn = int (*)(const char* pass, int passlen, unsigned char* salt, int saltlen, int id,
                                  int iter, int n, unsigned char* out, const EVP_MD* md_type);
int pkcs12_gen_mac(PKCS12* p12, const char* pass, int passlen, unsigned char* mac, unsigned int* maclen,
                   pkcs12_key_gen_fn pkcs12_key_gen);

// Each file's raise passes the line of its call site (only the line: a
// whole source location would put the build tree's path into the library).
inline void pkcs12_raise(int func, int reason, const char* path, int line) {
  err_raise_at(ERR_LIB_PKCS12, func, reason, path, line);
}
