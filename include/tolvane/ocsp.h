/* The Online Certificate Status Protocol (RFC 6960, RFC 2560): records,
 * certificate ids, requests, responses and their verification. */
#ifndef TOLVANE_OCSP_H
#define TOLVANE_OCSP_H

#include <time.h>

#include "tolvane/types.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Operation flags of signing and verification. */
#define OCSP_DEFAULT_NONCE_LENGTH 16
/* The nonce length above is a byte count, not a flag. From here on the values are distinct single
   bits, meant to be or-ed into a flags argument: OCSP_NOCERTS | OCSP_NOTIME is 0x801. A new flag
   must take an unused bit, such as 0x40 or 0x80. */
#define OCSP_NOCERTS 0x1
#define OCSP_NOINTERN 0x2
#define OCSP_NOSIGS 0x4
#define OCSP_NOCHAIN 0x8
#define OCSP_NOVERIFY 0x10
#define OCSP_NOEXPLICIT 0x20
#define OCSP_NOCHECKS 0x100
#define OCSP_TRUSTOTHER 0x200
#define OCSP_RESPID_KEY 0x400
#define OCSP_NOTIME 0x800

/* Response status codes. */
#define OCSP_RESPONSE_STATUS_SUCCESSFUL 0
/* These are the numbers of the RFC's ENUMERATED response status, so they travel on the wire and
   cannot be renumbered. A response with an error status carries no response bytes, hence no
   signature and no certificate status. */
#define OCSP_RESPONSE_STATUS_MALFORMEDREQUEST 1
#define OCSP_RESPONSE_STATUS_INTERNALERROR 2
#define OCSP_RESPONSE_STATUS_TRYLATER 3
/* The jump from 3 to 5 is deliberate: the RFC leaves 4 unused. A table indexed by status needs a
   hole there. */
#define OCSP_RESPONSE_STATUS_SIGREQUIRED 5
#define OCSP_RESPONSE_STATUS_UNAUTHORIZED 6

/* Certificate status, the selector of OCSP_CERTSTATUS. */
#define V_OCSP_CERTSTATUS_GOOD 0
/* Only the revoked alternative carries details, a revocation time and an optional reason. "Good"
   in the RFC says no more than that the certificate is not known to be revoked; it need not mean
   that it was ever issued. */
#define V_OCSP_CERTSTATUS_REVOKED 1
#define V_OCSP_CERTSTATUS_UNKNOWN 2

/* The selector of OCSP_RESPID. */
#define V_OCSP_RESPID_NAME 0
/* These selectors are not the wire tags: the RFC tags the name form [1] and the key form [2],
   while the selectors here are 0 and 1. Code that reads raw DER must not compare tags with them. */
#define V_OCSP_RESPID_KEY 1

/* CRL reason codes; -1 means no reason given. */
#define OCSP_REVOKED_STATUS_NOSTATUS -1
/* From 0 up the values are those of the CRLReason enumeration. The -1 above lies outside it and
   stands for an absent field, which differs from an explicit "unspecified" of 0. */
#define OCSP_REVOKED_STATUS_UNSPECIFIED 0
#define OCSP_REVOKED_STATUS_KEYCOMPROMISE 1
#define OCSP_REVOKED_STATUS_CACOMPROMISE 2
#define OCSP_REVOKED_STATUS_AFFILIATIONCHANGED 3
#define OCSP_REVOKED_STATUS_SUPERSEDED 4
#define OCSP_REVOKED_STATUS_CESSATIONOFOPERATION 5
#define OCSP_REVOKED_STATUS_CERTIFICATEHOLD 6
/* CRLReason does not use 7, so the codes step from 6 to 8. This one goes with certificateHold: it
   reports that a hold was lifted. */
#define OCSP_REVOKED_STATUS_REMOVEFROMCRL 8

/* The records; their layouts are the library's own. */
typedef struct ocsp_cert_id_st OCSP_CERTID;
/* The nesting follows the RFC. A request is an OCSP_REQINFO plus an optional OCSP_SIGNATURE, and
   the request info lists OCSP_ONEREQ entries, one certificate id apiece. A response is a status
   plus optional OCSP_RESPBYTES, whose octets are an encoded OCSP_BASICRESP; that holds the signed
   OCSP_RESPDATA, which lists OCSP_SINGLERESP entries with an id and a status. */
