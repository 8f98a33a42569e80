/* RFC 3161 time stamps: the request, response and token records, and the
 * ESS signing-certificate attributes that bind a token to its signer. */
#ifndef TOLVANE_TS_H
#define TOLVANE_TS_H

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/objects.h"
#include "tolvane/pkcs7.h"
#include "tolvane/types.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates the typed stack that TS_STATUS_INFO uses for its text, so it has to come before that
   struct. */
DEFINE_STACK_OF(ASN1_UTF8STRING);

/* Stands for the stamped data, which itself is not sent. The two fields belong together: with
   SHA-256 in hash_algo, hashed_msg holds 32 bytes. */
typedef struct TS_msg_imprint_st {
  X509_ALGOR* hash_algo;
  ASN1_OCTET_STRING* hashed_msg;
} TS_MSG_IMPRINT;

/* What a client sends to the time stamping authority. The policy, nonce and extensions are
   optional in the RFC, so code that reads a decoded request must expect null there. */
typedef struct TS_req_st {
  ASN1_INTEGER* version;
  TS_MSG_IMPRINT* msg_imprint;
  ASN1_OBJECT* policy_id;
  /* A random number that the authority must repeat in the token, which lets the client tell a
     fresh answer from a replayed one. */
  ASN1_INTEGER* nonce;
  /* When true, the client asks for the signer's certificate inside the token. Without it, the
     verifier has to get that certificate from elsewhere, such as TS_VERIFY_CTX_set_certs. */
  ASN1_BOOLEAN cert_req;
  STACK_OF(X509_EXTENSION) * extensions;
} TS_REQ;

/* How far the token's time may be off, in either direction. The parts add up: 1 second, 500 millis
   and 100 micros make 1.500100 seconds. An absent part counts as zero. */
typedef struct TS_accuracy_st {
  ASN1_INTEGER* seconds;
  ASN1_INTEGER* millis;
  ASN1_INTEGER* micros;
} TS_ACCURACY;

/* The content that the token signs. Changing a field of a decoded record does not touch the signed
   bytes, so the change is not covered by the signature. */
typedef struct TS_tst_info_st {
  ASN1_INTEGER* version;
  ASN1_OBJECT* policy_id;
  TS_MSG_IMPRINT* msg_imprint;
  /* Has to be unique for each token that one authority issues, as it and the authority's name
     together identify the token. */
  ASN1_INTEGER* serial;
  /* In UTC, possibly with a fraction of a second. */
  ASN1_GENERALIZEDTIME* time;
  TS_ACCURACY* accuracy;
  /* When true, tokens of this authority can be ordered by time alone. When false, the times must
     differ by more than the sum of both accuracies: with 1 second each, two tokens 1.5 seconds
     apart have no certain order. */
  ASN1_BOOLEAN ordering;
  /* Repeats the nonce of the request, and is present when the request had one. */
  ASN1_INTEGER* nonce;
  /* An optional hint at who signed. It is a claim inside the token and has to be compared with the
     signer's certificate before it means anything. */
  GENERAL_NAME* tsa;
  STACK_OF(X509_EXTENSION) * extensions;
} TS_TST_INFO;

/* Says whether a token was granted and, if not, why. The text is for people; programs should
   decide by status and the failure bits. */
typedef struct TS_status_info_st {
  ASN1_INTEGER* status;
  STACK_OF(ASN1_UTF8STRING) * text;
  /* A string of flags indexed by the TS_INFO_ bit numbers, present when a request was refused. */
  ASN1_BIT_STRING* failure_info;
} TS_STATUS_INFO;

typedef struct TS_resp_st {
  TS_STATUS_INFO* status_info;
  /* Null when the request was refused, so look at status_info before using it. */
  PKCS7* token;
  /* The decoded contents of the token: not encoded, owned. */
  TS_TST_INFO* tst_info;
} TS_RESP;

typedef struct ESS_issuer_serial {
  /* A list because the standard's type is a general names sequence; the issuer's distinguished
     name goes in as a directory name entry. */
  STACK_OF(GENERAL_NAME) * issuer;
  ASN1_INTEGER* serial;
} ESS_ISSUER_SERIAL;

/* The first version of the certificate id. It has no algorithm field because the hash is SHA-1 by
   definition: 20 bytes over the whole DER certificate. */
typedef struct ESS_cert_id {
  ASN1_OCTET_STRING* hash;
  /* Optional, and null when the certificate is identified by its hash alone. */
  ESS_ISSUER_SERIAL* issuer_serial;
} ESS_CERT_ID;
DEFINE_STACK_OF(ESS_CERT_ID);

typedef struct ESS_signing_cert {
  /* Order matters: the first id names the signing certificate, and later ones name other
     certificates, such as those of its chain. */
  STACK_OF(ESS_CERT_ID) * cert_ids;
  STACK_OF(POLICYINFO) * policy_info;
} ESS_SIGNING_CERT;

typedef struct ESS_cert_id_v2_st {
  /* Absent: SHA-256. */
  X509_ALGOR* hash_alg;
  /* The length follows from hash_alg, for example 32 bytes when that field is null and 64 with
     SHA-512. */
  ASN1_OCTET_STRING* hash;
  ESS_ISSUER_SERIAL* issuer_serial;
} ESS_CERT_ID_V2;
DEFINE_STACK_OF(ESS_CERT_ID_V2);

