/* X.509 certificates. */
#ifndef TOLVANE_X509_H
#define TOLVANE_X509_H

#include "tolvane/types.h"
#include "tolvane/asn1.h"
#include "tolvane/evp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Small records shared by the PKI formats ---- */

/* Lists of object identifiers: trust settings, extended key usage. */
DEFINE_STACK_OF(ASN1_OBJECT);

/* An algorithm identifier: the algorithm and its optional parameter. */
struct X509_algor_st {
  ASN1_OBJECT* algorithm;
  ASN1_TYPE* parameter;
};
DEFINE_STACK_OF(X509_ALGOR);
/* A list of algorithm identifiers. */
typedef STACK_OF(X509_ALGOR) X509_ALGORS;

/* A digest and the algorithm that made it. */
typedef struct X509_sig_st {
  X509_ALGOR* algor;
  ASN1_OCTET_STRING* digest;
} X509_SIG;

/* A validity period. */
typedef struct X509_val_st {
  ASN1_TIME* notBefore;
  ASN1_TIME* notAfter;
} X509_VAL;

const ASN1_ITEM* X509_ALGOR_item(void);
const ASN1_ITEM* X509_ALGORS_item(void);
const ASN1_ITEM* X509_SIG_item(void);
const ASN1_ITEM* X509_VAL_item(void);

/* The signed public key and challenge of the SPKAC format. */
typedef struct Netscape_spkac_st {
  X509_PUBKEY* pubkey;
  ASN1_IA5STRING* challenge;
} NETSCAPE_SPKAC;

typedef struct Netscape_spki_st {
  NETSCAPE_SPKAC* spkac;
  X509_ALGOR sig_algor;
  ASN1_BIT_STRING* signature;
} NETSCAPE_SPKI;

const ASN1_ITEM* NETSCAPE_SPKAC_item(void);
NETSCAPE_SPKAC* NETSCAPE_SPKAC_new(void);
void NETSCAPE_SPKAC_free(NETSCAPE_SPKAC* a);
NETSCAPE_SPKAC* d2i_NETSCAPE_SPKAC(NETSCAPE_SPKAC** a, const unsigned char** in, long len);
int i2d_NETSCAPE_SPKAC(NETSCAPE_SPKAC* a, unsigned char** out);
const ASN1_ITEM* NETSCAPE_SPKI_item(void);
NETSCAPE_SPKI* NETSCAPE_SPKI_new(void);
void NETSCAPE_SPKI_free(NETSCAPE_SPKI* a);
NETSCAPE_SPKI* d2i_NETSCAPE_SPKI(NETSCAPE_SPKI** a, const unsigned char** in, long len);
int i2d_NETSCAPE_SPKI(NETSCAPE_SPKI* a, unsigned char** out);
/* The record as text: key algorithm and key, challenge, signature. 1. */
int NETSCAPE_SPKI_print(BIO* out, NETSCAPE_SPKI* spki);
/* Signs spkac: the signature's length, or 0. */
int NETSCAPE_SPKI_sign(NETSCAPE_SPKI* x, EVP_PKEY* pkey, const EVP_MD* md);
/* 1 valid, 0 invalid, -1 error. */
int NETSCAPE_SPKI_verify(NETSCAPE_SPKI* a, EVP_PKEY* r);
/* 0 when the record or its spkac is NULL. */
int NETSCAPE_SPKI_set_pubkey(NETSCAPE_SPKI* x, EVP_PKEY* pkey);
/* The key with a new reference; NULL when the record or its spkac is NULL. */
EVP_PKEY* NETSCAPE_SPKI_get_pubkey(NETSCAPE_SPKI* x);
/* From base64 text without line breaks (len <= 0: the text's length). */
NETSCAPE_SPKI* NETSCAPE_SPKI_b64_decode(const char* str, int len);
/* A new NUL-terminated base64 text without line breaks. */
char* NETSCAPE_SPKI_b64_encode(NETSCAPE_SPKI* spki);

X509_ALGOR* X509_ALGOR_new(void);
void X509_ALGOR_free(X509_ALGOR* a);
X509_ALGOR* d2i_X509_ALGOR(X509_ALGOR** a, const unsigned char** in, long len);
int i2d_X509_ALGOR(X509_ALGOR* a, unsigned char** out);
X509_ALGORS* d2i_X509_ALGORS(X509_ALGORS** a, const unsigned char** in, long len);
int i2d_X509_ALGORS(X509_ALGORS* a, unsigned char** out);
X509_SIG* X509_SIG_new(void);
void X509_SIG_free(X509_SIG* a);
X509_SIG* d2i_X509_SIG(X509_SIG** a, const unsigned char** in, long len);
int i2d_X509_SIG(X509_SIG* a, unsigned char** out);
X509_VAL* X509_VAL_new(void);
void X509_VAL_free(X509_VAL* a);
X509_VAL* d2i_X509_VAL(X509_VAL** a, const unsigned char** in, long len);
int i2d_X509_VAL(X509_VAL* a, unsigned char** out);

/* Takes over the object and the value; ptype 0 leaves the parameter alone,
 * -1 removes it. 1 on success, 0 on failure. */
int X509_ALGOR_set0(X509_ALGOR* alg, ASN1_OBJECT* aobj, int ptype, void* pval);
/* Stores what is asked; ptype -1 (and no value) for an absent parameter. */
void X509_ALGOR_get0(const ASN1_OBJECT** paobj, int* pptype, const void** ppval,
                     const X509_ALGOR* algor);
/* The digest's object, and a NULL parameter unless the digest wants none. */
void X509_ALGOR_set_md(X509_ALGOR* alg, const EVP_MD* md);
/* 0 when both name the same algorithm with equal parameters. */
int X509_ALGOR_cmp(const X509_ALGOR* a, const X509_ALGOR* b);
int X509_ALGOR_copy(X509_ALGOR* dest, const X509_ALGOR* src);

/* The field pointers themselves. */
void X509_SIG_get0(const X509_SIG* sig, const X509_ALGOR** palg,
                   const ASN1_OCTET_STRING** pdigest);
void X509_SIG_getm(X509_SIG* sig, X509_ALGOR** palg, ASN1_OCTET_STRING** pdigest);

/* ---- Certificates, CRLs and names: records of the certificate code ---- */

typedef struct x509_st X509;
typedef struct X509_crl_st X509_CRL;
typedef struct X509_name_st X509_NAME;
typedef struct X509_name_entry_st X509_NAME_ENTRY;
DEFINE_STACK_OF(X509);
DEFINE_STACK_OF(X509_NAME);
DEFINE_STACK_OF(X509_NAME_ENTRY);

/* ---- Distinguished names ---- */

const ASN1_ITEM* X509_NAME_item(void);
const ASN1_ITEM* X509_NAME_ENTRY_item(void);
X509_NAME* X509_NAME_new(void);
void X509_NAME_free(X509_NAME* a);
X509_NAME* X509_NAME_dup(X509_NAME* a);
/* Reads at most 1 MiB; the name keeps the bytes it was read from. */
X509_NAME* d2i_X509_NAME(X509_NAME** a, const unsigned char** in, long len);
/* Re-encodes a changed name first. */
int i2d_X509_NAME(X509_NAME* a, unsigned char** out);
X509_NAME_ENTRY* X509_NAME_ENTRY_new(void);
void X509_NAME_ENTRY_free(X509_NAME_ENTRY* a);
X509_NAME_ENTRY* X509_NAME_ENTRY_dup(X509_NAME_ENTRY* a);
X509_NAME_ENTRY* d2i_X509_NAME_ENTRY(X509_NAME_ENTRY** a, const unsigned char** in, long len);
int i2d_X509_NAME_ENTRY(X509_NAME_ENTRY* a, unsigned char** out);

/* Stores a copy of name at *xn (freeing the old one); 1 or 0. */
int X509_NAME_set(X509_NAME** xn, X509_NAME* name);
/* The name's DER, refreshed when changed; 0 when it cannot be encoded. */
int X509_NAME_get0_der(X509_NAME* nm, const unsigned char** pder, size_t* pderlen);

int X509_NAME_entry_count(const X509_NAME* name);
X509_NAME_ENTRY* X509_NAME_get_entry(const X509_NAME* name, int loc);
/* The first index after lastpos with that object; -1 none, -2 unknown NID. */
int X509_NAME_get_index_by_NID(X509_NAME* name, int nid, int lastpos);
int X509_NAME_get_index_by_OBJ(X509_NAME* name, const ASN1_OBJECT* obj, int lastpos);
/* The first value with that object, NUL-terminated in buf (cut to len - 1
 * bytes); without buf its length. -1 when there is none. */