typedef struct ocsp_one_request_st OCSP_ONEREQ;
typedef struct ocsp_req_info_st OCSP_REQINFO;
typedef struct ocsp_signature_st OCSP_SIGNATURE;
typedef struct ocsp_request_st OCSP_REQUEST;
typedef struct ocsp_resp_bytes_st OCSP_RESPBYTES;
typedef struct ocsp_response_st OCSP_RESPONSE;
typedef struct ocsp_responder_id_st OCSP_RESPID;
typedef struct ocsp_revoked_info_st OCSP_REVOKEDINFO;
typedef struct ocsp_cert_status_st OCSP_CERTSTATUS;
typedef struct ocsp_single_response_st OCSP_SINGLERESP;
typedef struct ocsp_response_data_st OCSP_RESPDATA;
typedef struct ocsp_basic_response_st OCSP_BASICRESP;
typedef struct ocsp_crl_id_st OCSP_CRLID;
typedef struct ocsp_service_locator_st OCSP_SERVICELOC;

/* Typed stacks for the records that are handled in lists. The element types are incomplete here,
   so users of this header can hold them by pointer but cannot copy or size them. */
DEFINE_STACK_OF(OCSP_CERTID);
DEFINE_STACK_OF(OCSP_ONEREQ);
DEFINE_STACK_OF(OCSP_RESPID);
DEFINE_STACK_OF(OCSP_SINGLERESP);

/* The same five functions repeat for the records below: template, constructor, destructor,
   decoder, encoder. By the d2i convention *in moves past the bytes consumed when decoding
   succeeds, so pass a copy of the pointer if the start of the buffer is still needed. By the i2d
   convention a NULL out yields the length alone. */
const ASN1_ITEM* OCSP_SIGNATURE_item(void);
OCSP_SIGNATURE* OCSP_SIGNATURE_new(void);
void OCSP_SIGNATURE_free(OCSP_SIGNATURE* a);
OCSP_SIGNATURE* d2i_OCSP_SIGNATURE(OCSP_SIGNATURE** a, const unsigned char** in, long len);
int i2d_OCSP_SIGNATURE(OCSP_SIGNATURE* a, unsigned char** out);

/* An id names a certificate without containing it: a digest algorithm, the digest of the issuer's
   name, the digest of the issuer's public key, and the serial number. */
const ASN1_ITEM* OCSP_CERTID_item(void);
OCSP_CERTID* OCSP_CERTID_new(void);
void OCSP_CERTID_free(OCSP_CERTID* a);
OCSP_CERTID* d2i_OCSP_CERTID(OCSP_CERTID** a, const unsigned char** in, long len);
int i2d_OCSP_CERTID(OCSP_CERTID* a, unsigned char** out);

const ASN1_ITEM* OCSP_ONEREQ_item(void);
OCSP_ONEREQ* OCSP_ONEREQ_new(void);
void OCSP_ONEREQ_free(OCSP_ONEREQ* a);
OCSP_ONEREQ* d2i_OCSP_ONEREQ(OCSP_ONEREQ** a, const unsigned char** in, long len);
int i2d_OCSP_ONEREQ(OCSP_ONEREQ* a, unsigned char** out);

/* The part of a request that its signature covers: requestor name, entries and request extensions.
   A change made after signing invalidates the signature. */
const ASN1_ITEM* OCSP_REQINFO_item(void);
OCSP_REQINFO* OCSP_REQINFO_new(void);
void OCSP_REQINFO_free(OCSP_REQINFO* a);
OCSP_REQINFO* d2i_OCSP_REQINFO(OCSP_REQINFO** a, const unsigned char** in, long len);
int i2d_OCSP_REQINFO(OCSP_REQINFO* a, unsigned char** out);

const ASN1_ITEM* OCSP_REQUEST_item(void);
OCSP_REQUEST* OCSP_REQUEST_new(void);
void OCSP_REQUEST_free(OCSP_REQUEST* a);
OCSP_REQUEST* d2i_OCSP_REQUEST(OCSP_REQUEST** a, const unsigned char** in, long len);
int i2d_OCSP_REQUEST(OCSP_REQUEST* a, unsigned char** out);

/* A type identifier plus an octet string. The basic response lies inside as encoded bytes, which
   is why it has to be decoded separately with OCSP_response_get1_basic. */
