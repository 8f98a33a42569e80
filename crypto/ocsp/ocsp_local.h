// The layouts of the OCSP records, shared by the family's files.
#pragma once

#include "crypto/err/err_raise.h"
#include "tolvane/ocsp.h"

extern "C" {

// Lays out the OCSP messages as C structs that follow their ASN.1 definitions, with requests and
// basic responses each pairing the data to be signed with the signature over it. Parts embedded by
// value live and die with their owner, while optional fields are pointers that are null when
// absent.
struct ocsp_cert_id_st {
  X509_ALGOR hashAlgorithm;
  ASN1_OCTET_STRING issuerNameHash;
  ASN1_OCTET_STRING issuerKeyHash;
  ASN1_INTEGER serialNumber;
};

struct ocsp_one_request_st {
  OCSP_CERTID* reqCert;
  STACK_OF(X509_EXTENSION)* singleRequestExtensions;
};

// requestExtensions applies to the request as a whole, while each entry of requestList carries a
// list of its own.
struct ocsp_req_info_st {
  ASN1_INTEGER* version;
  GENERAL_NAME* requestorName;
  STACK_OF(OCSP_ONEREQ)* requestList;
  STACK_OF(X509_EXTENSION)* requestExtensions;
};

struct ocsp_signature_st {
  X509_ALGOR signatureAlgorithm;
  ASN1_BIT_STRING* signature;
  STACK_OF(X509)* certs;
};

struct ocsp_request_st {
  OCSP_REQINFO tbsRequest;
  OCSP_SIGNATURE* optionalSignature;
};

struct ocsp_resp_bytes_st {
  ASN1_OBJECT* responseType;
  ASN1_OCTET_STRING* response;
};

// responseBytes is null when the message carries only a status.
struct ocsp_response_st {
  ASN1_ENUMERATED* responseStatus;
  OCSP_RESPBYTES* responseBytes;
};

// type tells which union member may be read: V_OCSP_RESPID_NAME goes with byName,
// V_OCSP_RESPID_KEY with byKey.
struct ocsp_responder_id_st {
  int type;
  union {
    X509_NAME* byName;
    ASN1_OCTET_STRING* byKey;
  } value;
};

struct ocsp_revoked_info_st {
  ASN1_GENERALIZEDTIME* revocationTime;
  ASN1_ENUMERATED* revocationReason;
};

// type selects the union member, so revoked may be followed only for V_OCSP_CERTSTATUS_REVOKED.
struct ocsp_cert_status_st {
  int type;
  union {
    ASN1_NULL* good;
    OCSP_REVOKEDINFO* revoked;
    ASN1_NULL* unknown;
  } value;
};

struct ocsp_single_response_st {
  OCSP_CERTID* certId;
  OCSP_CERTSTATUS* certStatus;
  ASN1_GENERALIZEDTIME* thisUpdate;
  // Optional, so code that reads it has to test for null first.
  ASN1_GENERALIZEDTIME* nextUpdate;
  STACK_OF(X509_EXTENSION)* singleExtensions;
};

struct ocsp_response_data_st {
  ASN1_INTEGER* version;
  OCSP_RESPID responderId;
  ASN1_GENERALIZEDTIME* producedAt;
  STACK_OF(OCSP_SINGLERESP)* responses;
  STACK_OF(X509_EXTENSION)* responseExtensions;
};

struct ocsp_basic_response_st {
  OCSP_RESPDATA tbsResponseData;
  X509_ALGOR signatureAlgorithm;
  ASN1_BIT_STRING* signature;
  STACK_OF(X509)* certs;
};

struct ocsp_crl_id_st {
  ASN1_IA5STRING* crlUrl;
  ASN1_INTEGER* crlNum;
  ASN1_GENERALIZEDTIME* crlTime;
};

struct ocsp_service_locator_st {
  X509_NAME* issuer;
  STACK_OF(ACCESS_DESCRIPTION)* locator;
};

}  // extern "C"