int X509_NAME_get_text_by_NID(X509_NAME* name, int nid, char* buf, int len);
int X509_NAME_get_text_by_OBJ(X509_NAME* name, const ASN1_OBJECT* obj, char* buf, int len);
/* Takes the entry out; the caller owns it. */
X509_NAME_ENTRY* X509_NAME_delete_entry(X509_NAME* name, int loc);
/* Inserts a copy at loc (-1: at the end). set 0 starts a new RDN, -1 joins
 * the RDN before, other values the RDN at loc. */
int X509_NAME_add_entry(X509_NAME* name, const X509_NAME_ENTRY* ne, int loc, int set);
int X509_NAME_add_entry_by_OBJ(X509_NAME* name, const ASN1_OBJECT* obj, int type, const unsigned char* bytes,
                               int len, int loc, int set);
int X509_NAME_add_entry_by_NID(X509_NAME* name, int nid, int type, const unsigned char* bytes, int len, int loc,
                               int set);
int X509_NAME_add_entry_by_txt(X509_NAME* name, const char* field, int type, const unsigned char* bytes, int len,
                               int loc, int set);
/* Fill *ne, or a new entry when ne or *ne is NULL (stored back through ne). */
X509_NAME_ENTRY* X509_NAME_ENTRY_create_by_OBJ(X509_NAME_ENTRY** ne, const ASN1_OBJECT* obj, int type,
                                               const unsigned char* bytes, int len);
X509_NAME_ENTRY* X509_NAME_ENTRY_create_by_NID(X509_NAME_ENTRY** ne, int nid, int type,
                                               const unsigned char* bytes, int len);
X509_NAME_ENTRY* X509_NAME_ENTRY_create_by_txt(X509_NAME_ENTRY** ne, const char* field, int type,
                                               const unsigned char* bytes, int len);
int X509_NAME_ENTRY_set_object(X509_NAME_ENTRY* ne, const ASN1_OBJECT* obj);
/* An MBSTRING_ type picks the string type for the entry's object; -1 keeps
 * the type, -2 takes the narrowest printable one; len -1: strlen. */
int X509_NAME_ENTRY_set_data(X509_NAME_ENTRY* ne, int type, const unsigned char* bytes, int len);
ASN1_OBJECT* X509_NAME_ENTRY_get_object(const X509_NAME_ENTRY* ne);
ASN1_STRING* X509_NAME_ENTRY_get_data(const X509_NAME_ENTRY* ne);
/* The index of the entry's RDN. */
int X509_NAME_ENTRY_set(const X509_NAME_ENTRY* ne);

/* Compares the canonical forms (case, blanks and string type of text
 * values do not count); -2 when a name cannot be encoded. */
int X509_NAME_cmp(const X509_NAME* a, const X509_NAME* b);
/* SHA-1 of the canonical form, its first four bytes little-endian. */
unsigned long X509_NAME_hash(X509_NAME* x);
/* MD5 of the DER, its first four bytes little-endian. */
unsigned long X509_NAME_hash_old(X509_NAME* x);
/* "/type=value" per entry, into buf (len bytes) or, without buf, a new
 * text; NULL on failure. */
char* X509_NAME_oneline(const X509_NAME* a, char* buf, int size);
/* The one-line form with ", " between the entries; 1 or 0. */
int X509_NAME_print(BIO* bp, const X509_NAME* name, int obase);

/* ---- Extensions ---- */

/* An object, a critical flag and the DER of the value. Extension lists are
 * stacks of them that own their elements. */
typedef struct X509_extension_st X509_EXTENSION;
DEFINE_STACK_OF(X509_EXTENSION);
typedef STACK_OF(X509_EXTENSION) X509_EXTENSIONS;

const ASN1_ITEM* X509_EXTENSION_item(void);
const ASN1_ITEM* X509_EXTENSIONS_item(void);
X509_EXTENSION* X509_EXTENSION_new(void);
void X509_EXTENSION_free(X509_EXTENSION* a);
X509_EXTENSION* X509_EXTENSION_dup(X509_EXTENSION* a);
X509_EXTENSION* d2i_X509_EXTENSION(X509_EXTENSION** a, const unsigned char** in, long len);
int i2d_X509_EXTENSION(X509_EXTENSION* a, unsigned char** out);
X509_EXTENSIONS* d2i_X509_EXTENSIONS(X509_EXTENSIONS** a, const unsigned char** in, long len);
int i2d_X509_EXTENSIONS(X509_EXTENSIONS* a, unsigned char** out);

/* Fill *ex, or a new extension when ex or *ex is NULL (stored back through
 * ex): a copy of the object and of the data's bytes. */
X509_EXTENSION* X509_EXTENSION_create_by_OBJ(X509_EXTENSION** ex, const ASN1_OBJECT* obj, int crit,
                                             ASN1_OCTET_STRING* data);
X509_EXTENSION* X509_EXTENSION_create_by_NID(X509_EXTENSION** ex, int nid, int crit, ASN1_OCTET_STRING* data);
int X509_EXTENSION_set_object(X509_EXTENSION* ex, const ASN1_OBJECT* obj);
int X509_EXTENSION_set_critical(X509_EXTENSION* ex, int crit);
int X509_EXTENSION_set_data(X509_EXTENSION* ex, ASN1_OCTET_STRING* data);
ASN1_OBJECT* X509_EXTENSION_get_object(X509_EXTENSION* ex);
ASN1_OCTET_STRING* X509_EXTENSION_get_data(X509_EXTENSION* ne);
/* 1 when critical, else 0. */
int X509_EXTENSION_get_critical(const X509_EXTENSION* ex);

/* 0 for a NULL list. */
int X509v3_get_ext_count(const STACK_OF(X509_EXTENSION)* x);
/* The first index after lastpos with that object; -1 none, -2 unknown NID. */
int X509v3_get_ext_by_NID(const STACK_OF(X509_EXTENSION)* x, int nid, int lastpos);
int X509v3_get_ext_by_OBJ(const STACK_OF(X509_EXTENSION)* x, const ASN1_OBJECT* obj, int lastpos);
/* The first index after lastpos that is critical (crit nonzero) or not. */
int X509v3_get_ext_by_critical(const STACK_OF(X509_EXTENSION)* x, int crit, int lastpos);
X509_EXTENSION* X509v3_get_ext(const STACK_OF(X509_EXTENSION)* x, int loc);
/* Takes the extension out; the caller owns it. */
X509_EXTENSION* X509v3_delete_ext(STACK_OF(X509_EXTENSION)* x, int loc);
/* Inserts a copy at loc (out of range: at the end), creating the list at
 * *x when there is none; the list or NULL (a list passed in stays as it
 * was). */
STACK_OF(X509_EXTENSION)* X509v3_add_ext(STACK_OF(X509_EXTENSION)** x, X509_EXTENSION* ex, int loc);

/* ---- Certificates ---- */

/* The to-be-signed part and the trust settings of a certificate. */
typedef struct x509_cinf_st X509_CINF;
typedef struct x509_cert_aux_st X509_CERT_AUX;

const ASN1_ITEM* X509_item(void);
/* A new certificate holds one reference. */
X509* X509_new(void);
/* Drops a reference; the last one frees the certificate. */
void X509_free(X509* a);
X509* X509_dup(X509* a);
/* The certificate keeps the DER of its to-be-signed part until signed. */
X509* d2i_X509(X509** a, const unsigned char** in, long len);
int i2d_X509(X509* a, unsigned char** out);
/* 1 when a reference was added to one that already had one. */
int X509_up_ref(X509* x);
const ASN1_ITEM* X509_CINF_item(void);
X509_CINF* X509_CINF_new(void);
void X509_CINF_free(X509_CINF* a);
X509_CINF* d2i_X509_CINF(X509_CINF** a, const unsigned char** in, long len);
int i2d_X509_CINF(X509_CINF* a, unsigned char** out);
/* Encodes the to-be-signed part afresh, not from the DER it was read from. */
int i2d_re_X509_tbs(X509* x, unsigned char** pp);
const ASN1_ITEM* X509_CERT_AUX_item(void);
X509_CERT_AUX* X509_CERT_AUX_new(void);
void X509_CERT_AUX_free(X509_CERT_AUX* a);
X509_CERT_AUX* d2i_X509_CERT_AUX(X509_CERT_AUX** a, const unsigned char** in, long len);
int i2d_X509_CERT_AUX(X509_CERT_AUX* a, unsigned char** out);
/* The certificate followed by its trust settings, when it has any. */
X509* d2i_X509_AUX(X509** a, const unsigned char** pp, long length);
int i2d_X509_AUX(X509* a, unsigned char** pp);

int X509_set_ex_data(X509* r, int idx, void* arg);
void* X509_get_ex_data(X509* r, int idx);