const ASN1_ITEM* OCSP_RESPBYTES_item(void);
OCSP_RESPBYTES* OCSP_RESPBYTES_new(void);
void OCSP_RESPBYTES_free(OCSP_RESPBYTES* a);
OCSP_RESPBYTES* d2i_OCSP_RESPBYTES(OCSP_RESPBYTES** a, const unsigned char** in, long len);
int i2d_OCSP_RESPBYTES(OCSP_RESPBYTES* a, unsigned char** out);

const ASN1_ITEM* OCSP_RESPONSE_item(void);
OCSP_RESPONSE* OCSP_RESPONSE_new(void);
void OCSP_RESPONSE_free(OCSP_RESPONSE* a);
OCSP_RESPONSE* d2i_OCSP_RESPONSE(OCSP_RESPONSE** a, const unsigned char** in, long len);
int i2d_OCSP_RESPONSE(OCSP_RESPONSE* a, unsigned char** out);

const ASN1_ITEM* OCSP_RESPID_item(void);
OCSP_RESPID* OCSP_RESPID_new(void);
void OCSP_RESPID_free(OCSP_RESPID* a);
OCSP_RESPID* d2i_OCSP_RESPID(OCSP_RESPID** a, const unsigned char** in, long len);
int i2d_OCSP_RESPID(OCSP_RESPID* a, unsigned char** out);

const ASN1_ITEM* OCSP_REVOKEDINFO_item(void);
OCSP_REVOKEDINFO* OCSP_REVOKEDINFO_new(void);
void OCSP_REVOKEDINFO_free(OCSP_REVOKEDINFO* a);
OCSP_REVOKEDINFO* d2i_OCSP_REVOKEDINFO(OCSP_REVOKEDINFO** a, const unsigned char** in, long len);
int i2d_OCSP_REVOKEDINFO(OCSP_REVOKEDINFO* a, unsigned char** out);

const ASN1_ITEM* OCSP_CERTSTATUS_item(void);
OCSP_CERTSTATUS* OCSP_CERTSTATUS_new(void);
void OCSP_CERTSTATUS_free(OCSP_CERTSTATUS* a);
OCSP_CERTSTATUS* d2i_OCSP_CERTSTATUS(OCSP_CERTSTATUS** a, const unsigned char** in, long len);
int i2d_OCSP_CERTSTATUS(OCSP_CERTSTATUS* a, unsigned char** out);

const ASN1_ITEM* OCSP_SINGLERESP_item(void);
OCSP_SINGLERESP* OCSP_SINGLERESP_new(void);
void OCSP_SINGLERESP_free(OCSP_SINGLERESP* a);
OCSP_SINGLERESP* d2i_OCSP_SINGLERESP(OCSP_SINGLERESP** a, const unsigned char** in, long len);
int i2d_OCSP_SINGLERESP(OCSP_SINGLERESP* a, unsigned char** out);

/* The part of a basic response that the signature covers: responder id, production time, single
   responses and response extensions. The attached certificates lie outside it. */
const ASN1_ITEM* OCSP_RESPDATA_item(void);
OCSP_RESPDATA* OCSP_RESPDATA_new(void);
void OCSP_RESPDATA_free(OCSP_RESPDATA* a);
OCSP_RESPDATA* d2i_OCSP_RESPDATA(OCSP_RESPDATA** a, const unsigned char** in, long len);
int i2d_OCSP_RESPDATA(OCSP_RESPDATA* a, unsigned char** out);

const ASN1_ITEM* OCSP_BASICRESP_item(void);
OCSP_BASICRESP* OCSP_BASICRESP_new(void);
void OCSP_BASICRESP_free(OCSP_BASICRESP* a);
OCSP_BASICRESP* d2i_OCSP_BASICRESP(OCSP_BASICRESP** a, const unsigned char** in, long len);
int i2d_OCSP_BASICRESP(OCSP_BASICRESP* a, unsigned char** out);

const ASN1_ITEM* OCSP_CRLID_item(void);
OCSP_CRLID* OCSP_CRLID_new(void);
void OCSP_CRLID_free(OCSP_CRLID* a);
OCSP_CRLID* d2i_OCSP_CRLID(OCSP_CRLID** a, const unsigned char** in, long len);
int i2d_OCSP_CRLID(OCSP_CRLID* a, unsigned char** out);

const ASN1_ITEM* OCSP_SERVICELOC_item(void);
OCSP_SERVICELOC* OCSP_SERVICELOC_new(void);
void OCSP_SERVICELOC_free(OCSP_SERVICELOC* a);
OCSP_SERVICELOC* d2i_OCSP_SERVICELOC(OCSP_SERVICELOC** a, const unsigned char** in, long len);
int i2d_OCSP_SERVICELOC(OCSP_SERVICELOC* a, unsigned char** out);