typedef struct ESS_signing_cert_v2_st {
  /* As in the first version, the signer's own certificate id comes first. */
  STACK_OF(ESS_CERT_ID_V2) * cert_ids;
  STACK_OF(POLICYINFO) * policy_info;
} ESS_SIGNING_CERT_V2;

/* PKIStatus values. */
#define TS_STATUS_GRANTED 0
/* A token accompanies the values 0 and 1, so both count as success. The values from 2 up come
   without one. */
#define TS_STATUS_GRANTED_WITH_MODS 1
#define TS_STATUS_REJECTION 2
#define TS_STATUS_WAITING 3
#define TS_STATUS_REVOCATION_WARNING 4
#define TS_STATUS_REVOCATION_NOTIFICATION 5

/* PKIFailureInfo bit numbers. */
#define TS_INFO_BAD_ALG 0
/* These are positions, not masks. A bit string counts from the top bit of its first byte, so bit 2
   is mask 0x20 of byte 0, and bit 25 is mask 0x40 of byte 3 (25 = 3 * 8 + 1). */
#define TS_INFO_BAD_REQUEST 2
#define TS_INFO_BAD_DATA_FORMAT 5
#define TS_INFO_TIME_NOT_AVAILABLE 14
#define TS_INFO_UNACCEPTED_POLICY 15
#define TS_INFO_UNACCEPTED_EXTENSION 16
#define TS_INFO_ADD_INFO_NOT_AVAILABLE 17
#define TS_INFO_SYSTEM_FAILURE 25

/* Records: new, free, copy, DER coding. */
TS_MSG_IMPRINT* TS_MSG_IMPRINT_new(void);
void TS_MSG_IMPRINT_free(TS_MSG_IMPRINT* a);
TS_MSG_IMPRINT* TS_MSG_IMPRINT_dup(TS_MSG_IMPRINT* a);
/* The input pointer is passed by address so that decoding can move it past the bytes read. Pass a
   copy of the buffer's pointer, or the start needed for freeing it is lost. */
TS_MSG_IMPRINT* d2i_TS_MSG_IMPRINT(TS_MSG_IMPRINT** a, const unsigned char** pp, long length);
/* With a null pp this gives the encoded length without writing, so a caller can size the buffer
   first. With a buffer, the pointer is moved past the output, so keep the start in another
   variable. */
int i2d_TS_MSG_IMPRINT(TS_MSG_IMPRINT* a, unsigned char** pp);
TS_MSG_IMPRINT* d2i_TS_MSG_IMPRINT_bio(BIO* bio, TS_MSG_IMPRINT** a);
int i2d_TS_MSG_IMPRINT_bio(BIO* bio, TS_MSG_IMPRINT* a);

TS_REQ* TS_REQ_new(void);
void TS_REQ_free(TS_REQ* a);
TS_REQ* TS_REQ_dup(TS_REQ* a);
TS_REQ* d2i_TS_REQ(TS_REQ** a, const unsigned char** pp, long length);
int i2d_TS_REQ(TS_REQ* a, unsigned char** pp);
TS_REQ* d2i_TS_REQ_bio(BIO* bio, TS_REQ** a);
int i2d_TS_REQ_bio(BIO* bio, TS_REQ* a);

TS_ACCURACY* TS_ACCURACY_new(void);
void TS_ACCURACY_free(TS_ACCURACY* a);
TS_ACCURACY* TS_ACCURACY_dup(TS_ACCURACY* a);
TS_ACCURACY* d2i_TS_ACCURACY(TS_ACCURACY** a, const unsigned char** pp, long length);
int i2d_TS_ACCURACY(TS_ACCURACY* a, unsigned char** pp);

TS_TST_INFO* TS_TST_INFO_new(void);
void TS_TST_INFO_free(TS_TST_INFO* a);
TS_TST_INFO* TS_TST_INFO_dup(TS_TST_INFO* a);
TS_TST_INFO* d2i_TS_TST_INFO(TS_TST_INFO** a, const unsigned char** pp, long length);
int i2d_TS_TST_INFO(TS_TST_INFO* a, unsigned char** pp);
TS_TST_INFO* d2i_TS_TST_INFO_bio(BIO* bio, TS_TST_INFO** a);
int i2d_TS_TST_INFO_bio(BIO* bio, TS_TST_INFO* a);

TS_STATUS_INFO* TS_STATUS_INFO_new(void);
void TS_STATUS_INFO_free(TS_STATUS_INFO* a);
TS_STATUS_INFO* TS_STATUS_INFO_dup(TS_STATUS_INFO* a);
TS_STATUS_INFO* d2i_TS_STATUS_INFO(TS_STATUS_INFO** a, const unsigned char** pp, long length);
int i2d_TS_STATUS_INFO(TS_STATUS_INFO* a, unsigned char** pp);

TS_RESP* TS_RESP_new(void);
void TS_RESP_free(TS_RESP* a);
TS_RESP* TS_RESP_dup(TS_RESP* a);
TS_RESP* d2i_TS_RESP(TS_RESP** a, const unsigned char** pp, long length);
/* The tst_info field is left out of the encoding: the receiver gets the contents from inside the
   token, and edits made to tst_info alone do not reach it. */
int i2d_TS_RESP(TS_RESP* a, unsigned char** pp);
TS_RESP* d2i_TS_RESP_bio(BIO* bio, TS_RESP** a);
int i2d_TS_RESP_bio(BIO* bio, TS_RESP* a);