/* Version 0 is version 1 (the field is then left out). */
long X509_get_version(const X509* x);
int X509_set_version(X509* x, long version);
ASN1_INTEGER* X509_get_serialNumber(X509* x);
const ASN1_INTEGER* X509_get0_serialNumber(const X509* x);
int X509_set_serialNumber(X509* x, ASN1_INTEGER* serial);
X509_NAME* X509_get_issuer_name(const X509* x);
X509_NAME* X509_get_subject_name(const X509* x);
/* Store copies of the name. */
int X509_set_issuer_name(X509* x, X509_NAME* name);
int X509_set_subject_name(X509* x, X509_NAME* name);
const ASN1_TIME* X509_get0_notBefore(const X509* x);
const ASN1_TIME* X509_get0_notAfter(const X509* x);
/* The same fields, to be changed in place (the interface's names for the
   two "getm" forms). */
ASN1_TIME* X509_get_notBefore(const X509* x);
ASN1_TIME* X509_get_notAfter(const X509* x);
#define X509_getm_notBefore X509_get_notBefore
#define X509_getm_notAfter X509_get_notAfter
int X509_set1_notBefore(X509* x, const ASN1_TIME* tm);
int X509_set1_notAfter(X509* x, const ASN1_TIME* tm);
X509_PUBKEY* X509_get_X509_PUBKEY(const X509* x);
/* The key without a reference; NULL when it could not be decoded. */
EVP_PKEY* X509_get0_pubkey(const X509* x);
/* The key with a new reference. */
EVP_PKEY* X509_get_pubkey(X509* x);
/* Copies domain parameters from the nearest key above in chain into the
 * keys below it that lack them, and into pkey (or null). */
int X509_get_pubkey_parameters(EVP_PKEY* pkey, STACK_OF(X509)* chain);
int X509_set_pubkey(X509* x, EVP_PKEY* pkey);
ASN1_BIT_STRING* X509_get0_pubkey_bitstr(const X509* x);
const STACK_OF(X509_EXTENSION)* X509_get0_extensions(const X509* x);
void X509_get0_uids(const X509* x, const ASN1_BIT_STRING** piuid, const ASN1_BIT_STRING** psuid);
/* The algorithm inside the signed part. */
const X509_ALGOR* X509_get0_tbs_sigalg(const X509* x);
/* The signature and the algorithm beside it. */
void X509_get0_signature(const ASN1_BIT_STRING** psig, const X509_ALGOR** palg, const X509* x);
int X509_get_signature_nid(const X509* x);
int X509_get_signature_type(const X509* x);
/* The signature facts that the extension cache computes; 1 when valid. */
int X509_get_signature_info(X509* x, int* mdnid, int* pknid, int* secbits, uint32_t* flags);

/* Trust settings: the record is made on first need. */
int X509_trusted(const X509* x);
/* NULL bytes remove the value; len -1: strlen. */
int X509_alias_set1(X509* x, const unsigned char* name, int len);
int X509_keyid_set1(X509* x, const unsigned char* id, int len);
unsigned char* X509_alias_get0(X509* x, int* len);
unsigned char* X509_keyid_get0(X509* x, int* len);
/* Appends a copy; a NULL object only makes the (empty) trust list. */
int X509_add1_trust_object(X509* x, const ASN1_OBJECT* obj);
int X509_add1_reject_object(X509* x, const ASN1_OBJECT* obj);
void X509_trust_clear(X509* x);
void X509_reject_clear(X509* x);
STACK_OF(ASN1_OBJECT)* X509_get0_trust_objects(X509* x);
STACK_OF(ASN1_OBJECT)* X509_get0_reject_objects(X509* x);

/* The certificate's extension list, over the X509v3_ operations; changes
 * are signed with the certificate. */
int X509_get_ext_count(const X509* x);
int X509_get_ext_by_NID(const X509* x, int nid, int lastpos);
int X509_get_ext_by_OBJ(const X509* x, const ASN1_OBJECT* obj, int lastpos);
int X509_get_ext_by_critical(const X509* x, int crit, int lastpos);
X509_EXTENSION* X509_get_ext(const X509* x, int loc);
X509_EXTENSION* X509_delete_ext(X509* x, int loc);
int X509_add_ext(X509* x, X509_EXTENSION* ex, int loc);
/* The decoded value of the extension of that NID (through its method). */
void* X509_get_ext_d2i(const X509* x, int nid, int* crit, int* idx);
int X509_add1_ext_i2d(X509* x, int nid, void* value, int crit, unsigned long flags);

/* ---- Times ---- */

/* -1 when ctm lies at or before cmp_time (now when NULL), 1 after it, 0 for
 * a time other than YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ, or a failure. */
int X509_cmp_time(const ASN1_TIME* ctm, time_t* cmp_time);
int X509_cmp_current_time(const ASN1_TIME* ctm);
/* s (a new time when NULL) set to in_tm (now when NULL) plus the offsets;
 * a UTCTime or GeneralizedTime keeps its form. NULL on failure. */
ASN1_TIME* X509_time_adj_ex(ASN1_TIME* s, int offset_day, long offset_sec, time_t* in_tm);
ASN1_TIME* X509_time_adj(ASN1_TIME* s, long offset_sec, time_t* in_tm);
ASN1_TIME* X509_gmtime_adj(ASN1_TIME* s, long adj);

/* ---- Comparison, search and key checks ---- */

/* 0 when equal: the fingerprints, then the signed parts as now encoded (a
 * certificate that cannot be encoded equals no other). */
int X509_cmp(const X509* a, const X509* b);
int X509_issuer_and_serial_cmp(const X509* a, const X509* b);
int X509_issuer_name_cmp(const X509* a, const X509* b);
int X509_subject_name_cmp(const X509* a, const X509* b);
int X509_CRL_cmp(const X509_CRL* a, const X509_CRL* b);
int X509_CRL_match(const X509_CRL* a, const X509_CRL* b);
/* MD5 of the issuer's one-line text and the serial's bytes, little-endian. */
unsigned long X509_issuer_and_serial_hash(X509* a);
unsigned long X509_issuer_name_hash(X509* x);
unsigned long X509_subject_name_hash(X509* x);
unsigned long X509_issuer_name_hash_old(X509* x);
unsigned long X509_subject_name_hash_old(X509* x);
X509* X509_find_by_issuer_and_serial(STACK_OF(X509)* sk, X509_NAME* name, ASN1_INTEGER* serial);
X509* X509_find_by_subject(STACK_OF(X509)* sk, X509_NAME* name);
/* 1 when k is the private half of the certificate's key. */
int X509_check_private_key(const X509* x, const EVP_PKEY* k);
/* A new stack of the same certificates, each with one more reference. */
STACK_OF(X509)* X509_chain_up_ref(STACK_OF(X509)* chain);

/* ---- Signing, digests and stream coding ---- */

/* Sign the current content (the saved encoding is dropped): the
 * signature's length, or 0. */
int X509_sign(X509* x, EVP_PKEY* pkey, const EVP_MD* md);
int X509_sign_ctx(X509* x, EVP_MD_CTX* ctx);
/* 1 valid, 0 invalid (also when the two algorithm fields differ), -1 error. */
int X509_verify(X509* a, EVP_PKEY* r);
int X509_digest(const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len);
/* The digest of the public key's bit string content. */
int X509_pubkey_digest(const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len);
int X509_NAME_digest(const X509_NAME* data, const EVP_MD* type, unsigned char* md, unsigned int* len);
X509* d2i_X509_bio(BIO* bp, X509** x509);
int i2d_X509_bio(BIO* bp, X509* x509);
/* Keys and key information as DER on streams; the writers wipe the
 * encoding of a private key once written. */
RSA* d2i_RSAPrivateKey_bio(BIO* bp, RSA** rsa);
int i2d_RSAPrivateKey_bio(BIO* bp, RSA* rsa);
RSA* d2i_RSAPublicKey_bio(BIO* bp, RSA** rsa);
int i2d_RSAPublicKey_bio(BIO* bp, RSA* rsa);
RSA* d2i_RSA_PUBKEY_bio(BIO* bp, RSA** rsa);
int i2d_RSA_PUBKEY_bio(BIO* bp, RSA* rsa);
DSA* d2i_DSAPrivateKey_bio(BIO* bp, DSA** dsa);
int i2d_DSAPrivateKey_bio(BIO* bp, DSA* dsa);
DSA* d2i_DSA_PUBKEY_bio(BIO* bp, DSA** dsa);
int i2d_DSA_PUBKEY_bio(BIO* bp, DSA* dsa);
EC_KEY* d2i_EC_PUBKEY_bio(BIO* bp, EC_KEY** eckey);
int i2d_EC_PUBKEY_bio(BIO* bp, EC_KEY* eckey);
EC_KEY* d2i_ECPrivateKey_bio(BIO* bp, EC_KEY** eckey);
int i2d_ECPrivateKey_bio(BIO* bp, EC_KEY* eckey);
X509_SIG* d2i_PKCS8_bio(BIO* bp, X509_SIG** p8);
int i2d_PKCS8_bio(BIO* bp, X509_SIG* p8);
PKCS8_PRIV_KEY_INFO* d2i_PKCS8_PRIV_KEY_INFO_bio(BIO* bp, PKCS8_PRIV_KEY_INFO** p8inf);
int i2d_PKCS8_PRIV_KEY_INFO_bio(BIO* bp, PKCS8_PRIV_KEY_INFO* p8inf);
EVP_PKEY* d2i_PrivateKey_bio(BIO* bp, EVP_PKEY** a);
int i2d_PrivateKey_bio(BIO* bp, EVP_PKEY* pkey);
EVP_PKEY* d2i_PUBKEY_bio(BIO* bp, EVP_PKEY** a);
int i2d_PUBKEY_bio(BIO* bp, EVP_PKEY* pkey);
/* The key as PKCS#8 private-key information. */
int i2d_PKCS8PrivateKeyInfo_bio(BIO* bp, EVP_PKEY* key);

