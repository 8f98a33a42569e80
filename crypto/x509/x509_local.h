// The X.509 records that applications see only through their operations.
#pragma once

#include "tolvane/buffer.h"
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

// One attribute-value pair of a name and the index of its RDN.
struct X509_name_entry_st {
  ASN1_OBJECT* object;
  ASN1_STRING* value;
  int set;  // equal for the entries of one multi-valued RDN
};

// A name: its entries RDN after RDN, with the DER and the canonical form
// kept until an entry changes.
struct X509_name_st {
  STACK_OF(X509_NAME_ENTRY)* entries;
  int modified;  // bytes and canon_enc are stale
  BUF_MEM* bytes;
  unsigned char* canon_enc;  // null for an empty name or not computed
  int canon_enclen;
};

// Rebuilds the canonical form: 1, or 0 on failure (no canonical form then).
int x509_name_canon(X509_NAME* a);

// An extension: its type, critical flag (-1 absent, 0xFF TRUE) and the DER
// of its value.
struct X509_extension_st {
  ASN1_OBJECT* object;
  ASN1_BOOLEAN critical;
  ASN1_OCTET_STRING value;
};

// Brings a name's DER and canonical form up to date: false when either
// cannot be built.
bool x509_name_refresh(X509_NAME* a);