ESS_ISSUER_SERIAL* ESS_ISSUER_SERIAL_new(void);
void ESS_ISSUER_SERIAL_free(ESS_ISSUER_SERIAL* a);
ESS_ISSUER_SERIAL* ESS_ISSUER_SERIAL_dup(ESS_ISSUER_SERIAL* a);
ESS_ISSUER_SERIAL* d2i_ESS_ISSUER_SERIAL(ESS_ISSUER_SERIAL** a, const unsigned char** pp,
                                         long length);
int i2d_ESS_ISSUER_SERIAL(ESS_ISSUER_SERIAL* a, unsigned char** pp);

ESS_CERT_ID* ESS_CERT_ID_new(void);
void ESS_CERT_ID_free(ESS_CERT_ID* a);
ESS_CERT_ID* ESS_CERT_ID_dup(ESS_CERT_ID* a);
ESS_CERT_ID* d2i_ESS_CERT_ID(ESS_CERT_ID** a, const unsigned char** pp, long length);
int i2d_ESS_CERT_ID(ESS_CERT_ID* a, unsigned char** pp);

ESS_SIGNING_CERT* ESS_SIGNING_CERT_new(void);
void ESS_SIGNING_CERT_free(ESS_SIGNING_CERT* a);
ESS_SIGNING_CERT* ESS_SIGNING_CERT_dup(ESS_SIGNING_CERT* a);
ESS_SIGNING_CERT* d2i_ESS_SIGNING_CERT(ESS_SIGNING_CERT** a, const unsigned char** pp, long length);
int i2d_ESS_SIGNING_CERT(ESS_SIGNING_CERT* a, unsigned char** pp);

ESS_CERT_ID_V2* ESS_CERT_ID_V2_new(void);
void ESS_CERT_ID_V2_free(ESS_CERT_ID_V2* a);
ESS_CERT_ID_V2* ESS_CERT_ID_V2_dup(ESS_CERT_ID_V2* a);
ESS_CERT_ID_V2* d2i_ESS_CERT_ID_V2(ESS_CERT_ID_V2** a, const unsigned char** pp, long length);
int i2d_ESS_CERT_ID_V2(ESS_CERT_ID_V2* a, unsigned char** pp);

ESS_SIGNING_CERT_V2* ESS_SIGNING_CERT_V2_new(void);
void ESS_SIGNING_CERT_V2_free(ESS_SIGNING_CERT_V2* a);
ESS_SIGNING_CERT_V2* ESS_SIGNING_CERT_V2_dup(ESS_SIGNING_CERT_V2* a);
ESS_SIGNING_CERT_V2* d2i_ESS_SIGNING_CERT_V2(ESS_SIGNING_CERT_V2** a, const unsigned char** pp,
                                             long length);
int i2d_ESS_SIGNING_CERT_V2(ESS_SIGNING_CERT_V2* a, unsigned char** pp);

/* The token's contents: a new record, or NULL. */
TS_TST_INFO* PKCS7_to_TS_TST_INFO(PKCS7* token);

/* Accessors: set operations store a copy (1, or 0 on failure); get
 * operations lend the stored value. */
int TS_REQ_set_version(TS_REQ* a, long version);
long TS_REQ_get_version(const TS_REQ* a);
/* Because a copy is stored, the caller still frees its own imprint, and later changes to that one
   do not show up in the request. */
int TS_REQ_set_msg_imprint(TS_REQ* a, TS_MSG_IMPRINT* msg_imprint);
TS_MSG_IMPRINT* TS_REQ_get_msg_imprint(TS_REQ* a);
int TS_REQ_set_policy_id(TS_REQ* a, const ASN1_OBJECT* policy);
ASN1_OBJECT* TS_REQ_get_policy_id(TS_REQ* a);
int TS_REQ_set_nonce(TS_REQ* a, const ASN1_INTEGER* nonce);
/* Null when the request has no nonce. The pointer belongs to the request, so copy the value if it
   must outlive it. */
const ASN1_INTEGER* TS_REQ_get_nonce(const TS_REQ* a);
int TS_REQ_set_cert_req(TS_REQ* a, int cert_req);
int TS_REQ_get_cert_req(const TS_REQ* a);
STACK_OF(X509_EXTENSION) * TS_REQ_get_exts(TS_REQ* a);
/* Pointers got earlier from TS_REQ_get_exts or TS_REQ_get_ext must not be used after this call. */
void TS_REQ_ext_free(TS_REQ* a);
int TS_REQ_get_ext_count(TS_REQ* a);
/* The search begins after lastpos, so start with -1 and pass the previous result to go on. A
   negative result means no further match; index 0 is a valid hit, so do not test for zero. */
int TS_REQ_get_ext_by_NID(TS_REQ* a, int nid, int lastpos);
int TS_REQ_get_ext_by_OBJ(TS_REQ* a, const ASN1_OBJECT* obj, int lastpos);
int TS_REQ_get_ext_by_critical(TS_REQ* a, int crit, int lastpos);
X509_EXTENSION* TS_REQ_get_ext(TS_REQ* a, int loc);
/* The extension leaves the request and becomes the caller's to free. Those behind it move down:
   after deleting index 1, the old index 2 is index 1, so a loop that deletes should run from the
   end. */
X509_EXTENSION* TS_REQ_delete_ext(TS_REQ* a, int loc);
/* The loc argument is the position to insert at; -1 appends. */
int TS_REQ_add_ext(TS_REQ* a, X509_EXTENSION* ex, int loc);
/* Unlike the other get operations, this decodes a new structure that the caller must free. Its
   type depends on nid, so the void pointer has to be converted to the type of that extension. */