/* The OCSP family's HTTP exchange. */
typedef struct ocsp_req_ctx_st OCSP_REQ_CTX;
/* Drive the exchange once and decode the body: 1 done, -1 not yet, 0 error. */
int X509_http_nbio(OCSP_REQ_CTX* rctx, X509** pcert);
int X509_CRL_http_nbio(OCSP_REQ_CTX* rctx, X509_CRL** pcrl);

/* The kind of a certificate's key, what it may do and what signed it. */
#define EVP_PK_RSA 0x0001
#define EVP_PK_DSA 0x0002
#define EVP_PK_DH 0x0004
#define EVP_PK_EC 0x0008
#define EVP_PKT_SIGN 0x0010
#define EVP_PKT_ENC 0x0020
#define EVP_PKT_EXCH 0x0040
#define EVP_PKS_RSA 0x0100
#define EVP_PKS_DSA 0x0200
#define EVP_PKS_EC 0x0400
/* The bits for pkey, or the certificate's own key when pkey is NULL. */
int X509_certificate_type(const X509* x, const EVP_PKEY* pkey);

/* The Suite B check of a chain (the leaf x, or the chain's first element
 * when x is NULL) under the verification flags 0x10000 (128-bit level:
 * P-256), 0x20000 (192-bit: P-384) or both: 0, or the verification code,
 * the depth at fault stored through perror_depth. */
int X509_chain_check_suiteb(int* perror_depth, X509* x, STACK_OF(X509)* chain, unsigned long flags);
/* The Suite B check of a CRL's signature with its issuer's key under the
 * same flags: 0, or the verification code. */
int X509_CRL_check_suiteb(X509_CRL* crl, EVP_PKEY* pk, unsigned long flags);

/* ---- Holder records of the PEM reader ---- */

/* A private key as read from a PEM stream. */
typedef struct private_key_st {
  int version;
  X509_ALGOR* key_algor;
  ASN1_OCTET_STRING* encoded_key;
  EVP_PKEY* decoded_key;
  int key_length;
  char* key_bytes;
  int key_bytes_owned; /* nonzero: key_bytes is freed with the record */
  EVP_CIPHER_INFO cipher_info;
} X509_PKEY;

/* One entry of a PEM stream; it owns every member. */
typedef struct X509_info_st {
  X509* cert;
  X509_CRL* crl;
  X509_PKEY* private_key;
  EVP_CIPHER_INFO cipher_info;
  int encrypted_length;
  char* encrypted_data; /* an encrypted key that was not decrypted */
} X509_INFO;
DEFINE_STACK_OF(X509_INFO);

X509_PKEY* X509_PKEY_new(void);
void X509_PKEY_free(X509_PKEY* a);
X509_INFO* X509_INFO_new(void);
void X509_INFO_free(X509_INFO* a);

/* ---- The Netscape certificate sequence ---- */

typedef struct Netscape_certificate_sequence {
  ASN1_OBJECT* type;
  STACK_OF(X509)* certs; /* optional */
} NETSCAPE_CERT_SEQUENCE;

const ASN1_ITEM* NETSCAPE_CERT_SEQUENCE_item(void);
/* A new record already names its type (nsCertSequence). */
NETSCAPE_CERT_SEQUENCE* NETSCAPE_CERT_SEQUENCE_new(void);
void NETSCAPE_CERT_SEQUENCE_free(NETSCAPE_CERT_SEQUENCE* a);
NETSCAPE_CERT_SEQUENCE* d2i_NETSCAPE_CERT_SEQUENCE(NETSCAPE_CERT_SEQUENCE** a, const unsigned char** in,
                                                   long len);
int i2d_NETSCAPE_CERT_SEQUENCE(NETSCAPE_CERT_SEQUENCE* a, unsigned char** out);

/* ---- Names as text ---- */

/* Separators: the field 0x000F0000. */
#define XN_FLAG_SEP_MASK (0xfUL << 16)
#define XN_FLAG_COMPAT 0UL
#define XN_FLAG_SEP_COMMA_PLUS (1UL << 16)
#define XN_FLAG_SEP_CPLUS_SPC (2UL << 16)
#define XN_FLAG_SEP_SPLUS_SPC (3UL << 16)
#define XN_FLAG_SEP_MULTILINE (4UL << 16)
#define XN_FLAG_DN_REV (1UL << 20)
/* Field names: the field 0x00600000. */
#define XN_FLAG_FN_MASK (0x3UL << 21)
#define XN_FLAG_FN_SN 0UL
#define XN_FLAG_FN_LN (1UL << 21)
#define XN_FLAG_FN_OID (2UL << 21)
#define XN_FLAG_FN_NONE (3UL << 21)
#define XN_FLAG_SPC_EQ (1UL << 23)
#define XN_FLAG_DUMP_UNKNOWN_FIELDS (1UL << 24)
#define XN_FLAG_FN_ALIGN (1UL << 25)

/* The usual forms: RFC 2253, one line, several lines. */
#define XN_FLAG_RFC2253 \
  (ASN1_STRFLGS_RFC2253 | XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_DN_REV | XN_FLAG_FN_SN | XN_FLAG_DUMP_UNKNOWN_FIELDS)
#define XN_FLAG_ONELINE \
  (ASN1_STRFLGS_RFC2253 | ASN1_STRFLGS_ESC_QUOTE | XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_SPC_EQ | XN_FLAG_FN_SN)
#define XN_FLAG_MULTILINE \
  (ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_MSB | XN_FLAG_SEP_MULTILINE | XN_FLAG_SPC_EQ | XN_FLAG_FN_LN | \
   XN_FLAG_FN_ALIGN)

/* The name after indent spaces under the name and string flags: the
 * characters written, or -1. Flags 0 (XN_FLAG_COMPAT): X509_NAME_print's
 * result. */
int X509_NAME_print_ex(BIO* out, const X509_NAME* nm, int indent, unsigned long flags);

/* ---- Public keys: the SubjectPublicKeyInfo record ---- */

const ASN1_ITEM* X509_PUBKEY_item(void);
X509_PUBKEY* X509_PUBKEY_new(void);
void X509_PUBKEY_free(X509_PUBKEY* a);
X509_PUBKEY* d2i_X509_PUBKEY(X509_PUBKEY** a, const unsigned char** in, long len);
int i2d_X509_PUBKEY(X509_PUBKEY* a, unsigned char** out);

/* Replaces *x with a record built from the key (which it references). */
int X509_PUBKEY_set(X509_PUBKEY** x, EVP_PKEY* pkey);
/* The record's key, no new reference; NULL (with the reason queued) when
 * its key could not be decoded. */
EVP_PKEY* X509_PUBKEY_get0(X509_PUBKEY* key);
/* The same with a new reference for the caller. */
EVP_PKEY* X509_PUBKEY_get(X509_PUBKEY* key);
/* Takes over the algorithm object, its parameter and, when penc is given,
 * the key bytes (allocated with CRYPTO_malloc). 1, or 0 when the algorithm
 * cannot be set. */
int X509_PUBKEY_set0_param(X509_PUBKEY* pub, ASN1_OBJECT* aobj, int ptype, void* pval,
                           unsigned char* penc, int penclen);
/* Lends the algorithm object, the key bytes with their length (pk and
 * ppklen together) and the algorithm record; each out-pointer may be NULL. */
int X509_PUBKEY_get0_param(ASN1_OBJECT** ppkalg, const unsigned char** pk, int* ppklen,
                           X509_ALGOR** pa, X509_PUBKEY* pub);

/* Public keys of any type, and of RSA, DSA and EC keys, as DER
 * SubjectPublicKeyInfo. A failed read leaves *pp where it was. */
