// The responder context, and the ESS building and lookups that signing and
// verification share.
#pragma once

#include "tolvane/ts.h"

// The records' items: no interface slot names them.
extern "C" {
const ASN1_ITEM* TS_MSG_IMPRINT_item(void);
const ASN1_ITEM* TS_REQ_item(void);
const ASN1_ITEM* TS_ACCURACY_item(void);
const ASN1_ITEM* TS_TST_INFO_item(void);
const ASN1_ITEM* TS_STATUS_INFO_item(void);
const ASN1_ITEM* TS_RESP_item(void);
const ASN1_ITEM* ESS_ISSUER_SERIAL_item(void);
const ASN1_ITEM* ESS_CERT_ID_item(void);
const ASN1_ITEM* ESS_SIGNING_CERT_item(void);
const ASN1_ITEM* ESS_CERT_ID_V2_item(void);
const ASN1_ITEM* ESS_SIGNING_CERT_V2_item(void);
}

struct TS_resp_ctx {
  X509* signer_cert;
  EVP_PKEY* signer_key;
  const EVP_MD* signer_md;
  const EVP_MD* ess_cert_id_digest;
  STACK_OF(X509) * certs;
  STACK_OF(ASN1_OBJECT) * policies;
  ASN1_OBJECT* default_policy;
  STACK_OF(EVP_MD) * mds;
  ASN1_INTEGER* seconds;
  ASN1_INTEGER* millis;
  ASN1_INTEGER* micros;
  unsigned clock_precision_digits;
  unsigned flags;
  TS_serial_cb serial_cb;
  void* serial_cb_data;
  TS_time_cb time_cb;
  void* time_cb_data;
  TS_extension_cb extension_cb;
  void* extension_cb_data;
  // Set only while a response is being made.
  TS_REQ* request;
  TS_RESP* response;
  TS_TST_INFO* tst_info;
};

namespace ts {

// The signing-certificate attribute of a token: version 1 (SHA-1 ids) or
// version 2 (ids under md); the signer's id first, then one per chain
// certificate with its issuer and serial. 1, or 0 with an error raised.
int add_signing_cert(PKCS7_SIGNER_INFO* si, X509* signer, STACK_OF(X509) * chain);
int add_signing_cert_v2(PKCS7_SIGNER_INFO* si, const EVP_MD* md, X509* signer,
                        STACK_OF(X509) * chain);

}  // namespace ts

struct TS_verify_ctx {
  unsigned flags;
  X509_STORE* store;
  STACK_OF(X509) * certs;
  ASN1_OBJECT* policy;
  X509_ALGOR* md_alg;
  unsigned char* imprint;
  unsigned imprint_len;
  BIO* data;
  ASN1_INTEGER* nonce;
  GENERAL_NAME* tsa_name;
};

namespace ts {

// The position of cert among the ESS ids, or -1.
int find_cert(const STACK_OF(ESS_CERT_ID) * ids, X509* cert);
int find_cert_v2(const STACK_OF(ESS_CERT_ID_V2) * ids, X509* cert);

}  // namespace ts