/* Gives an independent id. This matters with OCSP_request_add0_id, which by the add0 convention
   takes over the id passed in: hand over a duplicate to keep the original. */
OCSP_CERTID* OCSP_CERTID_dup(OCSP_CERTID* id);

/* The three functions take the same argument type but read different numberings, so the compiler
   cannot catch a mix-up: 1 is a malformed request to the first, a revoked certificate to the
   second and a key compromise to the third. */
const char* OCSP_response_status_str(long s);
const char* OCSP_cert_status_str(long s);
const char* OCSP_crl_reason_str(long s);

/* Certificate ids. */
OCSP_CERTID* OCSP_cert_id_new(const EVP_MD* dgst, const X509_NAME* issuerName,
                              const ASN1_BIT_STRING* issuerKey, const ASN1_INTEGER* serialNumber);
/* The subject supplies the serial number, the issuer its name and key for hashing. Passing the
   same certificate twice suits a self-signed one only. The digest is part of the id, so ids of one
   certificate made with two digests are different ids. */
OCSP_CERTID* OCSP_cert_to_id(const EVP_MD* dgst, const X509* subject, const X509* issuer);
/* Both follow the cmp convention in which 0 means equal, so the result must not be used as a
   "matches" boolean. The issuer form leaves the serial number out, which lets ids of two
   certificates from one issuer agree. */
int OCSP_id_issuer_cmp(const OCSP_CERTID* a, const OCSP_CERTID* b);
int OCSP_id_cmp(const OCSP_CERTID* a, const OCSP_CERTID* b);
/* The outputs are borrowed, as get0 says: they point into cid, must not be freed, and end with it. */
int OCSP_id_get0_info(ASN1_OCTET_STRING** piNameHash, ASN1_OBJECT** pmd,
                      ASN1_OCTET_STRING** pikeyHash, ASN1_INTEGER** pserial, OCSP_CERTID* cid);

/* Requests. */
OCSP_ONEREQ* OCSP_request_add0_id(OCSP_REQUEST* req, OCSP_CERTID* cid);
/* The requestor name is part of the signed data, so set it before OCSP_request_sign. The RFC
   requires a name in a signed request. It is a general name on the wire, and an X509_NAME fills
   its directory name form. */
int OCSP_request_set1_name(OCSP_REQUEST* req, X509_NAME* nm);
int OCSP_request_add1_cert(OCSP_REQUEST* req, X509* cert);
/* Add ids, name and extensions first, since the signature is computed over their encoding. key is
   the private key that belongs to signer, certs are further certificates to send along, and flags
   takes bits such as OCSP_NOCERTS. */
int OCSP_request_sign(OCSP_REQUEST* req, X509* signer, EVP_PKEY* key, const EVP_MD* dgst,
                      STACK_OF(X509)* certs, unsigned long flags);
/* Entries are indexed from 0 to this count minus 1. To walk a request, pass the index to
   OCSP_request_onereq_get0 and its result to OCSP_onereq_get0_id; both results stay owned by the
   request. */
int OCSP_request_onereq_count(OCSP_REQUEST* req);
OCSP_ONEREQ* OCSP_request_onereq_get0(OCSP_REQUEST* req, int i);
OCSP_CERTID* OCSP_onereq_get0_id(OCSP_ONEREQ* one);
/* Tells of the presence of the optional signature, not of its validity; that is the work of
   OCSP_request_verify. */
int OCSP_request_is_signed(OCSP_REQUEST* req);

/* Responses. */
int OCSP_response_status(OCSP_RESPONSE* resp);
/* Look at OCSP_response_status first, as an error response has nothing to extract. The result is
   decoded anew from the inner bytes, so the caller owns it and frees it with OCSP_BASICRESP_free,
   independently of resp. */
OCSP_BASICRESP* OCSP_response_get1_basic(OCSP_RESPONSE* resp);
const OCSP_RESPDATA* OCSP_resp_get0_respdata(const OCSP_BASICRESP* bs);
const X509_ALGOR* OCSP_resp_get0_tbs_sigalg(const OCSP_BASICRESP* bs);
const ASN1_OCTET_STRING* OCSP_resp_get0_signature(const OCSP_BASICRESP* bs);
const ASN1_GENERALIZEDTIME* OCSP_resp_get0_produced_at(const OCSP_BASICRESP* bs);
const STACK_OF(X509)* OCSP_resp_get0_certs(const OCSP_BASICRESP* bs);
/* A responder is identified by key hash or by name, so one of the two outputs applies and the
   other does not. The const outputs are borrowed from bs; the get1 form below hands out copies
   that the caller must free. */