void* TS_REQ_get_ext_d2i(TS_REQ* a, int nid, int* crit, int* idx);

int TS_MSG_IMPRINT_set_algo(TS_MSG_IMPRINT* a, X509_ALGOR* alg);
X509_ALGOR* TS_MSG_IMPRINT_get_algo(TS_MSG_IMPRINT* a);
/* Takes the finished digest, not the data to be hashed. The algorithm is set by a separate call,
   so a caller changing one has to change the other to match. */
int TS_MSG_IMPRINT_set_msg(TS_MSG_IMPRINT* a, unsigned char* d, int len);
ASN1_OCTET_STRING* TS_MSG_IMPRINT_get_msg(TS_MSG_IMPRINT* a);

/* Copies the status, unlike TS_RESP_set_tst_info below, so here the caller keeps and frees its
   own. */
int TS_RESP_set_status_info(TS_RESP* a, TS_STATUS_INFO* info);
TS_STATUS_INFO* TS_RESP_get_status_info(TS_RESP* a);
/* Takes over both the token and its contents. */
void TS_RESP_set_tst_info(TS_RESP* a, PKCS7* p7, TS_TST_INFO* tst_info);
/* Lent by the response and null when it carries no token; do not free it separately. */
PKCS7* TS_RESP_get_token(TS_RESP* a);
TS_TST_INFO* TS_RESP_get_tst_info(TS_RESP* a);

int TS_TST_INFO_set_version(TS_TST_INFO* a, long version);
long TS_TST_INFO_get_version(const TS_TST_INFO* a);
int TS_TST_INFO_set_policy_id(TS_TST_INFO* a, ASN1_OBJECT* policy_id);
ASN1_OBJECT* TS_TST_INFO_get_policy_id(TS_TST_INFO* a);
int TS_TST_INFO_set_msg_imprint(TS_TST_INFO* a, TS_MSG_IMPRINT* msg_imprint);
TS_MSG_IMPRINT* TS_TST_INFO_get_msg_imprint(TS_TST_INFO* a);
int TS_TST_INFO_set_serial(TS_TST_INFO* a, const ASN1_INTEGER* serial);
const ASN1_INTEGER* TS_TST_INFO_get_serial(const TS_TST_INFO* a);
/* Stores a copy of the time as given. The rounding to a chosen number of digits belongs to the
   responder's clock precision setting. */
int TS_TST_INFO_set_time(TS_TST_INFO* a, const ASN1_GENERALIZEDTIME* gtime);
const ASN1_GENERALIZEDTIME* TS_TST_INFO_get_time(const TS_TST_INFO* a);
int TS_TST_INFO_set_accuracy(TS_TST_INFO* a, TS_ACCURACY* accuracy);
/* Null when the token states no accuracy, which means that the precision is unknown here and not
   that it is exact. */
TS_ACCURACY* TS_TST_INFO_get_accuracy(TS_TST_INFO* a);
int TS_TST_INFO_set_ordering(TS_TST_INFO* a, int ordering);
int TS_TST_INFO_get_ordering(const TS_TST_INFO* a);
int TS_TST_INFO_set_nonce(TS_TST_INFO* a, const ASN1_INTEGER* nonce);
const ASN1_INTEGER* TS_TST_INFO_get_nonce(const TS_TST_INFO* a);
int TS_TST_INFO_set_tsa(TS_TST_INFO* a, GENERAL_NAME* tsa);
GENERAL_NAME* TS_TST_INFO_get_tsa(TS_TST_INFO* a);
STACK_OF(X509_EXTENSION) * TS_TST_INFO_get_exts(TS_TST_INFO* a);
void TS_TST_INFO_ext_free(TS_TST_INFO* a);
int TS_TST_INFO_get_ext_count(TS_TST_INFO* a);
/* Works like the request's search: start with -1, continue from the last hit, stop at a negative
   result. */
int TS_TST_INFO_get_ext_by_NID(TS_TST_INFO* a, int nid, int lastpos);
int TS_TST_INFO_get_ext_by_OBJ(TS_TST_INFO* a, const ASN1_OBJECT* obj, int lastpos);
int TS_TST_INFO_get_ext_by_critical(TS_TST_INFO* a, int crit, int lastpos);
X509_EXTENSION* TS_TST_INFO_get_ext(TS_TST_INFO* a, int loc);
/* As with a request, the caller frees the removed extension and the indexes behind it shift down
   by one. */
X509_EXTENSION* TS_TST_INFO_delete_ext(TS_TST_INFO* a, int loc);
int TS_TST_INFO_add_ext(TS_TST_INFO* a, X509_EXTENSION* ex, int loc);
/* Returns a new decoded structure for the caller to free, of the type that belongs to nid. */
void* TS_TST_INFO_get_ext_d2i(TS_TST_INFO* a, int nid, int* crit, int* idx);

int TS_ACCURACY_set_seconds(TS_ACCURACY* a, const ASN1_INTEGER* seconds);
const ASN1_INTEGER* TS_ACCURACY_get_seconds(const TS_ACCURACY* a);
/* A NULL value clears the field. */
int TS_ACCURACY_set_millis(TS_ACCURACY* a, const ASN1_INTEGER* millis);
const ASN1_INTEGER* TS_ACCURACY_get_millis(const TS_ACCURACY* a);
/* Counts whole microseconds below one millisecond, so the range in the standard is 1 to 999;
   larger amounts go in millis or seconds. */
