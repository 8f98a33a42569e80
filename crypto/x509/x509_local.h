// The X.509 records that applications see only through their operations.
#pragma once

#include <atomic>

#include "tolvane/asn1t.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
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

// One relative distinguished name: a SET OF entries (the canonical
// encoding encodes each on its own).
extern "C" const ASN1_ITEM* X509_NAME_ENTRIES_item(void);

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

// The to-be-signed part of a certificate, with the DER it was read from.
struct x509_cinf_st {
  ASN1_INTEGER* version;  // absent: version 1
  ASN1_INTEGER serialNumber;
  X509_ALGOR signature;
  X509_NAME* issuer;
  X509_VAL validity;
  X509_NAME* subject;
  X509_PUBKEY* key;
  ASN1_BIT_STRING* issuerUID;
  ASN1_BIT_STRING* subjectUID;
  STACK_OF(X509_EXTENSION)* extensions;
  ASN1_ENCODING enc;
};

// The trust settings that may follow a certificate.
struct x509_cert_aux_st {
  STACK_OF(ASN1_OBJECT)* trust;
  STACK_OF(ASN1_OBJECT)* reject;
  ASN1_UTF8STRING* alias;
  ASN1_OCTET_STRING* keyid;
  STACK_OF(X509_ALGOR)* other;
};

// A certificate. The fields after the signature facts are the extension
// cache's, computed once under the lock.
struct x509_st {
  X509_CINF cert_info;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING signature;
  X509_SIG_INFO siginf;
  int references;
  CRYPTO_EX_DATA ex_data;
  long ex_pathlen;    // -1: none
  long ex_pcpathlen;  // -1: none
  uint32_t ex_flags;
  uint32_t ex_kusage;
  uint32_t ex_xkusage;
  uint32_t ex_nscert;
  ASN1_OCTET_STRING* skid;
  struct AUTHORITY_KEYID_st* akid;
  // Published once complete, read without the lock.
  std::atomic<struct X509_POLICY_CACHE_st*> policy_cache;
  struct stack_st_DIST_POINT* crldp;
  struct stack_st_GENERAL_NAME* altname;
  struct NAME_CONSTRAINTS_st* nc;
  struct stack_st_IPAddressFamily* rfc3779_addr;
  struct ASIdentifiers_st* rfc3779_asid;
  unsigned char sha1_hash[20];
  X509_CERT_AUX* aux;
  CRYPTO_RWLOCK* lock;
};

// Stores a copy of tm at *ptm unless it is that very time: 1, or 0 when
// the copy fails (the old time stays).
int x509_set1_time(ASN1_TIME** ptm, const ASN1_TIME* tm);

// The signature facts from the certificate's signature algorithm.
void x509_init_sig_info(X509* x);