EVP_PKEY* d2i_PUBKEY(EVP_PKEY** a, const unsigned char** pp, long length);
int i2d_PUBKEY(EVP_PKEY* a, unsigned char** pp);
RSA* d2i_RSA_PUBKEY(RSA** a, const unsigned char** pp, long length);
int i2d_RSA_PUBKEY(RSA* a, unsigned char** pp);
DSA* d2i_DSA_PUBKEY(DSA** a, const unsigned char** pp, long length);
int i2d_DSA_PUBKEY(DSA* a, unsigned char** pp);
EC_KEY* d2i_EC_PUBKEY(EC_KEY** a, const unsigned char** pp, long length);
int i2d_EC_PUBKEY(EC_KEY* a, unsigned char** pp);

/* ---- Attributes ---- */

/* An object with a set of values of any type. Attribute lists are stacks of
 * them that own their elements. */
typedef struct x509_attributes_st X509_ATTRIBUTE;
DEFINE_STACK_OF(X509_ATTRIBUTE);

const ASN1_ITEM* X509_ATTRIBUTE_item(void);
X509_ATTRIBUTE* X509_ATTRIBUTE_new(void);
void X509_ATTRIBUTE_free(X509_ATTRIBUTE* a);
X509_ATTRIBUTE* X509_ATTRIBUTE_dup(X509_ATTRIBUTE* a);
X509_ATTRIBUTE* d2i_X509_ATTRIBUTE(X509_ATTRIBUTE** a, const unsigned char** in, long len);
int i2d_X509_ATTRIBUTE(X509_ATTRIBUTE* a, unsigned char** out);

/* One value of type atrtype, taking over value; NULL on failure (nothing
 * taken over then). */
X509_ATTRIBUTE* X509_ATTRIBUTE_create(int nid, int atrtype, void* value);
/* Fill *attr, or a new attribute when attr or *attr is NULL (stored back
 * through attr); the object is copied and one value added as by
 * X509_ATTRIBUTE_set1_data. */
X509_ATTRIBUTE* X509_ATTRIBUTE_create_by_OBJ(X509_ATTRIBUTE** attr, const ASN1_OBJECT* obj, int atrtype,
                                             const void* data, int len);
X509_ATTRIBUTE* X509_ATTRIBUTE_create_by_NID(X509_ATTRIBUTE** attr, int nid, int atrtype, const void* data,
                                             int len);
X509_ATTRIBUTE* X509_ATTRIBUTE_create_by_txt(X509_ATTRIBUTE** attr, const char* atrname, int type,
                                             const unsigned char* bytes, int len);
int X509_ATTRIBUTE_set1_object(X509_ATTRIBUTE* attr, const ASN1_OBJECT* obj);
/* Appends a value: a string of attrtype from the bytes (an MBSTRING_ type
 * picks the string type for the attribute's object), or with len -1 a copy
 * of the value that data points to. Type 0 adds no value. */
int X509_ATTRIBUTE_set1_data(X509_ATTRIBUTE* attr, int attrtype, const void* data, int len);
int X509_ATTRIBUTE_count(const X509_ATTRIBUTE* attr);
ASN1_OBJECT* X509_ATTRIBUTE_get0_object(X509_ATTRIBUTE* attr);
ASN1_TYPE* X509_ATTRIBUTE_get0_type(X509_ATTRIBUTE* attr, int idx);
/* The inner value at idx when it is of type atrtype (never BOOLEAN or
 * NULL); the last argument is not used. */
void* X509_ATTRIBUTE_get0_data(X509_ATTRIBUTE* attr, int idx, int atrtype, void* data);

/* -1 for a NULL list. */
int X509at_get_attr_count(const STACK_OF(X509_ATTRIBUTE)* x);
/* The first index after lastpos with that object; -1 none, -2 unknown NID. */
int X509at_get_attr_by_NID(const STACK_OF(X509_ATTRIBUTE)* x, int nid, int lastpos);
int X509at_get_attr_by_OBJ(const STACK_OF(X509_ATTRIBUTE)* sk, const ASN1_OBJECT* obj,
                           int lastpos);
X509_ATTRIBUTE* X509at_get_attr(const STACK_OF(X509_ATTRIBUTE)* x, int loc);
/* Takes the attribute out; the caller owns it. */
X509_ATTRIBUTE* X509at_delete_attr(STACK_OF(X509_ATTRIBUTE)* x, int loc);
/* Appends a copy, creating the list at *x when there is none; the list or
 * NULL (a list passed in stays as it was). */
STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr(STACK_OF(X509_ATTRIBUTE)** x, X509_ATTRIBUTE* attr);
STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr_by_OBJ(STACK_OF(X509_ATTRIBUTE)** x, const ASN1_OBJECT* obj,
                                                  int type, const unsigned char* bytes, int len);
STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr_by_NID(STACK_OF(X509_ATTRIBUTE)** x, int nid, int type,
                                                  const unsigned char* bytes, int len);
STACK_OF(X509_ATTRIBUTE)* X509at_add1_attr_by_txt(STACK_OF(X509_ATTRIBUTE)** x, const char* attrname,
                                                  int type, const unsigned char* bytes, int len);
/* The value of type type of the attribute with that object; lastpos -2
 * asks that the attribute be the only one, -3 also that it hold one value. */
void* X509at_get0_data_by_OBJ(const STACK_OF(X509_ATTRIBUTE)* x, const ASN1_OBJECT* obj, int lastpos,
                              int type);

/* ---- PKCS#8 private-key information ---- */

const ASN1_ITEM* PKCS8_PRIV_KEY_INFO_item(void);
PKCS8_PRIV_KEY_INFO* PKCS8_PRIV_KEY_INFO_new(void);
/* Wipes the encoded key before releasing it. */
void PKCS8_PRIV_KEY_INFO_free(PKCS8_PRIV_KEY_INFO* a);
PKCS8_PRIV_KEY_INFO* d2i_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO** a, const unsigned char** in, long len);
int i2d_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO* a, unsigned char** out);

/* Sets the version (when 0 or more), the algorithm (object and parameter
 * taken over) and, when penc is given, takes over the encoded key. */
int PKCS8_pkey_set0(PKCS8_PRIV_KEY_INFO* priv, ASN1_OBJECT* aobj, int version, int ptype, void* pval,
                    unsigned char* penc, int penclen);
/* Lends the algorithm object, the key bytes with their length (pk and
 * ppklen together) and the algorithm record; each out-pointer may be NULL. */
int PKCS8_pkey_get0(const ASN1_OBJECT** ppkalg, const unsigned char** pk, int* ppklen, const X509_ALGOR** pa,
                    const PKCS8_PRIV_KEY_INFO* p8);
const STACK_OF(X509_ATTRIBUTE)* PKCS8_pkey_get0_attrs(const PKCS8_PRIV_KEY_INFO* p8);
int PKCS8_pkey_add1_attr_by_NID(PKCS8_PRIV_KEY_INFO* p8, int nid, int type, const unsigned char* bytes,
                                int len);

/* A key from the information through its type's key-encoding method. */
EVP_PKEY* EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO* p8);
PKCS8_PRIV_KEY_INFO* EVP_PKEY2PKCS8(const EVP_PKEY* pkey);

/* A key's attribute list, over the X509at_ operations. */
int EVP_PKEY_get_attr_count(const EVP_PKEY* key);
int EVP_PKEY_get_attr_by_NID(const EVP_PKEY* key, int nid, int lastpos);
int EVP_PKEY_get_attr_by_OBJ(const EVP_PKEY* key, const ASN1_OBJECT* obj, int lastpos);
X509_ATTRIBUTE* EVP_PKEY_get_attr(const EVP_PKEY* key, int loc);
X509_ATTRIBUTE* EVP_PKEY_delete_attr(EVP_PKEY* key, int loc);
int EVP_PKEY_add1_attr(EVP_PKEY* key, X509_ATTRIBUTE* attr);
int EVP_PKEY_add1_attr_by_OBJ(EVP_PKEY* key, const ASN1_OBJECT* obj, int type, const unsigned char* bytes,
                              int len);
int EVP_PKEY_add1_attr_by_NID(EVP_PKEY* key, int nid, int type, const unsigned char* bytes, int len);
int EVP_PKEY_add1_attr_by_txt(EVP_PKEY* key, const char* attrname, int type, const unsigned char* bytes,
                              int len);

/* ---- Password-based-encryption parameters ---- */

#define PKCS5_SALT_LEN 8
#define PKCS5_DEFAULT_ITER 2048

/* PKCS#5 v1.5 parameters. */
typedef struct PBEPARAM_st {
  ASN1_OCTET_STRING* salt;
  ASN1_INTEGER* iter;
} PBEPARAM;

/* PBES2: the key-derivation function and the encryption scheme. */
typedef struct PBE2PARAM_st {
  X509_ALGOR* keyfunc;
  X509_ALGOR* encryption;
} PBE2PARAM;