int TS_ACCURACY_set_micros(TS_ACCURACY* a, const ASN1_INTEGER* micros);
const ASN1_INTEGER* TS_ACCURACY_get_micros(const TS_ACCURACY* a);

/* Takes a plain int, one of the TS_STATUS_ values, while the getter returns the stored ASN.1
   integer. */
int TS_STATUS_INFO_set_status(TS_STATUS_INFO* a, int i);
const ASN1_INTEGER* TS_STATUS_INFO_get0_status(const TS_STATUS_INFO* a);
const STACK_OF(ASN1_UTF8STRING) * TS_STATUS_INFO_get0_text(const TS_STATUS_INFO* a);
/* Test single bits of it with the TS_INFO_ numbers; comparing the whole value with one of them
   would be wrong. */
const ASN1_BIT_STRING* TS_STATUS_INFO_get0_failure_info(const TS_STATUS_INFO* a);

/* ---- The responder ---- */

typedef struct TS_resp_ctx TS_RESP_CTX;
DEFINE_STACK_OF(EVP_MD);

/* A new serial number (the caller frees it), or NULL after setting the
 * response's status. */
typedef ASN1_INTEGER* (*TS_serial_cb)(TS_RESP_CTX* ctx, void* data);
/* The current time in seconds and microseconds; 1, or 0 after setting the
 * response's status. */
typedef int (*TS_time_cb)(TS_RESP_CTX* ctx, void* data, long* sec, long* usec);
/* 1 when the request extension is understood; else 0 after setting the
 * response's status. */
typedef int (*TS_extension_cb)(TS_RESP_CTX* ctx, X509_EXTENSION* extension, void* data);

/* Responder flags. */
#define TS_RESP_FLAG_TSA_NAME 0x01
/* The flags are separate bits and can be joined: TSA name with certificate chain is 0x01 | 0x04 =
   0x05. */
#define TS_RESP_FLAG_ORDERING 0x02
#define TS_RESP_FLAG_ESS_CERT_ID_CHAIN 0x04

/* Six digits are microseconds, the finest unit that a TS_time_cb reports. */
#define TS_MAX_CLOCK_PRECISION_DIGITS 6

/* Set the signer certificate, key, default policy and accepted digests before asking for a
   response. The callbacks get this same context, through which they refuse a request. */
TS_RESP_CTX* TS_RESP_CTX_new(void);
void TS_RESP_CTX_free(TS_RESP_CTX* ctx);
/* The certificate must be meant for time stamping; TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE is the
   reason code for one that is not. */
int TS_RESP_CTX_set_signer_cert(TS_RESP_CTX* ctx, X509* signer);
/* Has to be the private half of the signer certificate's key, or verifiers cannot check the
   tokens. TS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE reports a mismatch. */
int TS_RESP_CTX_set_signer_key(TS_RESP_CTX* ctx, EVP_PKEY* key);
/* Chooses the digest for the token's signature. It is separate from the digests accepted in
   requests (TS_RESP_CTX_add_md) and from the one for certificate ids. */
int TS_RESP_CTX_set_signer_digest(TS_RESP_CTX* ctx, const EVP_MD* signer_digest);
/* NULL or SHA-1: version-1 ESS ids; any other digest: version 2. */
int TS_RESP_CTX_set_ess_cert_id_digest(TS_RESP_CTX* ctx, const EVP_MD* md);
/* Used when a request names no policy; a token must state one, so the responder needs this. */
int TS_RESP_CTX_set_def_policy(TS_RESP_CTX* ctx, const ASN1_OBJECT* def_policy);
int TS_RESP_CTX_set_certs(TS_RESP_CTX* ctx, STACK_OF(X509) * certs);
/* Call once for each further policy that a request may name. Others are refused, for which
   TS_INFO_UNACCEPTED_POLICY is the failure bit. */
int TS_RESP_CTX_add_policy(TS_RESP_CTX* ctx, const ASN1_OBJECT* policy);
/* Call once for each digest that may be used in a request's imprint. This limits what clients send
   and does not choose how tokens are signed. */
int TS_RESP_CTX_add_md(TS_RESP_CTX* ctx, const EVP_MD* md);
/* Each part that is not 0 is given; the values are not range-checked. */
int TS_RESP_CTX_set_accuracy(TS_RESP_CTX* ctx, int secs, int millis, int micros);
/* The number of decimals in the token's time, from 0 for whole seconds to 6; 3 gives milliseconds. */
int TS_RESP_CTX_set_clock_precision_digits(TS_RESP_CTX* ctx, unsigned clock_precision_digits);
/* Joins the bits to those already set, so two calls with 0x01 and 0x02 leave 0x03. */
void TS_RESP_CTX_add_flags(TS_RESP_CTX* ctx, int flags);
/* Ownership of the returned serial passes from the callback to the library, so the callback must
   make a new integer for each token and not return a shared one. */
void TS_RESP_CTX_set_serial_cb(TS_RESP_CTX* ctx, TS_serial_cb cb, void* data);
/* Replace the clock through this when time comes from elsewhere; the callback must fill both
   seconds and microseconds before it returns 1. */