int OCSP_resp_get0_id(const OCSP_BASICRESP* bs, const ASN1_OCTET_STRING** pid,
                      const X509_NAME** pname);
int OCSP_resp_get1_id(const OCSP_BASICRESP* bs, ASN1_OCTET_STRING** pid, X509_NAME** pname);
int OCSP_resp_count(OCSP_BASICRESP* bs);
OCSP_SINGLERESP* OCSP_resp_get0(OCSP_BASICRESP* bs, int idx);
/* last is the index after which the search resumes, -1 to start at the beginning; the result is an
   index for OCSP_resp_get0, negative when nothing is left. Feeding the result back in as last
   finds further entries for the same id. */
int OCSP_resp_find(OCSP_BASICRESP* bs, OCSP_CERTID* id, int last);
const OCSP_CERTID* OCSP_SINGLERESP_get0_id(const OCSP_SINGLERESP* x);
/* The return value is itself the certificate status, so 0 means good and not failure. Revocation
   time and reason have meaning for a revoked certificate, and the reason is -1 when none was
   given. The times are borrowed from single. */
int OCSP_single_get0_status(OCSP_SINGLERESP* single, int* reason, ASN1_GENERALIZEDTIME** revtime,
                            ASN1_GENERALIZEDTIME** thisupd, ASN1_GENERALIZEDTIME** nextupd);
/* Joins the search and the status read. Unlike OCSP_single_get0_status, the return value says
   whether the id was found, and the certificate status arrives through status; a good certificate
   gives a return of 1 with *status 0. */
int OCSP_resp_find_status(OCSP_BASICRESP* bs, OCSP_CERTID* id, int* status, int* reason,
                          ASN1_GENERALIZEDTIME** revtime, ASN1_GENERALIZEDTIME** thisupd,
                          ASN1_GENERALIZEDTIME** nextupd);
/* sec is the clock difference to tolerate, in seconds, applied to both ends of the window; maxsec
   limits the age of thisupd, and a negative value sets no limit. The age limit matters when the
   responder sent no nextupd, which the RFC allows. */
int OCSP_check_validity(ASN1_GENERALIZEDTIME* thisupd, ASN1_GENERALIZEDTIME* nextupd, long sec,
                        long maxsec);

/* Verification. */
int OCSP_resp_get0_signer(OCSP_BASICRESP* bs, X509** signer, STACK_OF(X509)* extra_certs);
/* Takes neither a request nor times, so success does not show that the response answers a given
   request or is recent. Callers pair it with OCSP_check_nonce, OCSP_resp_find_status and
   OCSP_check_validity. */
int OCSP_basic_verify(OCSP_BASICRESP* bs, STACK_OF(X509)* certs, X509_STORE* st,
                      unsigned long flags);
int OCSP_request_verify(OCSP_REQUEST* req, STACK_OF(X509)* certs, X509_STORE* store,
                        unsigned long flags);

int ERR_load_OCSP_strings(void);

/* Function codes. */
#define OCSP_F_OCSP_CERT_ID_NEW 101
/* Function and reason codes are separate number spaces: 101 is OCSP_F_OCSP_CERT_ID_NEW here and
   OCSP_R_CERTIFICATE_VERIFY_ERROR below. Both lists have gaps, so neither can be used as a dense
   array index. */
#define OCSP_F_D2I_OCSP_NONCE 102
#define OCSP_F_OCSP_BASIC_ADD1_STATUS 103
#define OCSP_F_OCSP_BASIC_SIGN 104
#define OCSP_F_OCSP_BASIC_VERIFY 105
#define OCSP_F_OCSP_CHECK_DELEGATED 106
#define OCSP_F_OCSP_CHECK_IDS 107
#define OCSP_F_OCSP_CHECK_ISSUER 108
#define OCSP_F_OCSP_MATCH_ISSUERID 109
#define OCSP_F_OCSP_REQUEST_SIGN 110
#define OCSP_F_OCSP_RESPONSE_GET1_BASIC 111
#define OCSP_F_OCSP_PARSE_URL 114
#define OCSP_F_OCSP_CHECK_VALIDITY 115
#define OCSP_F_OCSP_REQUEST_VERIFY 116
#define OCSP_F_PARSE_HTTP_LINE1 118
#define OCSP_F_OCSP_BASIC_SIGN_CTX 119