typedef struct PBKDF2PARAM_st {
  ASN1_TYPE* salt; /* an OCTET STRING, the only form supported */
  ASN1_INTEGER* iter;
  ASN1_INTEGER* keylength; /* optional */
  X509_ALGOR* prf;         /* optional; hmacWithSHA1 when absent */
} PBKDF2PARAM;

typedef struct SCRYPT_PARAMS_st {
  ASN1_OCTET_STRING* salt;
  ASN1_INTEGER* costParameter;
  ASN1_INTEGER* blockSize;
  ASN1_INTEGER* parallelizationParameter;
  ASN1_INTEGER* keyLength; /* optional */
} SCRYPT_PARAMS;

const ASN1_ITEM* PBEPARAM_item(void);
PBEPARAM* PBEPARAM_new(void);
void PBEPARAM_free(PBEPARAM* a);
PBEPARAM* d2i_PBEPARAM(PBEPARAM** a, const unsigned char** in, long len);
int i2d_PBEPARAM(PBEPARAM* a, unsigned char** out);
const ASN1_ITEM* PBE2PARAM_item(void);
PBE2PARAM* PBE2PARAM_new(void);
void PBE2PARAM_free(PBE2PARAM* a);
PBE2PARAM* d2i_PBE2PARAM(PBE2PARAM** a, const unsigned char** in, long len);
int i2d_PBE2PARAM(PBE2PARAM* a, unsigned char** out);
const ASN1_ITEM* PBKDF2PARAM_item(void);
PBKDF2PARAM* PBKDF2PARAM_new(void);
void PBKDF2PARAM_free(PBKDF2PARAM* a);
PBKDF2PARAM* d2i_PBKDF2PARAM(PBKDF2PARAM** a, const unsigned char** in, long len);
int i2d_PBKDF2PARAM(PBKDF2PARAM* a, unsigned char** out);
const ASN1_ITEM* SCRYPT_PARAMS_item(void);
SCRYPT_PARAMS* SCRYPT_PARAMS_new(void);
void SCRYPT_PARAMS_free(SCRYPT_PARAMS* a);
SCRYPT_PARAMS* d2i_SCRYPT_PARAMS(SCRYPT_PARAMS** a, const unsigned char** in, long len);
int i2d_SCRYPT_PARAMS(SCRYPT_PARAMS* a, unsigned char** out);

/* Algorithm identifiers of the schemes. An iteration count of 0 or less
 * means 2048, a salt length of 0 means 8, and a NULL salt (or IV) random
 * bytes. */
int PKCS5_pbe_set0_algor(X509_ALGOR* algor, int alg, int iter, const unsigned char* salt, int saltlen);
X509_ALGOR* PKCS5_pbe_set(int alg, int iter, const unsigned char* salt, int saltlen);
/* prf_nid -1: the cipher's own choice, else hmacWithSHA256. */
X509_ALGOR* PKCS5_pbe2_set_iv(const EVP_CIPHER* cipher, int iter, unsigned char* salt, int saltlen,
                              unsigned char* aiv, int prf_nid);
X509_ALGOR* PKCS5_pbe2_set(const EVP_CIPHER* cipher, int iter, unsigned char* salt, int saltlen);
X509_ALGOR* PKCS5_pbe2_set_scrypt(const EVP_CIPHER* cipher, const unsigned char* salt, int saltlen,
                                  unsigned char* aiv, uint64_t N, uint64_t r, uint64_t p);
/* prf_nid 0 or 163 (hmacWithSHA1) writes no PRF; keylen 0 or less none. */
X509_ALGOR* PKCS5_pbkdf2_set(int iter, unsigned char* salt, int saltlen, int prf_nid, int keylen);

/* ---- Signature facts ---- */

#define X509_SIG_INFO_VALID 0x1
/* The signature algorithm may be used in TLS. */
#define X509_SIG_INFO_TLS 0x2

/* Copies the fields to the out-pointers given; the valid bit of flags. */
int X509_SIG_INFO_get(const X509_SIG_INFO* siginf, int* mdnid, int* pknid, int* secbits,
                      uint32_t* flags);
void X509_SIG_INFO_set(X509_SIG_INFO* siginf, int mdnid, int pknid, int secbits, uint32_t flags);

/* The bytes in hexadecimal, 18 a line, each line after a line end and the
 * indent. 1, or 0 when a write fails. */
int X509_signature_dump(BIO* bp, const ASN1_STRING* sig, int indent);

/* ---- CRLs and certificate requests ---- */

typedef struct x509_revoked_st X509_REVOKED;
typedef struct X509_crl_info_st X509_CRL_INFO;
typedef struct x509_crl_method_st X509_CRL_METHOD;
typedef struct X509_req_info_st X509_REQ_INFO;
typedef struct X509_req_st X509_REQ;
DEFINE_STACK_OF(X509_REVOKED);
DEFINE_STACK_OF(X509_CRL);

/* A method record made by X509_CRL_METHOD_new. */
#define X509_CRL_METHOD_DYNAMIC 1

const ASN1_ITEM* X509_REVOKED_item(void);
X509_REVOKED* X509_REVOKED_new(void);
void X509_REVOKED_free(X509_REVOKED* a);
X509_REVOKED* X509_REVOKED_dup(X509_REVOKED* a);
X509_REVOKED* d2i_X509_REVOKED(X509_REVOKED** a, const unsigned char** in, long len);
int i2d_X509_REVOKED(X509_REVOKED* a, unsigned char** out);
const ASN1_ITEM* X509_CRL_INFO_item(void);
X509_CRL_INFO* X509_CRL_INFO_new(void);
void X509_CRL_INFO_free(X509_CRL_INFO* a);
X509_CRL_INFO* d2i_X509_CRL_INFO(X509_CRL_INFO** a, const unsigned char** in, long len);
int i2d_X509_CRL_INFO(X509_CRL_INFO* a, unsigned char** out);
const ASN1_ITEM* X509_CRL_item(void);
X509_CRL* X509_CRL_new(void);
void X509_CRL_free(X509_CRL* a);
X509_CRL* X509_CRL_dup(X509_CRL* a);
X509_CRL* d2i_X509_CRL(X509_CRL** a, const unsigned char** in, long len);
int i2d_X509_CRL(X509_CRL* a, unsigned char** out);
/* Encodes the to-be-signed part afresh (the saved encoding is dropped). */
int i2d_re_X509_CRL_tbs(X509_CRL* crl, unsigned char** pp);
X509_CRL* d2i_X509_CRL_bio(BIO* bp, X509_CRL** crl);
int i2d_X509_CRL_bio(BIO* bp, X509_CRL* crl);

int X509_CRL_up_ref(X509_CRL* crl);
int X509_CRL_set_version(X509_CRL* x, long version);
int X509_CRL_set_issuer_name(X509_CRL* x, X509_NAME* name);
int X509_CRL_set1_lastUpdate(X509_CRL* x, const ASN1_TIME* tm);
int X509_CRL_set1_nextUpdate(X509_CRL* x, const ASN1_TIME* tm);
/* Sorts the entries by serial number and numbers them. 1. */
int X509_CRL_sort(X509_CRL* crl);
/* Appends the entry, which the CRL takes over. */
int X509_CRL_add0_revoked(X509_CRL* crl, X509_REVOKED* rev);
long X509_CRL_get_version(const X509_CRL* crl);
const ASN1_TIME* X509_CRL_get0_lastUpdate(const X509_CRL* crl);
const ASN1_TIME* X509_CRL_get0_nextUpdate(const X509_CRL* crl);
ASN1_TIME* X509_CRL_get_lastUpdate(X509_CRL* crl);
ASN1_TIME* X509_CRL_get_nextUpdate(X509_CRL* crl);
X509_NAME* X509_CRL_get_issuer(const X509_CRL* crl);
/* The entries in the order received (or sorted by X509_CRL_sort). */
STACK_OF(X509_REVOKED)* X509_CRL_get_REVOKED(X509_CRL* crl);
const STACK_OF(X509_EXTENSION)* X509_CRL_get0_extensions(const X509_CRL* crl);
void X509_CRL_get0_signature(const X509_CRL* crl, const ASN1_BIT_STRING** psig, const X509_ALGOR** palg);
int X509_CRL_get_signature_nid(const X509_CRL* crl);

/* Through the CRL's method: 1 valid, 0 invalid (or no verify operation). */
int X509_CRL_verify(X509_CRL* crl, EVP_PKEY* r);
/* 0 not listed, 1 revoked, 2 listed as removed from the CRL. */
int X509_CRL_get0_by_serial(X509_CRL* crl, X509_REVOKED** ret, ASN1_INTEGER* serial);
int X509_CRL_get0_by_cert(X509_CRL* crl, X509_REVOKED** ret, X509* x);