void TS_RESP_CTX_set_time_cb(TS_RESP_CTX* ctx, TS_time_cb cb, void* data);
/* The callback is called with NULL data, whatever is stored here. */
void TS_RESP_CTX_set_extension_cb(TS_RESP_CTX* ctx, TS_extension_cb cb, void* data);
/* For the callbacks: status and failure bits of the response being built. */
int TS_RESP_CTX_set_status_info(TS_RESP_CTX* ctx, int status, const char* text);
/* As above, only while the status is still "granted". */
int TS_RESP_CTX_set_status_info_cond(TS_RESP_CTX* ctx, int status, const char* text);
/* Takes one bit number, such as TS_INFO_BAD_REQUEST (2). Call it again for a second bit, since
   joining two numbers with | would name a different bit. */
int TS_RESP_CTX_add_failure_info(TS_RESP_CTX* ctx, int failure);
/* Lets a callback look at the request being answered. It is lent, so the callback must not free it
   or keep it for later. */
TS_REQ* TS_RESP_CTX_get_request(TS_RESP_CTX* ctx);
TS_TST_INFO* TS_RESP_CTX_get_tst_info(TS_RESP_CTX* ctx);
/* Answers one DER request read from req_bio: a response (a refusal has
 * status 2 and its failure bits), or NULL when none could be made. Every
 * token gets serial 1 unless a serial callback is installed. */
TS_RESP* TS_RESP_create_response(TS_RESP_CTX* ctx, BIO* req_bio);

/* ---- Responder configuration ---- */

/* PEM files of the signing certificate, extra certificates and key. */
X509* TS_CONF_load_cert(const char* file);
/* The stack and the certificates in it belong to the caller, so free it with the certificate free
   function and not just the stack. */
STACK_OF(X509) * TS_CONF_load_certs(const char* file);
EVP_PKEY* TS_CONF_load_key(const char* file, const char* pass);
/* The section given, or the "default_tsa" of section "tsa". */
const char* TS_CONF_get_tsa_section(CONF* conf, const char* section);
/* Each reads one key of the section into ctx; 1 or 0. A non-NULL value
 * argument overrides the key. */
int TS_CONF_set_serial(CONF* conf, const char* section, TS_serial_cb cb, TS_RESP_CTX* ctx);
int TS_CONF_set_default_engine(const char* name);
int TS_CONF_set_crypto_device(CONF* conf, const char* section, const char* device);
int TS_CONF_set_signer_cert(CONF* conf, const char* section, const char* cert, TS_RESP_CTX* ctx);
int TS_CONF_set_certs(CONF* conf, const char* section, const char* certs, TS_RESP_CTX* ctx);
/* The passphrase is an argument of its own, for a key file that is encrypted; key itself is a file
   name, not key data. */
int TS_CONF_set_signer_key(CONF* conf, const char* section, const char* key, const char* pass,
                           TS_RESP_CTX* ctx);
int TS_CONF_set_signer_digest(CONF* conf, const char* section, const char* md, TS_RESP_CTX* ctx);
int TS_CONF_set_def_policy(CONF* conf, const char* section, const char* policy, TS_RESP_CTX* ctx);
/* This and the functions after it have no override argument, so their values come from the
   configuration section alone. */
int TS_CONF_set_policies(CONF* conf, const char* section, TS_RESP_CTX* ctx);
int TS_CONF_set_digests(CONF* conf, const char* section, TS_RESP_CTX* ctx);
int TS_CONF_set_accuracy(CONF* conf, const char* section, TS_RESP_CTX* ctx);
int TS_CONF_set_clock_precision_digits(CONF* conf, const char* section, TS_RESP_CTX* ctx);
/* Controls the TS_RESP_FLAG_ORDERING bit; the TSA name and certificate chain settings control the
   other two flags. */
int TS_CONF_set_ordering(CONF* conf, const char* section, TS_RESP_CTX* ctx);
int TS_CONF_set_tsa_name(CONF* conf, const char* section, TS_RESP_CTX* ctx);
int TS_CONF_set_ess_cert_id_chain(CONF* conf, const char* section, TS_RESP_CTX* ctx);
/* The digest chosen here also chooses the attribute's version, with SHA-1 leading to version 1 as
   in TS_RESP_CTX_set_ess_cert_id_digest. */
int TS_CONF_set_ess_cert_id_digest(CONF* conf, const char* section, TS_RESP_CTX* ctx);

/* ---- Verification ---- */

typedef struct TS_verify_ctx TS_VERIFY_CTX;

/* The checks a verification runs. */
#define TS_VERIFY_FLAG_SIGNATURE 0x01
#define TS_VERIFY_FLAG_VERSION 0x02
/* Compares the token's policy with the one expected, which matters when a policy states the terms
   under which the time was taken. */
#define TS_VERIFY_FLAG_POLICY 0x04
#define TS_VERIFY_FLAG_IMPRINT 0x08
/* Hashes the data itself, read from the BIO given to TS_VERIFY_CTX_set_data, whereas the imprint
   check compares a digest computed beforehand. */
#define TS_VERIFY_FLAG_DATA 0x10
#define TS_VERIFY_FLAG_NONCE 0x20
#define TS_VERIFY_FLAG_SIGNER 0x40
#define TS_VERIFY_FLAG_TSA_NAME 0x80

TS_VERIFY_CTX* TS_VERIFY_CTX_new(void);
void TS_VERIFY_CTX_init(TS_VERIFY_CTX* ctx);
void TS_VERIFY_CTX_free(TS_VERIFY_CTX* ctx);
/* Releases what the context holds but keeps the context, so it can be filled again;
   TS_VERIFY_CTX_free ends its life as well. */
