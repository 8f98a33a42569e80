// The CRL and request records, shared by their files.
#pragma once

#include <atomic>

#include "tolvane/asn1t.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"


struct x509_revoked_st {
  ASN1_INTEGER serialNumber;
  ASN1_TIME* revocationDate;
  STACK_OF(X509_EXTENSION)* extensions;
  void* issuer;  // GENERAL_NAMES of the certificate issuer; owned by the CRL's issuers
  int reason;    // -1 when none
  int sequence;  // position after X509_CRL_sort
};

struct X509_crl_info_st {
  ASN1_INTEGER* version;
  X509_ALGOR sig_alg;
  X509_NAME* issuer;
  ASN1_TIME* lastUpdate;
  ASN1_TIME* nextUpdate;
  STACK_OF(X509_REVOKED)* revoked;
  STACK_OF(X509_EXTENSION)* extensions;
  ASN1_ENCODING enc;
};

struct x509_crl_method_st {
  int flags;
  int (*crl_init)(X509_CRL* crl);
  int (*crl_free)(X509_CRL* crl);
  int (*crl_lookup)(X509_CRL* crl, X509_REVOKED** ret, ASN1_INTEGER* ser, X509_NAME* issuer);
  int (*crl_verify)(X509_CRL* crl, EVP_PKEY* pk);
};

struct X509_crl_st {
  X509_CRL_INFO crl;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING signature;
  int references;
  int flags;
  void* akid;  // AUTHORITY_KEYID
  void* idp;   // ISSUING_DIST_POINT
  int idp_flags;
  int idp_reasons;
  ASN1_INTEGER* crl_number;
  ASN1_INTEGER* base_crl_number;
  TOLVANE_STACK* issuers;  // of GENERAL_NAMES, owned
  unsigned char sha1_hash[20];
  const X509_CRL_METHOD* meth;
  void* meth_data;
  CRYPTO_RWLOCK* lock;
  // The entries by serial number, made under lock at the first lookup and
  // published only once complete; `crl.revoked` keeps its order.
  std::atomic<STACK_OF(X509_REVOKED)*> by_serial;
};

struct X509_req_info_st {
  ASN1_ENCODING enc;
  ASN1_INTEGER* version;
  X509_NAME* subject;
  X509_PUBKEY* pubkey;
  STACK_OF(X509_ATTRIBUTE)* attributes;
};

struct X509_req_st {
  X509_REQ_INFO req_info;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING* signature;
  int references;
  CRYPTO_RWLOCK* lock;
};

// Drops the lookup order of the entries after they changed.
void x509_crl_forget_order(X509_CRL* crl);
// Frees what decoding cached.
void x509_crl_release_cache(X509_CRL* crl);
// Fills the cached values after decoding: 1, or 0 when decoding must fail.
int x509_crl_fill_cache(X509_CRL* crl);