/* Reason codes. */
#define OCSP_R_CERTIFICATE_VERIFY_ERROR 101
#define OCSP_R_DIGEST_ERR 102
#define OCSP_R_MISSING_OCSPSIGNING_USAGE 103
#define OCSP_R_NOT_BASIC_RESPONSE 104
#define OCSP_R_NO_CERTIFICATES_IN_CHAIN 105
#define OCSP_R_NO_RESPONSE_DATA 108
#define OCSP_R_NO_REVOKED_TIME 109
#define OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE 110
#define OCSP_R_RESPONSE_CONTAINS_NO_REVOCATION_DATA 111
#define OCSP_R_ROOT_CA_NOT_TRUSTED 112
#define OCSP_R_SERVER_RESPONSE_ERROR 114
#define OCSP_R_SERVER_RESPONSE_PARSE_ERROR 115
#define OCSP_R_SIGNATURE_FAILURE 117
#define OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND 118
#define OCSP_R_UNKNOWN_MESSAGE_DIGEST 119
#define OCSP_R_UNKNOWN_NID 120
#define OCSP_R_ERROR_PARSING_URL 121
#define OCSP_R_ERROR_IN_NEXTUPDATE_FIELD 122
#define OCSP_R_ERROR_IN_THISUPDATE_FIELD 123
#define OCSP_R_NEXTUPDATE_BEFORE_THISUPDATE 124
#define OCSP_R_STATUS_EXPIRED 125
#define OCSP_R_STATUS_NOT_YET_VALID 126
#define OCSP_R_STATUS_TOO_OLD 127
#define OCSP_R_REQUEST_NOT_SIGNED 128
#define OCSP_R_UNSUPPORTED_REQUESTORNAME_TYPE 129
#define OCSP_R_NO_SIGNER_KEY 130

/* HTTP, printing, responder */

/* The HTTP/1.0 exchange (OCSP_REQ_CTX is declared with the X.509 fetch
 * operations). Request line and header texts holding control characters,
 * and paths holding blanks, are refused. */
OCSP_REQ_CTX* OCSP_REQ_CTX_new(BIO* io, int maxline);
void OCSP_REQ_CTX_free(OCSP_REQ_CTX* rctx);
BIO* OCSP_REQ_CTX_get0_mem_bio(OCSP_REQ_CTX* rctx);
/* Bounds how much memory a server's answer can claim; set it before the exchange is driven. */
void OCSP_set_max_response_length(OCSP_REQ_CTX* rctx, unsigned long len);
/* Call order follows the HTTP text: request line first, then headers, then the body through
   OCSP_REQ_CTX_i2d or OCSP_REQ_CTX_set1_req, then OCSP_REQ_CTX_nbio until it stops returning -1. A
   header added after the body would land in the wrong place. */
int OCSP_REQ_CTX_http(OCSP_REQ_CTX* rctx, const char* op, const char* path);
int OCSP_REQ_CTX_add1_header(OCSP_REQ_CTX* rctx, const char* name, const char* value);
int OCSP_REQ_CTX_i2d(OCSP_REQ_CTX* rctx, const ASN1_ITEM* it, ASN1_VALUE* val);
int OCSP_REQ_CTX_set1_req(OCSP_REQ_CTX* rctx, OCSP_REQUEST* req);
/* 1 done, 0 failed, -1 call again. */
int OCSP_REQ_CTX_nbio(OCSP_REQ_CTX* rctx);
int OCSP_REQ_CTX_nbio_d2i(OCSP_REQ_CTX* rctx, ASN1_VALUE** pval, const ASN1_ITEM* it);
OCSP_REQ_CTX* OCSP_sendreq_new(BIO* io, const char* path, OCSP_REQUEST* req, int maxline);
/* Uses the three-way result of OCSP_REQ_CTX_nbio, so -1 asks for another call with the same
   context and is no error. A 1 means that a response was received and decoded; its own status may
   still report a failure. */
int OCSP_sendreq_nbio(OCSP_RESPONSE** presp, OCSP_REQ_CTX* rctx);
OCSP_RESPONSE* OCSP_sendreq_bio(BIO* io, const char* path, OCSP_REQUEST* req);
/* The port must be decimal 1 to 65535; control characters anywhere and
 * blanks in the path are refused. */