void TS_VERIFY_CTX_cleanup(TS_VERIFY_CTX* ctx);
/* Replaces the whole set, while TS_VERIFY_CTX_add_flags joins bits to it. Starting from 0x6E,
   setting 0x01 leaves just the signature check, but adding 0x01 gives 0x6F and keeps the others. */
int TS_VERIFY_CTX_set_flags(TS_VERIFY_CTX* ctx, int f);
int TS_VERIFY_CTX_add_flags(TS_VERIFY_CTX* ctx, int f);
/* The setters below take the value over and do NOT free the one they
 * replace: set each once, or clean the context up first. */
BIO* TS_VERIFY_CTX_set_data(TS_VERIFY_CTX* ctx, BIO* b);
/* The buffer must be allocated memory that the caller gives up, not a local array. The length goes
   with it because digest bytes may include zeros. */
unsigned char* TS_VERIFY_CTX_set_imprint(TS_VERIFY_CTX* ctx, unsigned char* hexstr, long len);
/* Holds the trusted roots for the signature check. As the context takes the store over, a caller
   that goes on using it needs a reference of its own first. */
X509_STORE* TS_VERIFY_CTX_set_store(TS_VERIFY_CTX* ctx, X509_STORE* s);
/* Extra certificates for finding the signer and building its chain, needed when the token does not
   include them. Being listed here does not make a certificate trusted; that comes from the store. */
STACK_OF(X509) * TS_VERIFY_CTX_set_certs(TS_VERIFY_CTX* ctx, STACK_OF(X509) * certs);
/* A context that checks a token against the request: version, policy (when
 * requested), imprint, nonce (when sent) and the TSA name in the token
 * (flags 0x6E). It does NOT check the token's signature or signer path:
 * add TS_VERIFY_FLAG_SIGNATURE (0x1) and a store, or a forged token passes. */
TS_VERIFY_CTX* TS_REQ_to_TS_VERIFY_CTX(TS_REQ* req, TS_VERIFY_CTX* ctx);
/* Use this for a full answer from the authority, since it covers the status as well as the token. */
int TS_RESP_verify_response(TS_VERIFY_CTX* ctx, TS_RESP* response);
/* For a token stored without its response: there is no status to look at, so the checks chosen in
   ctx are what decides. */
int TS_RESP_verify_token(TS_VERIFY_CTX* ctx, PKCS7* token);
/* 1 when the token's one signer verifies to store and its ESS attribute
 * names it; *signer_out (when given) gets a new reference to the signer. */
int TS_RESP_verify_signature(PKCS7* token, STACK_OF(X509) * certs, X509_STORE* store,
                             X509** signer_out);

/* Text dumps; the small printers write one value each. */
int TS_REQ_print_bio(BIO* bio, TS_REQ* a);
int TS_RESP_print_bio(BIO* bio, TS_RESP* a);
int TS_STATUS_INFO_print_bio(BIO* bio, TS_STATUS_INFO* a);
int TS_TST_INFO_print_bio(BIO* bio, TS_TST_INFO* a);
int TS_MSG_IMPRINT_print_bio(BIO* bio, TS_MSG_IMPRINT* msg);
/* "0x" and the upper-case hexadecimal value; -1 when it does not convert. */
int TS_ASN1_INTEGER_print_bio(BIO* bio, const ASN1_INTEGER* num);
int TS_OBJ_print_bio(BIO* bio, const ASN1_OBJECT* obj);
int TS_ext_print_bio(BIO* bio, const STACK_OF(X509_EXTENSION) * extensions);
int TS_X509_ALGOR_print_bio(BIO* bio, const X509_ALGOR* alg);

/* Function codes. */
#define TS_F_TS_CHECK_IMPRINTS 100
/* Numbered in the order of the list, unlike a list sorted by name. The highest code is 157, so a
   new function takes 158. */
