// The X.509 records that applications see only through their operations.
#pragma once

#include "tolvane/x509.h"

// SubjectPublicKeyInfo, with the key decoded from it when its type is known.
struct X509_pubkey_st {
  X509_ALGOR* algor;
  ASN1_BIT_STRING* public_key;
  EVP_PKEY* pkey;  // one reference, owned; null when not decodable
};

// What a certificate's signature algorithm says about its strength.
struct x509_sig_info_st {
  int mdnid;
  int pknid;
  int secbits;  // -1 when not determined
  uint32_t flags;
};

// Decodes the key of a record into *ppkey: 1, 0 when the key cannot be
// decoded (error raised), -1 when memory runs out.
int x509_pubkey_decode(EVP_PKEY** ppkey, X509_PUBKEY* key);

// An attribute: its type and a set of values of any type.
struct x509_attributes_st {
  ASN1_OBJECT* object;
  TOLVANE_STACK* set;  // of ASN1_TYPE, owned
};