int OCSP_parse_url(const char* url, char** phost, char** pport, char** ppath, int* pssl);

int OCSP_REQUEST_print(BIO* bp, OCSP_REQUEST* o, unsigned long flags);
int OCSP_RESPONSE_print(BIO* bp, OCSP_RESPONSE* o, unsigned long flags);

/* The reverse of OCSP_response_get1_basic. bs is stored in encoded form, so sign and complete it
   beforehand; later changes do not reach the response. Error statuses go without a basic response. */
OCSP_RESPONSE* OCSP_response_create(int status, OCSP_BASICRESP* bs);
/* revtime and reason concern V_OCSP_CERTSTATUS_REVOKED, where the time is mandatory in the RFC;
   pass OCSP_REVOKED_STATUS_NOSTATUS to leave the reason out. nextupd may be absent. As add1 says,
   cid stays the caller's. */
OCSP_SINGLERESP* OCSP_basic_add1_status(OCSP_BASICRESP* rsp, OCSP_CERTID* cid, int status,
                                        int reason, ASN1_TIME* revtime, ASN1_TIME* thisupd,
                                        ASN1_TIME* nextupd);
int OCSP_basic_add1_cert(OCSP_BASICRESP* resp, X509* cert);
int OCSP_RESPID_set_by_name(OCSP_RESPID* respid, X509* cert);
/* The key form is the SHA-1 hash of the public key bits, without the tag and length of the bit
   string, as the RFC defines it. */
int OCSP_RESPID_set_by_key(OCSP_RESPID* respid, X509* cert);
int OCSP_RESPID_match(OCSP_RESPID* respid, X509* cert);
/* Takes a context already set up with key and digest, for signatures that need parameters
   OCSP_basic_sign has no argument for. With either form, add statuses and response extensions
   first, because the signature covers them. */
int OCSP_basic_sign_ctx(OCSP_BASICRESP* brsp, X509* signer, EVP_MD_CTX* ctx, STACK_OF(X509)* certs,
                        unsigned long flags);
int OCSP_basic_sign(OCSP_BASICRESP* brsp, X509* signer, EVP_PKEY* key, const EVP_MD* dgst,
                    STACK_OF(X509)* certs, unsigned long flags);

/* The extension lists of requests, request entries, basic responses and
 * single responses. */
int OCSP_REQUEST_get_ext_count(OCSP_REQUEST* x);
/* For the three searches, lastpos is the position after which to look, -1 to begin; a negative
   result means no match. The same nine functions follow for the other three records. */
int OCSP_REQUEST_get_ext_by_NID(OCSP_REQUEST* x, int nid, int lastpos);
int OCSP_REQUEST_get_ext_by_OBJ(OCSP_REQUEST* x, const ASN1_OBJECT* obj, int lastpos);
int OCSP_REQUEST_get_ext_by_critical(OCSP_REQUEST* x, int crit, int lastpos);
X509_EXTENSION* OCSP_REQUEST_get_ext(OCSP_REQUEST* x, int loc);
/* Detaches the extension and passes it to the caller to free. Later ones move down: after deleting
   1 of 0, 1, 2, the former 2 is at 1, so a loop must not advance after a deletion. */
X509_EXTENSION* OCSP_REQUEST_delete_ext(OCSP_REQUEST* x, int loc);
/* The real type of the result depends on nid; the caller casts it and frees it with that type's
   own function. */