#define TS_F_TS_CHECK_NONCES 101
#define TS_F_TS_CHECK_POLICY 102
#define TS_F_TS_CHECK_SIGNING_CERTS 103
#define TS_F_TS_CHECK_STATUS_INFO 104
#define TS_F_TS_GET_STATUS_TEXT 105
#define TS_F_TS_RESP_VERIFY_SIGNATURE 106
#define TS_F_TS_VERIFY_CERT 109
#define TS_F_DEF_SERIAL_CB 110
#define TS_F_DEF_TIME_CB 111
#define TS_F_ESS_ADD_SIGNING_CERT 112
#define TS_F_ESS_CERT_ID_NEW_INIT 113
#define TS_F_ESS_SIGNING_CERT_NEW_INIT 114
#define TS_F_TS_ACCURACY_SET_MICROS 115
#define TS_F_TS_ACCURACY_SET_MILLIS 116
#define TS_F_TS_ACCURACY_SET_SECONDS 117
#define TS_F_TS_MSG_IMPRINT_SET_ALGO 118
#define TS_F_TS_REQ_SET_MSG_IMPRINT 119
#define TS_F_TS_REQ_SET_NONCE 120
#define TS_F_TS_REQ_SET_POLICY_ID 121
#define TS_F_TS_RESP_CREATE_RESPONSE 122
#define TS_F_TS_RESP_CREATE_TST_INFO 123
#define TS_F_TS_RESP_CTX_ADD_FAILURE_INFO 124
#define TS_F_TS_RESP_CTX_ADD_MD 125
#define TS_F_TS_RESP_CTX_ADD_POLICY 126
#define TS_F_TS_RESP_CTX_NEW 127
#define TS_F_TS_RESP_CTX_SET_ACCURACY 128
#define TS_F_TS_RESP_CTX_SET_CERTS 129
#define TS_F_TS_RESP_CTX_SET_DEF_POLICY 130
#define TS_F_TS_RESP_CTX_SET_SIGNER_CERT 131
#define TS_F_TS_RESP_CTX_SET_STATUS_INFO 132
#define TS_F_TS_RESP_GET_POLICY 133
#define TS_F_TS_RESP_SET_GENTIME_WITH_PRECISION 134
#define TS_F_TS_RESP_SET_STATUS_INFO 135
#define TS_F_TS_RESP_SIGN 136
#define TS_F_TS_TST_INFO_SET_ACCURACY 137
#define TS_F_TS_TST_INFO_SET_MSG_IMPRINT 138
#define TS_F_TS_TST_INFO_SET_NONCE 139
#define TS_F_TS_TST_INFO_SET_POLICY_ID 140
#define TS_F_TS_TST_INFO_SET_SERIAL 141
#define TS_F_TS_TST_INFO_SET_TIME 142
#define TS_F_TS_TST_INFO_SET_TSA 143
#define TS_F_TS_VERIFY_CTX_NEW 144
#define TS_F_TS_COMPUTE_IMPRINT 145
#define TS_F_TS_CONF_SET_DEFAULT_ENGINE 146
#define TS_F_ESS_ADD_SIGNING_CERT_V2 147
#define TS_F_PKCS7_TO_TS_TST_INFO 148
#define TS_F_INT_TS_RESP_VERIFY_TOKEN 149
#define TS_F_TS_RESP_SET_TST_INFO 150
#define TS_F_TS_CONF_INVALID 151
#define TS_F_TS_CONF_LOOKUP_FAIL 152
#define TS_F_TS_CONF_LOAD_CERT 153
#define TS_F_TS_CONF_LOAD_CERTS 154
#define TS_F_TS_CONF_LOAD_KEY 155
#define TS_F_ESS_CERT_ID_V2_NEW_INIT 156
#define TS_F_ESS_SIGNING_CERT_V2_NEW_INIT 157

/* Reason codes. */
#define TS_R_CERTIFICATE_VERIFY_ERROR 100
/* Function and reason codes are separate series that overlap: 104 is TS_F_TS_CHECK_STATUS_INFO in
   one and TS_R_NONCE_MISMATCH in the other. The highest reason is 139, so the next is 140. */
#define TS_R_ESS_SIGNING_CERTIFICATE_ERROR 101
#define TS_R_INVALID_NULL_POINTER 102
#define TS_R_MESSAGE_IMPRINT_MISMATCH 103
#define TS_R_NONCE_MISMATCH 104
/* For a token without a nonce although one was expected; TS_R_NONCE_MISMATCH is for a nonce that
   differs. */
#define TS_R_NONCE_NOT_RETURNED 105
#define TS_R_NO_CONTENT 106
#define TS_R_NO_TIME_STAMP_TOKEN 107
#define TS_R_POLICY_MISMATCH 108
#define TS_R_SIGNATURE_FAILURE 109
#define TS_R_THERE_MUST_BE_ONE_SIGNER 110
#define TS_R_TSA_NAME_MISMATCH 111
#define TS_R_TSA_UNTRUSTED 112
#define TS_R_UNSUPPORTED_VERSION 113
#define TS_R_WRONG_CONTENT_TYPE 114
#define TS_R_COULD_NOT_SET_TIME 115
#define TS_R_ESS_ADD_SIGNING_CERT_ERROR 116
#define TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE 117
#define TS_R_PKCS7_ADD_SIGNATURE_ERROR 118
#define TS_R_PKCS7_ADD_SIGNED_ATTR_ERROR 119
#define TS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE 120
#define TS_R_RESPONSE_SETUP_ERROR 121
#define TS_R_TIME_SYSCALL_ERROR 122
#define TS_R_TST_INFO_SETUP_ERROR 123
#define TS_R_TS_DATASIGN 124
#define TS_R_UNACCEPTABLE_POLICY 125
#define TS_R_UNSUPPORTED_MD_ALGORITHM 126
#define TS_R_COULD_NOT_SET_ENGINE 127
#define TS_R_PKCS7_TO_TS_TST_INFO_FAILED 129
/* For a status that promises a token when there is none. TS_R_TOKEN_PRESENT is the opposite case,
   a refusal that still carries one. */
#define TS_R_TOKEN_NOT_PRESENT 130
#define TS_R_TOKEN_PRESENT 131
#define TS_R_BAD_PKCS7_TYPE 132
#define TS_R_BAD_TYPE 133
/* For a signature whose content is kept outside it. A time stamp token has to contain its
   TS_TST_INFO, or there is no time to read. */
#define TS_R_DETACHED_CONTENT 134
#define TS_R_VAR_BAD_VALUE 135
/* For a key that is absent from the section, while TS_R_VAR_BAD_VALUE is for one that is there
   with an unusable value. */
#define TS_R_CANNOT_FIND_CONFIG_VARIABLE 136
#define TS_R_CANNOT_LOAD_CERT 137
#define TS_R_CANNOT_LOAD_KEY 138
#define TS_R_ESS_ADD_SIGNING_CERT_V2_ERROR 139

#ifdef __cplusplus
}
#endif

#endif