X509_CRL_METHOD* X509_CRL_METHOD_new(int (*crl_init)(X509_CRL* crl), int (*crl_free)(X509_CRL* crl),
                                     int (*crl_lookup)(X509_CRL* crl, X509_REVOKED** ret,
                                                       ASN1_INTEGER* ser, X509_NAME* issuer),
                                     int (*crl_verify)(X509_CRL* crl, EVP_PKEY* pk));
void X509_CRL_METHOD_free(X509_CRL_METHOD* m);
/* For CRLs created afterwards; NULL restores the built-in method. */
void X509_CRL_set_default_method(const X509_CRL_METHOD* meth);
void X509_CRL_set_meth_data(X509_CRL* crl, void* dat);
void* X509_CRL_get_meth_data(X509_CRL* crl);

const ASN1_INTEGER* X509_REVOKED_get0_serialNumber(const X509_REVOKED* x);
int X509_REVOKED_set_serialNumber(X509_REVOKED* x, ASN1_INTEGER* serial);
const ASN1_TIME* X509_REVOKED_get0_revocationDate(const X509_REVOKED* x);
int X509_REVOKED_set_revocationDate(X509_REVOKED* r, ASN1_TIME* tm);
const STACK_OF(X509_EXTENSION)* X509_REVOKED_get0_extensions(const X509_REVOKED* r);

/* The extension lists of CRLs and entries; none marks the encoding. */
int X509_CRL_get_ext_count(const X509_CRL* x);
int X509_CRL_get_ext_by_NID(const X509_CRL* x, int nid, int lastpos);
int X509_CRL_get_ext_by_OBJ(const X509_CRL* x, const ASN1_OBJECT* obj, int lastpos);
int X509_CRL_get_ext_by_critical(const X509_CRL* x, int crit, int lastpos);
X509_EXTENSION* X509_CRL_get_ext(const X509_CRL* x, int loc);
X509_EXTENSION* X509_CRL_delete_ext(X509_CRL* x, int loc);
int X509_CRL_add_ext(X509_CRL* x, X509_EXTENSION* ex, int loc);
void* X509_CRL_get_ext_d2i(const X509_CRL* x, int nid, int* crit, int* idx);
int X509_CRL_add1_ext_i2d(X509_CRL* x, int nid, void* value, int crit, unsigned long flags);
int X509_REVOKED_get_ext_count(const X509_REVOKED* x);
int X509_REVOKED_get_ext_by_NID(const X509_REVOKED* x, int nid, int lastpos);
int X509_REVOKED_get_ext_by_OBJ(const X509_REVOKED* x, const ASN1_OBJECT* obj, int lastpos);
int X509_REVOKED_get_ext_by_critical(const X509_REVOKED* x, int crit, int lastpos);
X509_EXTENSION* X509_REVOKED_get_ext(const X509_REVOKED* x, int loc);
X509_EXTENSION* X509_REVOKED_delete_ext(X509_REVOKED* x, int loc);
int X509_REVOKED_add_ext(X509_REVOKED* x, X509_EXTENSION* ex, int loc);
void* X509_REVOKED_get_ext_d2i(const X509_REVOKED* x, int nid, int* crit, int* idx);
int X509_REVOKED_add1_ext_i2d(X509_REVOKED* x, int nid, void* value, int crit, unsigned long flags);

/* Signs the to-be-signed part afresh: the signature length, or 0. */
int X509_CRL_sign(X509_CRL* x, EVP_PKEY* pkey, const EVP_MD* md);
int X509_CRL_sign_ctx(X509_CRL* x, EVP_MD_CTX* ctx);
/* A delta CRL of the entries newer lists and base does not, signed when
 * both skey and md are given; NULL (with the reason queued) when the two
 * are not full CRLs of one issuer and scope, newer the later. The flags
 * are not used. */
X509_CRL* X509_CRL_diff(X509_CRL* base, X509_CRL* newer, EVP_PKEY* skey, const EVP_MD* md, unsigned int flags);
/* SHA-1 gives the fingerprint kept from decoding when it is valid. */
int X509_CRL_digest(const X509_CRL* data, const EVP_MD* type, unsigned char* md, unsigned int* len);

const ASN1_ITEM* X509_REQ_INFO_item(void);
X509_REQ_INFO* X509_REQ_INFO_new(void);
void X509_REQ_INFO_free(X509_REQ_INFO* a);
X509_REQ_INFO* d2i_X509_REQ_INFO(X509_REQ_INFO** a, const unsigned char** in, long len);
int i2d_X509_REQ_INFO(X509_REQ_INFO* a, unsigned char** out);
const ASN1_ITEM* X509_REQ_item(void);
X509_REQ* X509_REQ_new(void);
void X509_REQ_free(X509_REQ* a);
X509_REQ* X509_REQ_dup(X509_REQ* a);
X509_REQ* d2i_X509_REQ(X509_REQ** a, const unsigned char** in, long len);
int i2d_X509_REQ(X509_REQ* a, unsigned char** out);
int i2d_re_X509_REQ_tbs(X509_REQ* req, unsigned char** pp);
X509_REQ* d2i_X509_REQ_bio(BIO* bp, X509_REQ** req);
int i2d_X509_REQ_bio(BIO* bp, X509_REQ* req);

long X509_REQ_get_version(const X509_REQ* req);
X509_NAME* X509_REQ_get_subject_name(const X509_REQ* req);
X509_PUBKEY* X509_REQ_get_X509_PUBKEY(X509_REQ* req);
EVP_PKEY* X509_REQ_get0_pubkey(X509_REQ* req);
EVP_PKEY* X509_REQ_get_pubkey(X509_REQ* req);
/* The setters mark the saved encoding modified. */
int X509_REQ_set_version(X509_REQ* x, long version);
int X509_REQ_set_subject_name(X509_REQ* x, X509_NAME* name);
int X509_REQ_set_pubkey(X509_REQ* x, EVP_PKEY* pkey);
void X509_REQ_get0_signature(const X509_REQ* req, const ASN1_BIT_STRING** psig, const X509_ALGOR** palg);
void X509_REQ_set0_signature(X509_REQ* req, ASN1_BIT_STRING* psig);
int X509_REQ_set1_signature_algo(X509_REQ* req, X509_ALGOR* palg);
int X509_REQ_get_signature_nid(const X509_REQ* req);

/* The attribute types that carry requested extensions: a list ending in 0,
 * not copied. */
int X509_REQ_extension_nid(int nid);
int* X509_REQ_get_extension_nids(void);
void X509_REQ_set_extension_nids(int* nids);
/* A new list from the first extension-request attribute, or NULL. */
STACK_OF(X509_EXTENSION)* X509_REQ_get_extensions(X509_REQ* req);
int X509_REQ_add_extensions_nid(X509_REQ* req, STACK_OF(X509_EXTENSION)* exts, int nid);
int X509_REQ_add_extensions(X509_REQ* req, STACK_OF(X509_EXTENSION)* exts);

int X509_REQ_get_attr_count(const X509_REQ* req);
int X509_REQ_get_attr_by_NID(const X509_REQ* req, int nid, int lastpos);
int X509_REQ_get_attr_by_OBJ(const X509_REQ* req, const ASN1_OBJECT* obj, int lastpos);
X509_ATTRIBUTE* X509_REQ_get_attr(const X509_REQ* req, int loc);
X509_ATTRIBUTE* X509_REQ_delete_attr(X509_REQ* req, int loc);
int X509_REQ_add1_attr(X509_REQ* req, X509_ATTRIBUTE* attr);
int X509_REQ_add1_attr_by_OBJ(X509_REQ* req, const ASN1_OBJECT* obj, int type, const unsigned char* bytes,
                              int len);
int X509_REQ_add1_attr_by_NID(X509_REQ* req, int nid, int type, const unsigned char* bytes, int len);
int X509_REQ_add1_attr_by_txt(X509_REQ* req, const char* attrname, int type, const unsigned char* bytes,
                              int len);

int X509_REQ_check_private_key(X509_REQ* x509, EVP_PKEY* pkey);
/* A self-signed certificate valid for days, signed with MD5. */
X509* X509_REQ_to_X509(X509_REQ* r, int days, EVP_PKEY* pkey);
/* A request for the certificate's subject and key, signed when pkey is
 * given. */
X509_REQ* X509_to_X509_REQ(X509* x, EVP_PKEY* pkey, const EVP_MD* md);

/* Signing re-encodes the to-be-signed part: the signature length, or 0. */
int X509_REQ_sign(X509_REQ* x, EVP_PKEY* pkey, const EVP_MD* md);
int X509_REQ_sign_ctx(X509_REQ* x, EVP_MD_CTX* ctx);
int X509_REQ_verify(X509_REQ* a, EVP_PKEY* r);
int X509_REQ_digest(const X509_REQ* data, const EVP_MD* type, unsigned char* md, unsigned int* len);

/* ---- Text dumps ---- */

/* Section flags of the certificate and request dumps: a set bit leaves the
 * section out. The extension printer reads its own bits from the same word. */