void* OCSP_REQUEST_get1_ext_d2i(OCSP_REQUEST* x, int nid, int* crit, int* idx);
int OCSP_REQUEST_add1_ext_i2d(OCSP_REQUEST* x, int nid, void* value, int crit, unsigned long flags);
int OCSP_REQUEST_add_ext(OCSP_REQUEST* x, X509_EXTENSION* ex, int loc);
int OCSP_ONEREQ_get_ext_count(OCSP_ONEREQ* x);
int OCSP_ONEREQ_get_ext_by_NID(OCSP_ONEREQ* x, int nid, int lastpos);
int OCSP_ONEREQ_get_ext_by_OBJ(OCSP_ONEREQ* x, const ASN1_OBJECT* obj, int lastpos);
int OCSP_ONEREQ_get_ext_by_critical(OCSP_ONEREQ* x, int crit, int lastpos);
X509_EXTENSION* OCSP_ONEREQ_get_ext(OCSP_ONEREQ* x, int loc);
X509_EXTENSION* OCSP_ONEREQ_delete_ext(OCSP_ONEREQ* x, int loc);
void* OCSP_ONEREQ_get1_ext_d2i(OCSP_ONEREQ* x, int nid, int* crit, int* idx);
int OCSP_ONEREQ_add1_ext_i2d(OCSP_ONEREQ* x, int nid, void* value, int crit, unsigned long flags);
int OCSP_ONEREQ_add_ext(OCSP_ONEREQ* x, X509_EXTENSION* ex, int loc);
/* These extensions lie within the signed response data, so add them before signing. */
int OCSP_BASICRESP_get_ext_count(OCSP_BASICRESP* x);
int OCSP_BASICRESP_get_ext_by_NID(OCSP_BASICRESP* x, int nid, int lastpos);
int OCSP_BASICRESP_get_ext_by_OBJ(OCSP_BASICRESP* x, const ASN1_OBJECT* obj, int lastpos);
int OCSP_BASICRESP_get_ext_by_critical(OCSP_BASICRESP* x, int crit, int lastpos);
X509_EXTENSION* OCSP_BASICRESP_get_ext(OCSP_BASICRESP* x, int loc);
X509_EXTENSION* OCSP_BASICRESP_delete_ext(OCSP_BASICRESP* x, int loc);
void* OCSP_BASICRESP_get1_ext_d2i(OCSP_BASICRESP* x, int nid, int* crit, int* idx);
int OCSP_BASICRESP_add1_ext_i2d(OCSP_BASICRESP* x, int nid, void* value, int crit,
                                unsigned long flags);
int OCSP_BASICRESP_add_ext(OCSP_BASICRESP* x, X509_EXTENSION* ex, int loc);
int OCSP_SINGLERESP_get_ext_count(OCSP_SINGLERESP* x);
int OCSP_SINGLERESP_get_ext_by_NID(OCSP_SINGLERESP* x, int nid, int lastpos);
int OCSP_SINGLERESP_get_ext_by_OBJ(OCSP_SINGLERESP* x, const ASN1_OBJECT* obj, int lastpos);
int OCSP_SINGLERESP_get_ext_by_critical(OCSP_SINGLERESP* x, int crit, int lastpos);
X509_EXTENSION* OCSP_SINGLERESP_get_ext(OCSP_SINGLERESP* x, int loc);
X509_EXTENSION* OCSP_SINGLERESP_delete_ext(OCSP_SINGLERESP* x, int loc);
void* OCSP_SINGLERESP_get1_ext_d2i(OCSP_SINGLERESP* x, int nid, int* crit, int* idx);
int OCSP_SINGLERESP_add1_ext_i2d(OCSP_SINGLERESP* x, int nid, void* value, int crit,
                                 unsigned long flags);
int OCSP_SINGLERESP_add_ext(OCSP_SINGLERESP* x, X509_EXTENSION* ex, int loc);

/* Nonces: NULL bytes are random, a length of 0 or less is 16. */
int OCSP_request_add1_nonce(OCSP_REQUEST* req, unsigned char* val, int len);
/* The RFC has the response repeat the request's nonce. Fresh random bytes would not match it; a
   responder answering a request wants OCSP_copy_nonce. */
int OCSP_basic_add1_nonce(OCSP_BASICRESP* resp, unsigned char* val, int len);
/* 1 equal, 0 different, 2 in neither, 3 only in the response, -1 only in
 * the request. */
int OCSP_check_nonce(OCSP_REQUEST* req, OCSP_BASICRESP* bs);
int OCSP_copy_nonce(OCSP_BASICRESP* resp, OCSP_REQUEST* req);

/* The constructors from here on return a new extension that still has to be attached with one of
   the add_ext functions. Times are given as GeneralizedTime text, such as 20300102030405Z. */
X509_EXTENSION* OCSP_crlID_new(const char* url, long* n, char* tim);
/* No count is passed, so the array must end with a NULL pointer; the same holds for urls in
   OCSP_url_svcloc_new. */
X509_EXTENSION* OCSP_accept_responses_new(char** oids);
X509_EXTENSION* OCSP_archive_cutoff_new(char* tim);
X509_EXTENSION* OCSP_url_svcloc_new(X509_NAME* issuer, const char** urls);

#ifdef __cplusplus
}
#endif

#endif