#define X509_FLAG_NO_HEADER 0x1UL
#define X509_FLAG_NO_VERSION 0x2UL
#define X509_FLAG_NO_SERIAL 0x4UL
#define X509_FLAG_NO_SIGNAME 0x8UL
#define X509_FLAG_NO_ISSUER 0x10UL
#define X509_FLAG_NO_VALIDITY 0x20UL
#define X509_FLAG_NO_SUBJECT 0x40UL
#define X509_FLAG_NO_PUBKEY 0x80UL
#define X509_FLAG_NO_EXTENSIONS 0x100UL
#define X509_FLAG_NO_SIGDUMP 0x200UL
#define X509_FLAG_NO_AUX 0x400UL
#define X509_FLAG_NO_ATTRIBUTES 0x800UL
#define X509_FLAG_NO_IDS 0x1000UL

/* Names in the style of X509_NAME_print_ex's flags (one field a line puts
 * them under their heading). 1, or 0 when a write fails. */
int X509_print_ex(BIO* bp, X509* x, unsigned long nmflags, unsigned long cflag);
int X509_print(BIO* bp, X509* x);
/* Write results are not examined: 1. */
int X509_CRL_print_ex(BIO* out, X509_CRL* x, unsigned long nmflag);
int X509_CRL_print(BIO* out, X509_CRL* x);
/* 1, or 0 with an error. */
int X509_REQ_print_ex(BIO* bp, X509_REQ* x, unsigned long nmflags, unsigned long cflag);
int X509_REQ_print(BIO* bp, X509_REQ* req);
/* The algorithm line, then the key type's own form or the hex dump of sig
 * (a line end alone without sig). */
int X509_signature_print(BIO* bp, const X509_ALGOR* sigalg, const ASN1_STRING* sig);
/* The SHA-1 hashes of the subject name and of the key bits, as OCSP
 * identifies a certificate: 1, or 0. */
int X509_ocspid_print(BIO* bp, X509* x);

/* ---- Errors (library 11) ---- */

/* Function codes. */
#define X509_F_ADD_CERT_DIR 100
#define X509_F_BY_FILE_CTRL 101
#define X509_F_DIR_CTRL 102
#define X509_F_GET_CERT_BY_SUBJECT 103
#define X509_F_X509V3_ADD_EXT 104
#define X509_F_X509_CRL_DIFF 105
#define X509_F_BUILD_CHAIN 106
#define X509_F_DANE_I2D 107
#define X509_F_X509_EXTENSION_CREATE_BY_NID 108
#define X509_F_X509_EXTENSION_CREATE_BY_OBJ 109
#define X509_F_X509_GET_PUBKEY_PARAMETERS 110
#define X509_F_X509_LOAD_CERT_FILE 111
#define X509_F_X509_LOAD_CRL_FILE 112
#define X509_F_X509_NAME_ADD_ENTRY 113
#define X509_F_X509_NAME_ENTRY_CREATE_BY_NID 114
#define X509_F_X509_NAME_ENTRY_SET_OBJECT 115
#define X509_F_X509_NAME_ONELINE 116
#define X509_F_X509_NAME_PRINT 117
#define X509_F_X509_PRINT_EX_FP 118
#define X509_F_X509_PUBKEY_GET0 119
#define X509_F_X509_PUBKEY_SET 120
#define X509_F_X509_REQ_PRINT_EX 121
#define X509_F_X509_REQ_PRINT_FP 122
#define X509_F_X509_REQ_TO_X509 123
#define X509_F_X509_STORE_ADD_CERT 124
#define X509_F_X509_STORE_ADD_CRL 125
#define X509_F_X509_TO_X509_REQ 126
#define X509_F_X509_VERIFY_CERT 127
#define X509_F_X509_CHECK_PRIVATE_KEY 128
#define X509_F_NETSCAPE_SPKI_B64_DECODE 129
#define X509_F_NETSCAPE_SPKI_B64_ENCODE 130
#define X509_F_X509_NAME_ENTRY_CREATE_BY_TXT 131
#define X509_F_X509_LOAD_CERT_CRL_FILE 132
#define X509_F_X509_TRUST_ADD 133
#define X509_F_X509_STORE_CTX_PURPOSE_INHERIT 134
#define X509_F_X509AT_ADD1_ATTR 135
#define X509_F_X509_ATTRIBUTE_CREATE_BY_NID 136
#define X509_F_X509_ATTRIBUTE_CREATE_BY_OBJ 137
#define X509_F_X509_ATTRIBUTE_SET1_DATA 138
#define X509_F_X509_ATTRIBUTE_GET0_DATA 139
#define X509_F_X509_ATTRIBUTE_CREATE_BY_TXT 140
#define X509_F_X509_TRUST_SET 141
#define X509_F_X509_STORE_CTX_NEW 142
#define X509_F_X509_STORE_CTX_INIT 143
#define X509_F_X509_REQ_CHECK_PRIVATE_KEY 144
#define X509_F_CHECK_POLICY 145
#define X509_F_X509_STORE_CTX_GET1_ISSUER 146
#define X509_F_X509_CRL_PRINT_FP 147
#define X509_F_X509_PUBKEY_DECODE 148
#define X509_F_CHECK_NAME_CONSTRAINTS 149
#define X509_F_X509_OBJECT_NEW 150
#define X509_F_I2D_X509_AUX 151
#define X509_F_LOOKUP_CERTS_SK 152
#define X509_F_NEW_DIR 153
#define X509_F_X509_CRL_METHOD_NEW 154
#define X509_F_X509_LOOKUP_NEW 155
#define X509_F_X509_NAME_CANON 156
#define X509_F_X509_STORE_ADD_LOOKUP 157
#define X509_F_X509_STORE_NEW 158
#define X509_F_X509_VERIFY_PARAM_NEW 159
#define X509_F_X509_LOOKUP_METH_NEW 160
#define X509_F_X509_PUBKEY_GET 161

/* Reason codes. */
#define X509_R_BAD_X509_FILETYPE 100
#define X509_R_CERT_ALREADY_IN_HASH_TABLE 101
#define X509_R_LOADING_CERT_DIR 103
#define X509_R_LOADING_DEFAULTS 104
#define X509_R_NO_CERT_SET_FOR_US_TO_VERIFY 105
#define X509_R_SHOULD_RETRY 106
#define X509_R_UNABLE_TO_FIND_PARAMETERS_IN_CHAIN 107
#define X509_R_UNABLE_TO_GET_CERTS_PUBLIC_KEY 108
#define X509_R_UNKNOWN_NID 109
#define X509_R_AKID_MISMATCH 110
#define X509_R_UNSUPPORTED_ALGORITHM 111
#define X509_R_WRONG_LOOKUP_TYPE 112
#define X509_R_INVALID_DIRECTORY 113
#define X509_R_CANT_CHECK_DH_KEY 114
#define X509_R_KEY_TYPE_MISMATCH 115
#define X509_R_KEY_VALUES_MISMATCH 116
#define X509_R_UNKNOWN_KEY_TYPE 117
#define X509_R_BASE64_DECODE_ERROR 118
#define X509_R_INVALID_FIELD_NAME 119
#define X509_R_UNKNOWN_TRUST_ID 120
#define X509_R_UNKNOWN_PURPOSE_ID 121
#define X509_R_WRONG_TYPE 122
#define X509_R_INVALID_TRUST 123
#define X509_R_METHOD_NOT_SUPPORTED 124
#define X509_R_PUBLIC_KEY_DECODE_ERROR 125
#define X509_R_PUBLIC_KEY_ENCODE_ERROR 126
#define X509_R_CRL_ALREADY_DELTA 127
#define X509_R_IDP_MISMATCH 128
#define X509_R_ISSUER_MISMATCH 129
#define X509_R_NO_CRL_NUMBER 130
#define X509_R_CRL_VERIFY_FAILURE 131
#define X509_R_NEWER_CRL_NOT_NEWER 132
#define X509_R_BAD_SELECTOR 133
#define X509_R_NAME_TOO_LONG 134
#define X509_R_NO_CERTIFICATE_FOUND 135
#define X509_R_NO_CERTIFICATE_OR_CRL_FOUND 136
#define X509_R_NO_CRL_FOUND 137
#define X509_R_INVALID_ATTRIBUTES 138

/* The default area of certificates and configuration files ("Quorza:"). */
const char* X509_get_default_cert_area(void);
/* The default places of trusted certificates and private keys, and the
   environment variables that override the certificate ones. */
const char* X509_get_default_private_dir(void);
const char* X509_get_default_cert_dir(void);
const char* X509_get_default_cert_file(void);
const char* X509_get_default_cert_dir_env(void);
const char* X509_get_default_cert_file_env(void);

#ifdef __cplusplus
}
#endif

#endif
