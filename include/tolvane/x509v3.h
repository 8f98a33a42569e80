/* X.509 v3 configuration helpers: name/value lists and their readers. */
#ifndef TOLVANE_X509V3_H
#define TOLVANE_X509V3_H

#include "tolvane/asn1.h"
#include "tolvane/conf.h"
#include "tolvane/safestack.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends a (name, value) record with copies of both (either may be NULL);
 * creates the list when *extlist is NULL. 1, or 0 with *extlist unchanged. */
int X509V3_add_value(const char* name, const char* value, STACK_OF(CONF_VALUE)** extlist);
/* Frees the record's name, value and section and the record. */
void X509V3_conf_free(CONF_VALUE* val);

int X509V3_add_value_uchar(const char* name, const unsigned char* value, STACK_OF(CONF_VALUE)** extlist);
/* Appends "TRUE" or "FALSE"; the _nf form appends nothing for 0 (and gives 1). */
int X509V3_add_value_bool(const char* name, int asn1_bool, STACK_OF(CONF_VALUE)** extlist);
int X509V3_add_value_bool_nf(const char* name, int asn1_bool, STACK_OF(CONF_VALUE)** extlist);
/* The integer's text (nothing, and 1, for a NULL integer). */
int X509V3_add_value_int(const char* name, const ASN1_INTEGER* aint, STACK_OF(CONF_VALUE)** extlist);

/* 1 with 0xFF or 0 stored for the accepted true and false words, else 0. */
int X509V3_get_value_bool(const CONF_VALUE* value, int* asn1_bool);
/* "name:value, name, ..." into a new list of records, or NULL. */
STACK_OF(CONF_VALUE)* X509V3_parse_list(const char* line);

/* ---- IP addresses from text ---- */

/* A new 4- or 16-byte string; NULL (no error) when the text is no address. */
ASN1_OCTET_STRING* a2i_IPADDRESS(const char* ipasc);
/* "address/mask": address then mask (8 or 32 bytes), both of one kind. */
ASN1_OCTET_STRING* a2i_IPADDRESS_NC(const char* ipasc);

/* ---- Extension methods ---- */

typedef struct v3_ext_method X509V3_EXT_METHOD;
struct v3_ext_ctx;

typedef void* (*X509V3_EXT_NEW)(void);
typedef void (*X509V3_EXT_FREE)(void* ext);
typedef void* (*X509V3_EXT_D2I)(void* ext, const unsigned char** in, long len);
typedef int (*X509V3_EXT_I2D)(void* ext, unsigned char** out);
typedef STACK_OF(CONF_VALUE)* (*X509V3_EXT_I2V)(const X509V3_EXT_METHOD* method, void* ext,
                                               STACK_OF(CONF_VALUE)* extlist);
typedef void* (*X509V3_EXT_V2I)(const X509V3_EXT_METHOD* method, struct v3_ext_ctx* ctx,
                                STACK_OF(CONF_VALUE)* values);
typedef char* (*X509V3_EXT_I2S)(const X509V3_EXT_METHOD* method, void* ext);
typedef void* (*X509V3_EXT_S2I)(const X509V3_EXT_METHOD* method, struct v3_ext_ctx* ctx, const char* str);
typedef int (*X509V3_EXT_I2R)(const X509V3_EXT_METHOD* method, void* ext, BIO* out, int indent);
typedef void* (*X509V3_EXT_R2I)(const X509V3_EXT_METHOD* method, struct v3_ext_ctx* ctx, const char* str);

/* How one extension's value is decoded, encoded, printed and read from
 * text. With it set, the item does the first four jobs. */
struct v3_ext_method {
  int ext_nid;
  int ext_flags;
  ASN1_ITEM_EXP* it;
  X509V3_EXT_NEW ext_new;
  X509V3_EXT_FREE ext_free;
  X509V3_EXT_D2I d2i;
  X509V3_EXT_I2D i2d;
  X509V3_EXT_I2S i2s;
  X509V3_EXT_S2I s2i;
  X509V3_EXT_I2V i2v;
  X509V3_EXT_V2I v2i;
  X509V3_EXT_I2R i2r;
  X509V3_EXT_R2I r2i;
  void* usr_data;
};

/* ext_flags */
#define X509V3_EXT_DYNAMIC 0x1
#define X509V3_EXT_MULTILINE 0x4

/* The built-in table first, then the methods added (kept in NID order);
 * NULL when neither has one. */
const X509V3_EXT_METHOD* X509V3_EXT_get_nid(int nid);
/* Adds a record by reference; it must outlive the list. */
int X509V3_EXT_add(X509V3_EXT_METHOD* ext);
/* Adds each record up to one whose ext_nid is -1; 0 at the first failure. */
int X509V3_EXT_add_list(X509V3_EXT_METHOD* extlist);
/* Adds a copy of nid_from's method under nid_to, owned by the list. */
int X509V3_EXT_add_alias(int nid_to, int nid_from);
/* Frees the added list and the copies in it. */
void X509V3_EXT_cleanup(void);
/* 1: the built-in table is always there. */
int X509V3_add_standard_extensions(void);

/* ---- Extension context and its configuration database ---- */

typedef struct X509V3_CONF_METHOD_st {
  char* (*get_string)(void* db, const char* section, const char* value);
  STACK_OF(CONF_VALUE)* (*get_section)(void* db, const char* section);
  void (*free_string)(void* db, char* string);
  void (*free_section)(void* db, STACK_OF(CONF_VALUE)* section);
} X509V3_CONF_METHOD;

#define X509V3_CTX_TEST 0x1
#define X509V3_CTX_REPLACE 0x2

typedef struct v3_ext_ctx {
  int flags;
  struct x509_st* issuer_cert;
  struct x509_st* subject_cert;
  struct X509_req_st* subject_req;
  struct X509_crl_st* crl;
  const X509V3_CONF_METHOD* db_meth;
  void* db;
} X509V3_CTX;

/* Bind a configuration object or a bare value table to the context. */
void X509V3_set_nconf(X509V3_CTX* ctx, CONF* conf);
void X509V3_set_conf_lhash(X509V3_CTX* ctx, TOLVANE_LHASH* lhash);
/* Lookups through the bound database: NULL with "operation not defined"
 * when nothing is bound. */
char* X509V3_get_string(X509V3_CTX* ctx, const char* name, const char* section);
STACK_OF(CONF_VALUE)* X509V3_get_section(X509V3_CTX* ctx, const char* section);
void X509V3_string_free(X509V3_CTX* ctx, char* str);
void X509V3_section_free(X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* section);

/* ---- General names ---- */

typedef struct otherName_st {
  ASN1_OBJECT* type_id;
  ASN1_TYPE* value;
} OTHERNAME;

typedef struct EDIPartyName_st {
  ASN1_STRING* nameAssigner;
  ASN1_STRING* partyName;
} EDIPARTYNAME;

#define GEN_OTHERNAME 0
#define GEN_EMAIL 1
#define GEN_DNS 2
#define GEN_X400 3
#define GEN_DIRNAME 4
#define GEN_EDIPARTY 5
#define GEN_URI 6
#define GEN_IPADD 7
#define GEN_RID 8

typedef struct GENERAL_NAME_st {
  int type;
  union {
    char* ptr;
    OTHERNAME* otherName;
    ASN1_IA5STRING* rfc822Name;
    ASN1_IA5STRING* dNSName;
    ASN1_STRING* x400Address;
    X509_NAME* directoryName;
    EDIPARTYNAME* ediPartyName;
    ASN1_IA5STRING* uniformResourceIdentifier;
    ASN1_OCTET_STRING* iPAddress;
    ASN1_OBJECT* registeredID;
    /* the same under shorter names */
    ASN1_OCTET_STRING* ip;
    X509_NAME* dirn;
    ASN1_IA5STRING* ia5;
    ASN1_OBJECT* rid;
    ASN1_TYPE* other;
  } d;
} GENERAL_NAME;

DEFINE_STACK_OF(GENERAL_NAME);
typedef STACK_OF(GENERAL_NAME) GENERAL_NAMES;
DEFINE_STACK_OF(GENERAL_NAMES);

GENERAL_NAME* GENERAL_NAME_new(void);
void GENERAL_NAME_free(GENERAL_NAME* a);
GENERAL_NAME* d2i_GENERAL_NAME(GENERAL_NAME** a, const unsigned char** in, long len);
int i2d_GENERAL_NAME(GENERAL_NAME* a, unsigned char** out);
const ASN1_ITEM* GENERAL_NAME_item(void);
GENERAL_NAME* GENERAL_NAME_dup(GENERAL_NAME* a);
/* 0 when equal (bytewise for the strings), non-zero otherwise; -1 for
 * different kinds. */
int GENERAL_NAME_cmp(GENERAL_NAME* a, GENERAL_NAME* b);

GENERAL_NAMES* GENERAL_NAMES_new(void);
void GENERAL_NAMES_free(GENERAL_NAMES* a);
GENERAL_NAMES* d2i_GENERAL_NAMES(GENERAL_NAMES** a, const unsigned char** in, long len);
int i2d_GENERAL_NAMES(GENERAL_NAMES* a, unsigned char** out);
const ASN1_ITEM* GENERAL_NAMES_item(void);

OTHERNAME* OTHERNAME_new(void);
void OTHERNAME_free(OTHERNAME* a);
OTHERNAME* d2i_OTHERNAME(OTHERNAME** a, const unsigned char** in, long len);
int i2d_OTHERNAME(OTHERNAME* a, unsigned char** out);
const ASN1_ITEM* OTHERNAME_item(void);
int OTHERNAME_cmp(OTHERNAME* a, OTHERNAME* b);

EDIPARTYNAME* EDIPARTYNAME_new(void);
void EDIPARTYNAME_free(EDIPARTYNAME* a);
EDIPARTYNAME* d2i_EDIPARTYNAME(EDIPARTYNAME** a, const unsigned char** in, long len);
int i2d_EDIPARTYNAME(EDIPARTYNAME* a, unsigned char** out);
const ASN1_ITEM* EDIPARTYNAME_item(void);

/* The name takes the value over (an old value is not freed). */
void GENERAL_NAME_set0_value(GENERAL_NAME* a, int type, void* value);
/* The value, lent; NULL for a type outside 0 to 8. */
void* GENERAL_NAME_get0_value(const GENERAL_NAME* a, int* ptype);
int GENERAL_NAME_set0_othername(GENERAL_NAME* gen, ASN1_OBJECT* oid, ASN1_TYPE* value);
int GENERAL_NAME_get0_otherName(const GENERAL_NAME* gen, ASN1_OBJECT** poid, ASN1_TYPE** pvalue);

/* ---- Extensions and their values ---- */

/* The method of the extension's object, NULL for an unknown object. */
const X509V3_EXT_METHOD* X509V3_EXT_get(X509_EXTENSION* ext);
/* A new value decoded from the extension, or NULL (unknown, undecodable). */
void* X509V3_EXT_d2i(X509_EXTENSION* ext);
/* The value of the extension of nid in the list. Without idx, *crit is -1
 * when absent and -2 when present more than once; with idx the search
 * starts after *idx and leaves the position found there (-1: none). */
void* X509V3_get_d2i(const STACK_OF(X509_EXTENSION)* x, int nid, int* crit, int* idx);

#define X509V3_ADD_OP_MASK 0xfUL
#define X509V3_ADD_DEFAULT 0UL
#define X509V3_ADD_APPEND 1UL
#define X509V3_ADD_REPLACE 2UL
#define X509V3_ADD_REPLACE_EXISTING 3UL
#define X509V3_ADD_KEEP_EXISTING 4UL
#define X509V3_ADD_DELETE 5UL
#define X509V3_ADD_SILENT 0x10
/* 1 done, 0 refused (or the value not encodable), -1 a list operation failed. */
int X509V3_add1_i2d(STACK_OF(X509_EXTENSION)** x, int nid, void* value, int crit, unsigned long flags);

/* Unknown or undecodable extensions in the printers */
#define X509V3_EXT_UNKNOWN_MASK (0xfUL << 16)
#define X509V3_EXT_DEFAULT 0UL
#define X509V3_EXT_ERROR_UNKNOWN (1UL << 16)
#define X509V3_EXT_PARSE_UNKNOWN (2UL << 16)
#define X509V3_EXT_DUMP_UNKNOWN (3UL << 16)

void X509V3_EXT_val_prn(BIO* out, STACK_OF(CONF_VALUE)* val, int indent, int ml);
/* 1, or 0 when the value could not be printed (flag says what happens to
 * extensions without a method or a decodable value). */
int X509V3_EXT_print(BIO* out, X509_EXTENSION* ext, unsigned long flag, int indent);
int X509V3_extensions_print(BIO* out, const char* title, const STACK_OF(X509_EXTENSION)* exts,
                            unsigned long flag, int indent);

/* ---- Extensions from configuration text ---- */

/* "critical," first, then "DER:" or "ASN1:" for a ready encoding, else the
 * short name's method over the value ("@section" for a list method). */
X509_EXTENSION* X509V3_EXT_nconf(CONF* conf, X509V3_CTX* ctx, const char* name, const char* value);
X509_EXTENSION* X509V3_EXT_nconf_nid(CONF* conf, X509V3_CTX* ctx, int ext_nid, const char* value);
X509_EXTENSION* X509V3_EXT_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* name, const char* value);
X509_EXTENSION* X509V3_EXT_conf_nid(TOLVANE_LHASH* conf, X509V3_CTX* ctx, int ext_nid, const char* value);
/* The value encoded through the NID's method into a new extension. */
X509_EXTENSION* X509V3_EXT_i2d(int ext_nid, int crit, void* ext_struc);
/* Each pair of the section as an extension appended to *sk (when sk is
 * given); with the context's flags X509V3_CTX_REPLACE, earlier ones of
 * the same object go first. */
int X509V3_EXT_add_nconf_sk(CONF* conf, X509V3_CTX* ctx, const char* section, STACK_OF(X509_EXTENSION)** sk);
/* The section's extensions added to the certificate's, the CRL's or (as its
 * extension request attribute) the request's list; with none, only built
 * and checked. 1, or 0 (a refused section leaves the record unchanged). */
int X509V3_EXT_add_nconf(CONF* conf, X509V3_CTX* ctx, const char* section, X509* cert);
int X509V3_EXT_CRL_add_nconf(CONF* conf, X509V3_CTX* ctx, const char* section, X509_CRL* crl);
int X509V3_EXT_REQ_add_nconf(CONF* conf, X509V3_CTX* ctx, const char* section, X509_REQ* req);
int X509V3_EXT_add_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* section, X509* cert);
int X509V3_EXT_CRL_add_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* section,
                            X509_CRL* crl);
int X509V3_EXT_REQ_add_conf(TOLVANE_LHASH* conf, X509V3_CTX* ctx, const char* section,
                            X509_REQ* req);
void X509V3_set_ctx(X509V3_CTX* ctx, X509* issuer, X509* subject, struct X509_req_st* req, X509_CRL* crl,
                    int flags);

/* ---- Authority key identifier, distribution points ---- */

typedef struct AUTHORITY_KEYID_st {
  ASN1_OCTET_STRING* keyid;
  GENERAL_NAMES* issuer;
  ASN1_INTEGER* serial;
} AUTHORITY_KEYID;

AUTHORITY_KEYID* AUTHORITY_KEYID_new(void);
void AUTHORITY_KEYID_free(AUTHORITY_KEYID* a);
AUTHORITY_KEYID* d2i_AUTHORITY_KEYID(AUTHORITY_KEYID** a, const unsigned char** in, long len);
int i2d_AUTHORITY_KEYID(AUTHORITY_KEYID* a, unsigned char** out);
const ASN1_ITEM* AUTHORITY_KEYID_item(void);

typedef struct DIST_POINT_NAME_st {
  int type; /* 0 full name, 1 name relative to the CRL issuer */
  union {
    GENERAL_NAMES* fullname;
    STACK_OF(X509_NAME_ENTRY)* relativename;
  } name;
  X509_NAME* dpname; /* the full directory name, not encoded */
} DIST_POINT_NAME;

typedef struct DIST_POINT_st {
  DIST_POINT_NAME* distpoint;
  ASN1_BIT_STRING* reasons;
  GENERAL_NAMES* CRLissuer;
  int dp_reasons; /* the reason flags, cached */
} DIST_POINT;

DEFINE_STACK_OF(DIST_POINT);
typedef STACK_OF(DIST_POINT) CRL_DIST_POINTS;

typedef struct ISSUING_DIST_POINT_st {
  DIST_POINT_NAME* distpoint;
  int onlyuser;
  int onlyCA;
  ASN1_BIT_STRING* onlysomereasons;
  int indirectCRL;
  int onlyattr;
} ISSUING_DIST_POINT;

DIST_POINT_NAME* DIST_POINT_NAME_new(void);
void DIST_POINT_NAME_free(DIST_POINT_NAME* a);
DIST_POINT_NAME* d2i_DIST_POINT_NAME(DIST_POINT_NAME** a, const unsigned char** in, long len);
int i2d_DIST_POINT_NAME(DIST_POINT_NAME* a, unsigned char** out);
const ASN1_ITEM* DIST_POINT_NAME_item(void);
DIST_POINT* DIST_POINT_new(void);
void DIST_POINT_free(DIST_POINT* a);
DIST_POINT* d2i_DIST_POINT(DIST_POINT** a, const unsigned char** in, long len);
int i2d_DIST_POINT(DIST_POINT* a, unsigned char** out);
const ASN1_ITEM* DIST_POINT_item(void);
CRL_DIST_POINTS* CRL_DIST_POINTS_new(void);
void CRL_DIST_POINTS_free(CRL_DIST_POINTS* a);
CRL_DIST_POINTS* d2i_CRL_DIST_POINTS(CRL_DIST_POINTS** a, const unsigned char** in, long len);
int i2d_CRL_DIST_POINTS(CRL_DIST_POINTS* a, unsigned char** out);
const ASN1_ITEM* CRL_DIST_POINTS_item(void);
ISSUING_DIST_POINT* ISSUING_DIST_POINT_new(void);
void ISSUING_DIST_POINT_free(ISSUING_DIST_POINT* a);
ISSUING_DIST_POINT* d2i_ISSUING_DIST_POINT(ISSUING_DIST_POINT** a, const unsigned char** in, long len);
int i2d_ISSUING_DIST_POINT(ISSUING_DIST_POINT* a, unsigned char** out);
const ASN1_ITEM* ISSUING_DIST_POINT_item(void);
/* For a name relative to the CRL issuer: dpname = iname followed by the
 * relative entries, each its own RDN. 1 (also for no name or a full name),
 * or 0 with dpname NULL. */
int DIST_POINT_set_dpname(DIST_POINT_NAME* dpn, X509_NAME* iname);

/* A relative name becomes dpname: the issuer name followed by its entries,
 * each an RDN of its own. 1 (also for no name or a full name), or 0. */
int DIST_POINT_set_dpname(DIST_POINT_NAME* dpn, X509_NAME* iname);

/* ---- Cached-value flags ---- */

/* Of certificates (the CRL's use INVALID, SET, CRITICAL and FRESHEST). */
#define EXFLAG_BCONS 0x1
#define EXFLAG_KUSAGE 0x2
#define EXFLAG_XKUSAGE 0x4
#define EXFLAG_NSCERT 0x8
#define EXFLAG_CA 0x10
#define EXFLAG_SI 0x20
#define EXFLAG_V1 0x40
#define EXFLAG_INVALID 0x80
#define EXFLAG_SET 0x100
#define EXFLAG_CRITICAL 0x200
#define EXFLAG_PROXY 0x400
#define EXFLAG_INVALID_POLICY 0x800
#define EXFLAG_FRESHEST 0x1000
#define EXFLAG_SS 0x2000
#define EXFLAG_NO_FINGERPRINT 0x100000

/* Key usage: byte 0 of the bit string, byte 1 shifted left by 8. */
#define KU_DIGITAL_SIGNATURE 0x0080
#define KU_NON_REPUDIATION 0x0040
#define KU_KEY_ENCIPHERMENT 0x0020
#define KU_DATA_ENCIPHERMENT 0x0010
#define KU_KEY_AGREEMENT 0x0008
#define KU_KEY_CERT_SIGN 0x0004
#define KU_CRL_SIGN 0x0002
#define KU_ENCIPHER_ONLY 0x0001
#define KU_DECIPHER_ONLY 0x8000

/* Extended key usage: one bit per recognised object. */
#define XKU_SSL_SERVER 0x1
#define XKU_SSL_CLIENT 0x2
#define XKU_SMIME 0x4
#define XKU_CODE_SIGN 0x8
#define XKU_SGC 0x10
#define XKU_OCSP_SIGN 0x20
#define XKU_TIMESTAMP 0x40
#define XKU_DVCS 0x80
#define XKU_ANYEKU 0x100

/* Netscape certificate type: byte 0 of the bit string. */
#define NS_SSL_CLIENT 0x80
#define NS_SSL_SERVER 0x40
#define NS_SMIME 0x20
#define NS_OBJSIGN 0x10
#define NS_SSL_CA 0x04
#define NS_SMIME_CA 0x02
#define NS_OBJSIGN_CA 0x01

/* Issuing distribution point flags of a CRL. */
#define IDP_PRESENT 0x1
#define IDP_INVALID 0x2
#define IDP_ONLYUSER 0x4
#define IDP_ONLYCA 0x8
#define IDP_ONLYATTR 0x10
#define IDP_INDIRECT 0x20
#define IDP_REASONS 0x40

/* ---- Proxy certificate information ---- */

typedef struct PROXY_POLICY_st {
  ASN1_OBJECT* policyLanguage;
  ASN1_OCTET_STRING* policy;
} PROXY_POLICY;

typedef struct PROXY_CERT_INFO_EXTENSION_st {
  ASN1_INTEGER* pcPathLengthConstraint;
  PROXY_POLICY* proxyPolicy;
} PROXY_CERT_INFO_EXTENSION;

/* ---- Purposes and the certificate extension cache ---- */

typedef struct x509_purpose_st {
  int purpose;
  int trust; /* the trust id checked with this purpose */
  int flags;
  int (*check_purpose)(const struct x509_purpose_st* purpose, const X509* x, int ca);
  char* name;
  char* sname;
  void* usr_data;
} X509_PURPOSE;

/* flags */
#define X509_PURPOSE_DYNAMIC 0x1      /* the record belongs to the added list */
#define X509_PURPOSE_DYNAMIC_NAME 0x2 /* name and sname are owned copies */

#define X509_PURPOSE_SSL_CLIENT 1
#define X509_PURPOSE_SSL_SERVER 2
#define X509_PURPOSE_NS_SSL_SERVER 3
#define X509_PURPOSE_SMIME_SIGN 4
#define X509_PURPOSE_SMIME_ENCRYPT 5
#define X509_PURPOSE_CRL_SIGN 6
#define X509_PURPOSE_ANY 7
#define X509_PURPOSE_OCSP_HELPER 8
#define X509_PURPOSE_TIMESTAMP_SIGN 9

DEFINE_STACK_OF(X509_PURPOSE);

/* Computes the cache once. -1 when the certificate is flagged invalid or
 * the id unknown; 1 for id -1; else the purpose's check (ca non-zero: as a
 * CA). */
int X509_check_purpose(X509* x, int id, int ca);
/* 0 not a CA; 1 by basic constraints; 3 a self-signed version 1 root;
 * 4 by key usage; 5 by Netscape type. */
int X509_check_ca(X509* x);
/* 0 when issuer may have issued subject, else the verification code that
 * says why not. */
int X509_check_issued(X509* issuer, X509* subject);
int X509_check_akid(X509* issuer, AUTHORITY_KEYID* akid);
/* 1 when this library processes the extension's type itself. */
int X509_supported_extension(X509_EXTENSION* ex);

uint32_t X509_get_extension_flags(X509* x);
/* All bits set when the certificate has no such extension, 0 when it is
 * invalid. */
uint32_t X509_get_key_usage(X509* x);
uint32_t X509_get_extended_key_usage(X509* x);
/* Lent; NULL when absent or the certificate is invalid. */
const ASN1_OCTET_STRING* X509_get0_subject_key_id(X509* x);
const ASN1_OCTET_STRING* X509_get0_authority_key_id(X509* x);
const GENERAL_NAMES* X509_get0_authority_issuer(X509* x);
const ASN1_INTEGER* X509_get0_authority_serial(X509* x);
/* -1 when absent or the certificate is invalid. */
long X509_get_pathlen(X509* x);
long X509_get_proxy_pathlen(X509* x);
void X509_set_proxy_flag(X509* x);
void X509_set_proxy_pathlen(X509* x, long l);

/* 9 built-in records (indexes 0 to 8), then the added ones by id. */
int X509_PURPOSE_get_count(void);
X509_PURPOSE* X509_PURPOSE_get0(int idx);
int X509_PURPOSE_get_by_id(int id);
int X509_PURPOSE_get_by_sname(const char* sname);
/* Stores id at *p when it is known. */
int X509_PURPOSE_set(int* p, int purpose);
/* Replaces the record of the id in place, or adds a new one. */
int X509_PURPOSE_add(int id, int trust, int flags, int (*ck)(const X509_PURPOSE*, const X509*, int),
                     const char* name, const char* sname, void* arg);
void X509_PURPOSE_cleanup(void);
int X509_PURPOSE_get_id(const X509_PURPOSE* xp);
int X509_PURPOSE_get_trust(const X509_PURPOSE* xp);
char* X509_PURPOSE_get0_name(const X509_PURPOSE* xp);
char* X509_PURPOSE_get0_sname(const X509_PURPOSE* xp);

/* ---- Professional admissions ---- */

typedef struct NamingAuthority_st {
  ASN1_OBJECT* namingAuthorityId;
  ASN1_IA5STRING* namingAuthorityUrl;
  ASN1_STRING* namingAuthorityText; /* DirectoryString */
} NAMING_AUTHORITY;

typedef struct ProfessionInfo_st {
  NAMING_AUTHORITY* namingAuthority;
  STACK_OF(ASN1_STRING)* professionItems; /* of DirectoryString */
  STACK_OF(ASN1_OBJECT)* professionOIDs;
  ASN1_PRINTABLESTRING* registrationNumber;
  ASN1_OCTET_STRING* addProfessionInfo;
} PROFESSION_INFO;

DEFINE_STACK_OF(PROFESSION_INFO);
typedef STACK_OF(PROFESSION_INFO) PROFESSION_INFOS;

typedef struct Admissions_st {
  GENERAL_NAME* admissionAuthority;
  NAMING_AUTHORITY* namingAuthority;
  PROFESSION_INFOS* professionInfos;
} ADMISSIONS;

DEFINE_STACK_OF(ADMISSIONS);

typedef struct AdmissionSyntax_st {
  GENERAL_NAME* admissionAuthority;
  STACK_OF(ADMISSIONS)* contentsOfAdmissions;
} ADMISSION_SYNTAX;

NAMING_AUTHORITY* NAMING_AUTHORITY_new(void);
void NAMING_AUTHORITY_free(NAMING_AUTHORITY* a);
NAMING_AUTHORITY* d2i_NAMING_AUTHORITY(NAMING_AUTHORITY** a, const unsigned char** in, long len);
int i2d_NAMING_AUTHORITY(NAMING_AUTHORITY* a, unsigned char** out);
const ASN1_ITEM* NAMING_AUTHORITY_item(void);
PROFESSION_INFO* PROFESSION_INFO_new(void);
void PROFESSION_INFO_free(PROFESSION_INFO* a);
PROFESSION_INFO* d2i_PROFESSION_INFO(PROFESSION_INFO** a, const unsigned char** in, long len);
int i2d_PROFESSION_INFO(PROFESSION_INFO* a, unsigned char** out);
const ASN1_ITEM* PROFESSION_INFO_item(void);
ADMISSIONS* ADMISSIONS_new(void);
void ADMISSIONS_free(ADMISSIONS* a);
ADMISSIONS* d2i_ADMISSIONS(ADMISSIONS** a, const unsigned char** in, long len);
int i2d_ADMISSIONS(ADMISSIONS* a, unsigned char** out);
const ASN1_ITEM* ADMISSIONS_item(void);
ADMISSION_SYNTAX* ADMISSION_SYNTAX_new(void);
void ADMISSION_SYNTAX_free(ADMISSION_SYNTAX* a);
ADMISSION_SYNTAX* d2i_ADMISSION_SYNTAX(ADMISSION_SYNTAX** a, const unsigned char** in, long len);
int i2d_ADMISSION_SYNTAX(ADMISSION_SYNTAX* a, unsigned char** out);
const ASN1_ITEM* ADMISSION_SYNTAX_item(void);

/* get0 lends the field; set0 frees the old value and takes the new one. */
const ASN1_OBJECT* NAMING_AUTHORITY_get0_authorityId(const NAMING_AUTHORITY* n);
const ASN1_IA5STRING* NAMING_AUTHORITY_get0_authorityURL(const NAMING_AUTHORITY* n);
const ASN1_STRING* NAMING_AUTHORITY_get0_authorityText(const NAMING_AUTHORITY* n);
void NAMING_AUTHORITY_set0_authorityId(NAMING_AUTHORITY* n, ASN1_OBJECT* namingAuthorityId);
void NAMING_AUTHORITY_set0_authorityURL(NAMING_AUTHORITY* n, ASN1_IA5STRING* namingAuthorityUrl);
void NAMING_AUTHORITY_set0_authorityText(NAMING_AUTHORITY* n, ASN1_STRING* namingAuthorityText);
const GENERAL_NAME* ADMISSION_SYNTAX_get0_admissionAuthority(const ADMISSION_SYNTAX* as);
void ADMISSION_SYNTAX_set0_admissionAuthority(ADMISSION_SYNTAX* as, GENERAL_NAME* aa);
const STACK_OF(ADMISSIONS)* ADMISSION_SYNTAX_get0_contentsOfAdmissions(const ADMISSION_SYNTAX* as);
void ADMISSION_SYNTAX_set0_contentsOfAdmissions(ADMISSION_SYNTAX* as, STACK_OF(ADMISSIONS)* a);
const GENERAL_NAME* ADMISSIONS_get0_admissionAuthority(const ADMISSIONS* a);
void ADMISSIONS_set0_admissionAuthority(ADMISSIONS* a, GENERAL_NAME* aa);
const NAMING_AUTHORITY* ADMISSIONS_get0_namingAuthority(const ADMISSIONS* a);
void ADMISSIONS_set0_namingAuthority(ADMISSIONS* a, NAMING_AUTHORITY* na);
const PROFESSION_INFOS* ADMISSIONS_get0_professionInfos(const ADMISSIONS* a);
void ADMISSIONS_set0_professionInfos(ADMISSIONS* a, PROFESSION_INFOS* pi);
const ASN1_OCTET_STRING* PROFESSION_INFO_get0_addProfessionInfo(const PROFESSION_INFO* pi);
void PROFESSION_INFO_set0_addProfessionInfo(PROFESSION_INFO* pi, ASN1_OCTET_STRING* aos);
const NAMING_AUTHORITY* PROFESSION_INFO_get0_namingAuthority(const PROFESSION_INFO* pi);
void PROFESSION_INFO_set0_namingAuthority(PROFESSION_INFO* pi, NAMING_AUTHORITY* na);
const STACK_OF(ASN1_STRING)* PROFESSION_INFO_get0_professionItems(const PROFESSION_INFO* pi);
void PROFESSION_INFO_set0_professionItems(PROFESSION_INFO* pi, STACK_OF(ASN1_STRING)* as);
const STACK_OF(ASN1_OBJECT)* PROFESSION_INFO_get0_professionOIDs(const PROFESSION_INFO* pi);
void PROFESSION_INFO_set0_professionOIDs(PROFESSION_INFO* pi, STACK_OF(ASN1_OBJECT)* po);
const ASN1_PRINTABLESTRING* PROFESSION_INFO_get0_registrationNumber(const PROFESSION_INFO* pi);
void PROFESSION_INFO_set0_registrationNumber(PROFESSION_INFO* pi, ASN1_PRINTABLESTRING* rn);

/* ---- General names as text ---- */

STACK_OF(CONF_VALUE)* i2v_GENERAL_NAME(X509V3_EXT_METHOD* method, GENERAL_NAME* gen, STACK_OF(CONF_VALUE)* ret);
STACK_OF(CONF_VALUE)* i2v_GENERAL_NAMES(X509V3_EXT_METHOD* method, GENERAL_NAMES* gen, STACK_OF(CONF_VALUE)* extlist);
/* One line, no line end; 1. */
int GENERAL_NAME_print(BIO* out, GENERAL_NAME* gen);
/* A name of the type from its value text (into out when given); with is_nc
 * an IP address carries its mask. */
GENERAL_NAME* a2i_GENERAL_NAME(GENERAL_NAME* out, const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, int gen_type,
                               const char* value, int is_nc);
/* The type from the pair's key (email, URI, DNS, RID, IP, dirName, otherName,
 * each also with "." and a suffix). */
GENERAL_NAME* v2i_GENERAL_NAME_ex(GENERAL_NAME* out, const X509V3_EXT_METHOD* method, X509V3_CTX* ctx,
                                  CONF_VALUE* cnf, int is_nc);
GENERAL_NAME* v2i_GENERAL_NAME(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, CONF_VALUE* cnf);
GENERAL_NAMES* v2i_GENERAL_NAMES(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval);

/* Adds the pairs to the name: "+type" joins the previous entry's RDN, and
 * a prefix up to ".", ":" or "," is dropped from the type. */
int X509V3_NAME_from_section(X509_NAME* nm, STACK_OF(CONF_VALUE)* dn_sk, unsigned long chtype);

/* ---- Basic constraints and bit-string extensions ---- */

typedef struct BASIC_CONSTRAINTS_st {
  int ca;
  ASN1_INTEGER* pathlen;
} BASIC_CONSTRAINTS;

BASIC_CONSTRAINTS* BASIC_CONSTRAINTS_new(void);
void BASIC_CONSTRAINTS_free(BASIC_CONSTRAINTS* a);
BASIC_CONSTRAINTS* d2i_BASIC_CONSTRAINTS(BASIC_CONSTRAINTS** a, const unsigned char** in, long len);
int i2d_BASIC_CONSTRAINTS(BASIC_CONSTRAINTS* a, unsigned char** out);
const ASN1_ITEM* BASIC_CONSTRAINTS_item(void);

/* The set bits by the long names of the method's bit table; a bit string
 * from names (short or long) of that table. */
STACK_OF(CONF_VALUE)* i2v_ASN1_BIT_STRING(X509V3_EXT_METHOD* method, ASN1_BIT_STRING* bits,
                                         STACK_OF(CONF_VALUE)* extlist);
ASN1_BIT_STRING* v2i_ASN1_BIT_STRING(X509V3_EXT_METHOD* method, struct v3_ext_ctx* ctx,
                                     STACK_OF(CONF_VALUE)* nval);

/* ---- String, integer and key-usage-list extensions ---- */

/* A NUL-terminated copy; NULL (no error) for a NULL or empty string. */
char* i2s_ASN1_IA5STRING(X509V3_EXT_METHOD* method, ASN1_IA5STRING* ia5);
ASN1_IA5STRING* s2i_ASN1_IA5STRING(X509V3_EXT_METHOD* method, X509V3_CTX* ctx, const char* str);
/* The bytes as upper-case hexadecimal pairs joined by ":"; an octet string
 * from such pairs (the colons optional), NULL when the text is not hex. */
char* i2s_ASN1_OCTET_STRING(X509V3_EXT_METHOD* method, const ASN1_OCTET_STRING* oct);
ASN1_OCTET_STRING* s2i_ASN1_OCTET_STRING(X509V3_EXT_METHOD* method, X509V3_CTX* ctx, const char* str);

typedef BIT_STRING_BITNAME ENUMERATED_NAMES;
/* The name of the value in the method's table, else its number. */
char* i2s_ASN1_ENUMERATED_TABLE(X509V3_EXT_METHOD* method, const ASN1_ENUMERATED* aint);

typedef STACK_OF(ASN1_OBJECT) EXTENDED_KEY_USAGE;
EXTENDED_KEY_USAGE* EXTENDED_KEY_USAGE_new(void);
void EXTENDED_KEY_USAGE_free(EXTENDED_KEY_USAGE* a);
EXTENDED_KEY_USAGE* d2i_EXTENDED_KEY_USAGE(EXTENDED_KEY_USAGE** a, const unsigned char** in, long len);
int i2d_EXTENDED_KEY_USAGE(EXTENDED_KEY_USAGE* a, unsigned char** out);
const ASN1_ITEM* EXTENDED_KEY_USAGE_item(void);

/* ---- Access descriptions, usage period, policy constraints and mappings,
 * TLS features ---- */

typedef struct ACCESS_DESCRIPTION_st {
  ASN1_OBJECT* method;
  GENERAL_NAME* location;
} ACCESS_DESCRIPTION;

DEFINE_STACK_OF(ACCESS_DESCRIPTION);
/* Also the subject information access. */
typedef STACK_OF(ACCESS_DESCRIPTION) AUTHORITY_INFO_ACCESS;

ACCESS_DESCRIPTION* ACCESS_DESCRIPTION_new(void);
void ACCESS_DESCRIPTION_free(ACCESS_DESCRIPTION* a);
ACCESS_DESCRIPTION* d2i_ACCESS_DESCRIPTION(ACCESS_DESCRIPTION** a, const unsigned char** in, long len);
int i2d_ACCESS_DESCRIPTION(ACCESS_DESCRIPTION* a, unsigned char** out);
const ASN1_ITEM* ACCESS_DESCRIPTION_item(void);
AUTHORITY_INFO_ACCESS* AUTHORITY_INFO_ACCESS_new(void);
void AUTHORITY_INFO_ACCESS_free(AUTHORITY_INFO_ACCESS* a);
AUTHORITY_INFO_ACCESS* d2i_AUTHORITY_INFO_ACCESS(AUTHORITY_INFO_ACCESS** a, const unsigned char** in, long len);
int i2d_AUTHORITY_INFO_ACCESS(AUTHORITY_INFO_ACCESS* a, unsigned char** out);
const ASN1_ITEM* AUTHORITY_INFO_ACCESS_item(void);
/* Writes the access method as text; 2. */
int i2a_ACCESS_DESCRIPTION(BIO* bp, const ACCESS_DESCRIPTION* a);

typedef struct PKEY_USAGE_PERIOD_st {
  ASN1_GENERALIZEDTIME* notBefore;
  ASN1_GENERALIZEDTIME* notAfter;
} PKEY_USAGE_PERIOD;

PKEY_USAGE_PERIOD* PKEY_USAGE_PERIOD_new(void);
void PKEY_USAGE_PERIOD_free(PKEY_USAGE_PERIOD* a);
PKEY_USAGE_PERIOD* d2i_PKEY_USAGE_PERIOD(PKEY_USAGE_PERIOD** a, const unsigned char** in, long len);
int i2d_PKEY_USAGE_PERIOD(PKEY_USAGE_PERIOD* a, unsigned char** out);
const ASN1_ITEM* PKEY_USAGE_PERIOD_item(void);

typedef struct POLICY_CONSTRAINTS_st {
  ASN1_INTEGER* requireExplicitPolicy;
  ASN1_INTEGER* inhibitPolicyMapping;
} POLICY_CONSTRAINTS;

POLICY_CONSTRAINTS* POLICY_CONSTRAINTS_new(void);
void POLICY_CONSTRAINTS_free(POLICY_CONSTRAINTS* a);
const ASN1_ITEM* POLICY_CONSTRAINTS_item(void);

typedef struct POLICY_MAPPING_st {
  ASN1_OBJECT* issuerDomainPolicy;
  ASN1_OBJECT* subjectDomainPolicy;
} POLICY_MAPPING;

DEFINE_STACK_OF(POLICY_MAPPING);
typedef STACK_OF(POLICY_MAPPING) POLICY_MAPPINGS;

POLICY_MAPPING* POLICY_MAPPING_new(void);
void POLICY_MAPPING_free(POLICY_MAPPING* a);
const ASN1_ITEM* POLICY_MAPPING_item(void);
const ASN1_ITEM* POLICY_MAPPINGS_item(void);

/* The TLS feature numbers of a certificate (5: status_request). */
typedef STACK_OF(ASN1_INTEGER) TLS_FEATURE;
TLS_FEATURE* TLS_FEATURE_new(void);
void TLS_FEATURE_free(TLS_FEATURE* a);

/* The OCSP responder URIs of the authority information access, without
 * repetitions (compared byte by byte); NULL when there are none. */
STACK_OF(TOLVANE_STRING)* X509_get1_ocsp(X509* x);
/* Frees the list and its texts. */
void X509_email_free(STACK_OF(TOLVANE_STRING)* sk);

/* ---- Certificate policies ---- */

typedef struct NOTICEREF_st {
  ASN1_STRING* organization; /* DisplayText */
  STACK_OF(ASN1_INTEGER)* noticenos;
} NOTICEREF;

typedef struct USERNOTICE_st {
  NOTICEREF* noticeref;
  ASN1_STRING* exptext; /* DisplayText */
} USERNOTICE;

/* The value's meaning follows pqualid: id-qt-cps, id-qt-unotice, else ANY. */
typedef struct POLICYQUALINFO_st {
  ASN1_OBJECT* pqualid;
  union {
    ASN1_IA5STRING* cpsuri;
    USERNOTICE* usernotice;
    ASN1_TYPE* other;
  } d;
} POLICYQUALINFO;

DEFINE_STACK_OF(POLICYQUALINFO);

typedef struct POLICYINFO_st {
  ASN1_OBJECT* policyid;
  STACK_OF(POLICYQUALINFO)* qualifiers;
} POLICYINFO;

DEFINE_STACK_OF(POLICYINFO);
typedef STACK_OF(POLICYINFO) CERTIFICATEPOLICIES;

CERTIFICATEPOLICIES* CERTIFICATEPOLICIES_new(void);
void CERTIFICATEPOLICIES_free(CERTIFICATEPOLICIES* a);
CERTIFICATEPOLICIES* d2i_CERTIFICATEPOLICIES(CERTIFICATEPOLICIES** a, const unsigned char** in, long len);
int i2d_CERTIFICATEPOLICIES(CERTIFICATEPOLICIES* a, unsigned char** out);
const ASN1_ITEM* CERTIFICATEPOLICIES_item(void);
POLICYINFO* POLICYINFO_new(void);
void POLICYINFO_free(POLICYINFO* a);
POLICYINFO* d2i_POLICYINFO(POLICYINFO** a, const unsigned char** in, long len);
int i2d_POLICYINFO(POLICYINFO* a, unsigned char** out);
const ASN1_ITEM* POLICYINFO_item(void);
POLICYQUALINFO* POLICYQUALINFO_new(void);
void POLICYQUALINFO_free(POLICYQUALINFO* a);
POLICYQUALINFO* d2i_POLICYQUALINFO(POLICYQUALINFO** a, const unsigned char** in, long len);
int i2d_POLICYQUALINFO(POLICYQUALINFO* a, unsigned char** out);
const ASN1_ITEM* POLICYQUALINFO_item(void);
USERNOTICE* USERNOTICE_new(void);
void USERNOTICE_free(USERNOTICE* a);
USERNOTICE* d2i_USERNOTICE(USERNOTICE** a, const unsigned char** in, long len);
int i2d_USERNOTICE(USERNOTICE* a, unsigned char** out);
const ASN1_ITEM* USERNOTICE_item(void);
NOTICEREF* NOTICEREF_new(void);
void NOTICEREF_free(NOTICEREF* a);
NOTICEREF* d2i_NOTICEREF(NOTICEREF** a, const unsigned char** in, long len);
int i2d_NOTICEREF(NOTICEREF* a, unsigned char** out);
const ASN1_ITEM* NOTICEREF_item(void);

/* ---- Policy trees ---- */

/* The tree one policy check builds over a chain: a level per certificate
 * (the trust anchor's first), each with its nodes. */
typedef struct X509_POLICY_NODE_st X509_POLICY_NODE;
typedef struct X509_POLICY_LEVEL_st X509_POLICY_LEVEL;
typedef struct X509_POLICY_TREE_st X509_POLICY_TREE;
DEFINE_STACK_OF(X509_POLICY_NODE);

#define X509_PCY_TREE_FAILURE -2 /* an explicit policy is required, none is acceptable */
#define X509_PCY_TREE_INVALID -1 /* a certificate has invalid policy extensions */
#define X509_PCY_TREE_INTERNAL 0 /* out of memory */
#define X509_PCY_TREE_VALID 1
#define X509_PCY_TREE_TOO_LARGE -3 /* the chain's policies would grow the tree past its bound */

/* Policy processing over a chain (leaf first, the trust anchor last, which
 * is not read and may be NULL) with the acceptable policies (NULL or empty:
 * none) and the verification flags. *ptree receives the tree or NULL (the
 * caller frees it), *pexplicit_policy 1 when an explicit policy is
 * required. Gives one of the results above. */
int X509_policy_check(X509_POLICY_TREE** ptree, int* pexplicit_policy, STACK_OF(X509)* certs,
                      STACK_OF(ASN1_OBJECT)* policy_oids, unsigned int flags);
void X509_policy_tree_free(X509_POLICY_TREE* tree);

/* The accessors give 0 or NULL for a NULL argument; the results are lent. */
int X509_policy_tree_level_count(const X509_POLICY_TREE* tree);
X509_POLICY_LEVEL* X509_policy_tree_get0_level(const X509_POLICY_TREE* tree, int i);
/* The authority-constrained set. */
STACK_OF(X509_POLICY_NODE)* X509_policy_tree_get0_policies(const X509_POLICY_TREE* tree);
/* The user-constrained set (the authority set when anyPolicy was acceptable). */
STACK_OF(X509_POLICY_NODE)* X509_policy_tree_get0_user_policies(const X509_POLICY_TREE* tree);
/* Counts the any-policy node too, which is node 0 when there is one. */
int X509_policy_level_node_count(X509_POLICY_LEVEL* level);
X509_POLICY_NODE* X509_policy_level_get0_node(X509_POLICY_LEVEL* level, int i);
const ASN1_OBJECT* X509_policy_node_get0_policy(const X509_POLICY_NODE* node);
STACK_OF(POLICYQUALINFO)* X509_policy_node_get0_qualifiers(const X509_POLICY_NODE* node);
const X509_POLICY_NODE* X509_policy_node_get0_parent(const X509_POLICY_NODE* node);
/* The node's policy, its criticality and qualifiers as text. */
void X509_POLICY_NODE_print(BIO* out, X509_POLICY_NODE* node, int indent);

/* ---- Proxy certificate information (laid out above, for the cache) ---- */

PROXY_POLICY* PROXY_POLICY_new(void);
void PROXY_POLICY_free(PROXY_POLICY* a);
PROXY_POLICY* d2i_PROXY_POLICY(PROXY_POLICY** a, const unsigned char** in, long len);
int i2d_PROXY_POLICY(PROXY_POLICY* a, unsigned char** out);
const ASN1_ITEM* PROXY_POLICY_item(void);
PROXY_CERT_INFO_EXTENSION* PROXY_CERT_INFO_EXTENSION_new(void);
void PROXY_CERT_INFO_EXTENSION_free(PROXY_CERT_INFO_EXTENSION* a);
PROXY_CERT_INFO_EXTENSION* d2i_PROXY_CERT_INFO_EXTENSION(PROXY_CERT_INFO_EXTENSION** a, const unsigned char** in,
                                                         long len);
int i2d_PROXY_CERT_INFO_EXTENSION(PROXY_CERT_INFO_EXTENSION* a, unsigned char** out);
const ASN1_ITEM* PROXY_CERT_INFO_EXTENSION_item(void);

/* ---- Strong Extranet IDs ---- */

typedef struct SXNET_ID_st {
  ASN1_INTEGER* zone;
  ASN1_OCTET_STRING* user;
} SXNETID;

DEFINE_STACK_OF(SXNETID);

typedef struct SXNET_st {
  ASN1_INTEGER* version;
  STACK_OF(SXNETID)* ids;
} SXNET;

SXNET* SXNET_new(void);
void SXNET_free(SXNET* a);
SXNET* d2i_SXNET(SXNET** a, const unsigned char** in, long len);
int i2d_SXNET(SXNET* a, unsigned char** out);
const ASN1_ITEM* SXNET_item(void);
SXNETID* SXNETID_new(void);
void SXNETID_free(SXNETID* a);
SXNETID* d2i_SXNETID(SXNETID** a, const unsigned char** in, long len);
int i2d_SXNETID(SXNETID* a, unsigned char** out);
const ASN1_ITEM* SXNETID_item(void);

/* Adds the user (at most 64 bytes; userlen -1: a NUL-terminated text) under
 * the zone, creating *psx when it is NULL. The _INTEGER form takes the zone
 * over once the id is added (1); on 0 the zone stays the caller's and an
 * SXNET that existed stays as it was. Zone texts are decimal or "0x" hex. */
int SXNET_add_id_asc(SXNET** psx, const char* zone, const char* user, int userlen);
int SXNET_add_id_ulong(SXNET** psx, unsigned long lzone, const char* user, int userlen);
int SXNET_add_id_INTEGER(SXNET** psx, ASN1_INTEGER* izone, const char* user, int userlen);
/* The user of the first id with the zone, lent; NULL when there is none. */
ASN1_OCTET_STRING* SXNET_get_id_asc(SXNET* sx, const char* zone);
ASN1_OCTET_STRING* SXNET_get_id_ulong(SXNET* sx, unsigned long lzone);
ASN1_OCTET_STRING* SXNET_get_id_INTEGER(SXNET* sx, ASN1_INTEGER* zone);

/* ---- Integer text ---- */

/* Decimal text below 128 bits, else "0x" (or "-0x") and upper-case hex; a
 * new string, or NULL (also for a NULL value). The method is not used. */
char* i2s_ASN1_INTEGER(X509V3_EXT_METHOD* method, const ASN1_INTEGER* a);
char* i2s_ASN1_ENUMERATED(X509V3_EXT_METHOD* method, const ASN1_ENUMERATED* a);
/* Decimal or "0x" hexadecimal text with an optional "-" to a new INTEGER. */
ASN1_INTEGER* s2i_ASN1_INTEGER(X509V3_EXT_METHOD* method, const char* value);
/* The pair's value as an integer (*aint owned by the caller); 0 with the
 * pair as error data when it is not one. */
int X509V3_get_value_int(const CONF_VALUE* value, ASN1_INTEGER** aint);

/* ---- E-mail lists ---- */

/* The lists are STACK_OF(TOLVANE_STRING) (tolvane/safestack.h): owned
 * strings in byte-wise order, without duplicates. */

/* The e-mail addresses of the subject name, then of the subject
 * alternative names (of a request: among its requested extensions); NULL
 * when there are none or on failure. */
STACK_OF(TOLVANE_STRING)* X509_get1_email(X509* x);
STACK_OF(TOLVANE_STRING)* X509_REQ_get1_email(X509_REQ* x);
void X509_email_free(STACK_OF(TOLVANE_STRING)* sk);

/* ---- IP address and AS identifier delegation ---- */

/* A CHOICE is its choice number and one value. */
#define IANA_AFI_IPV4 1
#define IANA_AFI_IPV6 2

typedef struct IPAddressRange_st {
  ASN1_BIT_STRING* min;
  ASN1_BIT_STRING* max;
} IPAddressRange;

#define IPAddressOrRange_addressPrefix 0
#define IPAddressOrRange_addressRange 1

typedef struct IPAddressOrRange_st {
  int type;
  union {
    ASN1_BIT_STRING* addressPrefix;
    IPAddressRange* addressRange;
  } u;
} IPAddressOrRange;

DEFINE_STACK_OF(IPAddressOrRange);
typedef STACK_OF(IPAddressOrRange) IPAddressOrRanges;

#define IPAddressChoice_inherit 0
#define IPAddressChoice_addressesOrRanges 1

typedef struct IPAddressChoice_st {
  int type;
  union {
    ASN1_NULL* inherit;
    IPAddressOrRanges* addressesOrRanges;
  } u;
} IPAddressChoice;

/* addressFamily: the AFI as two big-endian bytes, optionally one SAFI byte. */
typedef struct IPAddressFamily_st {
  ASN1_OCTET_STRING* addressFamily;
  IPAddressChoice* ipAddressChoice;
} IPAddressFamily;

DEFINE_STACK_OF(IPAddressFamily);
typedef STACK_OF(IPAddressFamily) IPAddrBlocks;

IPAddressRange* IPAddressRange_new(void);
void IPAddressRange_free(IPAddressRange* a);
IPAddressRange* d2i_IPAddressRange(IPAddressRange** a, const unsigned char** in, long len);
int i2d_IPAddressRange(IPAddressRange* a, unsigned char** out);
const ASN1_ITEM* IPAddressRange_item(void);
IPAddressOrRange* IPAddressOrRange_new(void);
void IPAddressOrRange_free(IPAddressOrRange* a);
IPAddressOrRange* d2i_IPAddressOrRange(IPAddressOrRange** a, const unsigned char** in, long len);
int i2d_IPAddressOrRange(IPAddressOrRange* a, unsigned char** out);
const ASN1_ITEM* IPAddressOrRange_item(void);
IPAddressChoice* IPAddressChoice_new(void);
void IPAddressChoice_free(IPAddressChoice* a);
IPAddressChoice* d2i_IPAddressChoice(IPAddressChoice** a, const unsigned char** in, long len);
int i2d_IPAddressChoice(IPAddressChoice* a, unsigned char** out);
const ASN1_ITEM* IPAddressChoice_item(void);
IPAddressFamily* IPAddressFamily_new(void);
void IPAddressFamily_free(IPAddressFamily* a);
IPAddressFamily* d2i_IPAddressFamily(IPAddressFamily** a, const unsigned char** in, long len);
int i2d_IPAddressFamily(IPAddressFamily* a, unsigned char** out);
const ASN1_ITEM* IPAddressFamily_item(void);

/* safi: NULL, or the SAFI (its low byte is kept). 1, or 0. */
int X509v3_addr_add_inherit(IPAddrBlocks* addr, const unsigned afi, const unsigned* safi);
/* The prefixlen leading bits of the address (4 or 16 bytes by AFI). */
int X509v3_addr_add_prefix(IPAddrBlocks* addr, const unsigned afi, const unsigned* safi, unsigned char* a,
                           const int prefixlen);
int X509v3_addr_add_range(IPAddrBlocks* addr, const unsigned afi, const unsigned* safi, unsigned char* min,
                          unsigned char* max);
/* The family's AFI, or 0. */
unsigned X509v3_addr_get_afi(const IPAddressFamily* f);
/* The entry's lowest and highest address into min and max (length bytes
 * each); the AFI's address length, or 0. */
int X509v3_addr_get_range(IPAddressOrRange* aor, const unsigned afi, unsigned char* min, unsigned char* max,
                          const int length);
int X509v3_addr_inherits(IPAddrBlocks* addr);
int X509v3_addr_is_canonical(IPAddrBlocks* addr);
/* Sorts and merges into the canonical form; 0 on overlaps or inverted
 * ranges. */
int X509v3_addr_canonize(IPAddrBlocks* addr);
/* 1 when every address of a is in b. */
int X509v3_addr_subset(IPAddrBlocks* a, IPAddrBlocks* b);
/* The chain's address blocks, each within its issuer's; reports error 41 or
 * 46 through the context's callback. */
int X509v3_addr_validate_path(X509_STORE_CTX* ctx);
int X509v3_addr_validate_resource_set(STACK_OF(X509)* chain, IPAddrBlocks* ext, int allow_inheritance);

#define ASIdOrRange_id 0
#define ASIdOrRange_range 1

typedef struct ASRange_st {
  ASN1_INTEGER* min;
  ASN1_INTEGER* max;
} ASRange;

typedef struct ASIdOrRange_st {
  int type;
  union {
    ASN1_INTEGER* id;
    ASRange* range;
  } u;
} ASIdOrRange;

DEFINE_STACK_OF(ASIdOrRange);
typedef STACK_OF(ASIdOrRange) ASIdOrRanges;

#define ASIdentifierChoice_inherit 0
#define ASIdentifierChoice_asIdsOrRanges 1

typedef struct ASIdentifierChoice_st {
  int type;
  union {
    ASN1_NULL* inherit;
    ASIdOrRanges* asIdsOrRanges;
  } u;
} ASIdentifierChoice;

typedef struct ASIdentifiers_st {
  ASIdentifierChoice* asnum;
  ASIdentifierChoice* rdi;
} ASIdentifiers;

/* which: the autonomous system numbers or the routing domain identifiers. */
#define V3_ASID_ASNUM 0
#define V3_ASID_RDI 1

ASRange* ASRange_new(void);
void ASRange_free(ASRange* a);
ASRange* d2i_ASRange(ASRange** a, const unsigned char** in, long len);
int i2d_ASRange(ASRange* a, unsigned char** out);
const ASN1_ITEM* ASRange_item(void);
ASIdOrRange* ASIdOrRange_new(void);
void ASIdOrRange_free(ASIdOrRange* a);
ASIdOrRange* d2i_ASIdOrRange(ASIdOrRange** a, const unsigned char** in, long len);
int i2d_ASIdOrRange(ASIdOrRange* a, unsigned char** out);
const ASN1_ITEM* ASIdOrRange_item(void);
ASIdentifierChoice* ASIdentifierChoice_new(void);
void ASIdentifierChoice_free(ASIdentifierChoice* a);
ASIdentifierChoice* d2i_ASIdentifierChoice(ASIdentifierChoice** a, const unsigned char** in, long len);
int i2d_ASIdentifierChoice(ASIdentifierChoice* a, unsigned char** out);
const ASN1_ITEM* ASIdentifierChoice_item(void);
ASIdentifiers* ASIdentifiers_new(void);
void ASIdentifiers_free(ASIdentifiers* a);
ASIdentifiers* d2i_ASIdentifiers(ASIdentifiers** a, const unsigned char** in, long len);
int i2d_ASIdentifiers(ASIdentifiers* a, unsigned char** out);
const ASN1_ITEM* ASIdentifiers_item(void);

int X509v3_asid_add_inherit(ASIdentifiers* asid, int which);
/* max NULL: the identifier min. Takes min and max over on success only. */
int X509v3_asid_add_id_or_range(ASIdentifiers* asid, int which, ASN1_INTEGER* min, ASN1_INTEGER* max);
int X509v3_asid_inherits(ASIdentifiers* asid);
int X509v3_asid_is_canonical(ASIdentifiers* asid);
int X509v3_asid_canonize(ASIdentifiers* asid);
int X509v3_asid_subset(ASIdentifiers* a, ASIdentifiers* b);
int X509v3_asid_validate_path(X509_STORE_CTX* ctx);
int X509v3_asid_validate_resource_set(STACK_OF(X509)* chain, ASIdentifiers* ext, int allow_inheritance);

/* ---- Host, e-mail and IP address checks ---- */

/* Consult the subject name even when alternative names of the kind exist. */
#define X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT 0x1
/* Host names are compared literally. */
#define X509_CHECK_FLAG_NO_WILDCARDS 0x2
/* A wildcard must be the whole first label ("*", not "a*"). */
#define X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS 0x4
/* A whole-label wildcard may match several labels. */
#define X509_CHECK_FLAG_MULTI_LABEL_WILDCARDS 0x8
/* A host ".domain" matches names with exactly one more label only. */
#define X509_CHECK_FLAG_SINGLE_LABEL_SUBDOMAINS 0x10
#define X509_CHECK_FLAG_NEVER_CHECK_SUBJECT 0x20
/* Set by the host check itself for a host starting with "."; cleared from
 * the caller's flags. */
#define _X509_CHECK_FLAG_DOT_SUBDOMAINS 0x8000

/* 1 match, 0 no match, -1 a name could not be converted to UTF-8, -2
 * malformed input. A length of 0 means the text's length; a NUL inside the
 * text is malformed, one trailing NUL is dropped. On a match *peername
 * (when given) receives a copy of the certificate's name that matched. */
int X509_check_host(X509* x, const char* chk, size_t chklen, unsigned int flags, char** peername);
int X509_check_email(X509* x, const char* chk, size_t chklen, unsigned int flags);
/* chk: 4 or 16 address bytes in network order; a length of 0 is malformed. */
int X509_check_ip(X509* x, const unsigned char* chk, size_t chklen, unsigned int flags);
/* The address as text; -2 when it is none. */
int X509_check_ip_asc(X509* x, const char* ipasc, unsigned int flags);

/* ---- Name constraints ---- */

/* base: for an IP address, the address followed by its mask. */
typedef struct GENERAL_SUBTREE_st {
  GENERAL_NAME* base;
  ASN1_INTEGER* minimum;
  ASN1_INTEGER* maximum;
} GENERAL_SUBTREE;

DEFINE_STACK_OF(GENERAL_SUBTREE);

typedef struct NAME_CONSTRAINTS_st {
  STACK_OF(GENERAL_SUBTREE)* permittedSubtrees;
  STACK_OF(GENERAL_SUBTREE)* excludedSubtrees;
} NAME_CONSTRAINTS;

GENERAL_SUBTREE* GENERAL_SUBTREE_new(void);
void GENERAL_SUBTREE_free(GENERAL_SUBTREE* a);
const ASN1_ITEM* GENERAL_SUBTREE_item(void);
NAME_CONSTRAINTS* NAME_CONSTRAINTS_new(void);
void NAME_CONSTRAINTS_free(NAME_CONSTRAINTS* a);
const ASN1_ITEM* NAME_CONSTRAINTS_item(void);

/* A verification code: 0 when the subject name, its e-mail attributes and
 * the subject alternative names lie within the constraints; 47 outside the
 * permitted, 48 inside the excluded subtrees, 49 a subtree with a minimum
 * or maximum, 51 a name type that cannot be constrained, 53 a name that
 * cannot be parsed, 17 out of memory, 1 too many names times constraints. */
int NAME_CONSTRAINTS_check(X509* x, NAME_CONSTRAINTS* nc);
/* The same for the subject's common names that look like DNS names,
 * against the DNS constraints. */
int NAME_CONSTRAINTS_check_CN(X509* x, NAME_CONSTRAINTS* nc);

/* ---- Errors (library 34) ---- */

#define X509V3_F_S2I_ASN1_IA5STRING 100
#define X509V3_F_V2I_ASN1_BIT_STRING 101
#define X509V3_F_V2I_BASIC_CONSTRAINTS 102
#define X509V3_F_V2I_EXTENDED_KEY_USAGE 103
#define X509V3_F_X509V3_EXT_ADD 104
#define X509V3_F_X509V3_ADD_VALUE 105
#define X509V3_F_X509V3_EXT_ADD_ALIAS 106
#define X509V3_F_S2I_ASN1_INTEGER 108
#define X509V3_F_X509V3_PARSE_LIST 109
#define X509V3_F_X509V3_GET_VALUE_BOOL 110
#define X509V3_F_S2I_ASN1_OCTET_STRING 112
#define X509V3_F_S2I_SKEY_ID 115
#define X509V3_F_V3_GENERIC_EXTENSION 116
#define X509V3_F_V2I_GENERAL_NAME_EX 117
#define X509V3_F_V2I_GENERAL_NAMES 118
#define X509V3_F_V2I_AUTHORITY_KEYID 119
#define X509V3_F_I2S_ASN1_INTEGER 120
#define X509V3_F_I2S_ASN1_ENUMERATED 121
#define X509V3_F_COPY_EMAIL 122
#define X509V3_F_COPY_ISSUER 123
#define X509V3_F_SXNET_ADD_ID_ASC 125
#define X509V3_F_SXNET_ADD_ID_INTEGER 126
#define X509V3_F_SXNET_ADD_ID_ULONG 127
#define X509V3_F_SXNET_GET_ID_ASC 128
#define X509V3_F_SXNET_GET_ID_ULONG 129
#define X509V3_F_R2I_CERTPOL 130
#define X509V3_F_POLICY_SECTION 131
#define X509V3_F_NOTICE_SECTION 132
#define X509V3_F_NREF_NOS 133
#define X509V3_F_V2I_CRLD 134
#define X509V3_F_DO_EXT_I2D 135
#define X509V3_F_X509V3_EXT_I2D 136
#define X509V3_F_X509_PURPOSE_ADD 137
#define X509V3_F_I2V_AUTHORITY_INFO_ACCESS 138
#define X509V3_F_V2I_AUTHORITY_INFO_ACCESS 139
#define X509V3_F_X509V3_ADD1_I2D 140
#define X509V3_F_X509_PURPOSE_SET 141
#define X509V3_F_X509V3_GET_SECTION 142
#define X509V3_F_X509V3_GET_STRING 143
#define X509V3_F_DO_DIRNAME 144
#define X509V3_F_V2I_POLICY_MAPPINGS 145
#define X509V3_F_V2I_POLICY_CONSTRAINTS 146
#define X509V3_F_V2I_NAME_CONSTRAINTS 147
#define X509V3_F_I2S_ASN1_IA5STRING 149
#define X509V3_F_PROCESS_PCI_VALUE 150
#define X509V3_F_DO_EXT_NCONF 151
#define X509V3_F_X509V3_EXT_NCONF 152
#define X509V3_F_V2I_ISSUER_ALT 153
#define X509V3_F_V2I_SUBJECT_ALT 154
#define X509V3_F_R2I_PCI 155
#define X509V3_F_GNAMES_FROM_SECTNAME 156
#define X509V3_F_V2I_IDP 157
#define X509V3_F_SET_DIST_POINT_NAME 158
#define X509V3_F_V2I_IPADDRBLOCKS 159
#define X509V3_F_ASIDENTIFIERCHOICE_CANONIZE 161
#define X509V3_F_ASIDENTIFIERCHOICE_IS_CANONICAL 162
#define X509V3_F_V2I_ASIDENTIFIERS 163
#define X509V3_F_A2I_GENERAL_NAME 164
#define X509V3_F_V2I_TLS_FEATURE 165
#define X509V3_F_ADDR_VALIDATE_PATH_INTERNAL 166
#define X509V3_F_BIGNUM_TO_STRING 167
#define X509V3_F_LEVEL_ADD_NODE 168
#define X509V3_F_POLICY_CACHE_CREATE 169
#define X509V3_F_POLICY_CACHE_NEW 170
#define X509V3_F_POLICY_DATA_NEW 171
#define X509V3_F_TREE_INIT 172
#define X509V3_F_I2V_AUTHORITY_KEYID 173
#define X509V3_F_X509V3_ADD_LEN_VALUE 174
#define X509V3_R_BN_DEC2BN_ERROR 100
#define X509V3_R_BN_TO_ASN1_INTEGER_ERROR 101
#define X509V3_R_EXTENSION_NOT_FOUND 102
#define X509V3_R_EXTENSION_SETTING_NOT_SUPPORTED 103
#define X509V3_R_INVALID_BOOLEAN_STRING 104
#define X509V3_R_INVALID_EXTENSION_STRING 105
#define X509V3_R_INVALID_NAME 106
#define X509V3_R_INVALID_NULL_ARGUMENT 107
#define X509V3_R_INVALID_NULL_NAME 108
#define X509V3_R_INVALID_NULL_VALUE 109
#define X509V3_R_INVALID_OBJECT_IDENTIFIER 110
#define X509V3_R_UNKNOWN_BIT_STRING_ARGUMENT 111
#define X509V3_R_NO_PUBLIC_KEY 114
#define X509V3_R_EXTENSION_NAME_ERROR 115
#define X509V3_R_EXTENSION_VALUE_ERROR 116
#define X509V3_R_UNSUPPORTED_OPTION 117
#define X509V3_R_BAD_IP_ADDRESS 118
#define X509V3_R_BAD_OBJECT 119
#define X509V3_R_UNKNOWN_OPTION 120
#define X509V3_R_NO_ISSUER_CERTIFICATE 121
#define X509V3_R_UNABLE_TO_GET_ISSUER_DETAILS 122
#define X509V3_R_UNABLE_TO_GET_ISSUER_KEYID 123
#define X509V3_R_MISSING_VALUE 124
#define X509V3_R_NO_SUBJECT_DETAILS 125
#define X509V3_R_ISSUER_DECODE_ERROR 126
#define X509V3_R_NO_ISSUER_DETAILS 127
#define X509V3_R_ERROR_IN_EXTENSION 128
#define X509V3_R_UNKNOWN_EXTENSION 129
#define X509V3_R_UNKNOWN_EXTENSION_NAME 130
#define X509V3_R_ERROR_CONVERTING_ZONE 131
#define X509V3_R_USER_TOO_LONG 132
#define X509V3_R_DUPLICATE_ZONE_ID 133
#define X509V3_R_INVALID_POLICY_IDENTIFIER 134
#define X509V3_R_INVALID_SECTION 135
#define X509V3_R_NO_CONFIG_DATABASE 136
#define X509V3_R_EXPECTED_A_SECTION_NAME 137
#define X509V3_R_INVALID_OPTION 138
#define X509V3_R_NO_POLICY_IDENTIFIER 139
#define X509V3_R_INVALID_NUMBER 140
#define X509V3_R_INVALID_NUMBERS 141
#define X509V3_R_NEED_ORGANIZATION_AND_NUMBERS 142
#define X509V3_R_INVALID_SYNTAX 143
#define X509V3_R_ERROR_CREATING_EXTENSION 144
#define X509V3_R_EXTENSION_EXISTS 145
#define X509V3_R_INVALID_PURPOSE 146
#define X509V3_R_OTHERNAME_ERROR 147
#define X509V3_R_OPERATION_NOT_DEFINED 148
#define X509V3_R_DIRNAME_ERROR 149
#define X509V3_R_SECTION_NOT_FOUND 150
#define X509V3_R_ILLEGAL_EMPTY_EXTENSION 151
#define X509V3_R_INCORRECT_POLICY_SYNTAX_TAG 152
#define X509V3_R_INVALID_PROXY_POLICY_SETTING 153
#define X509V3_R_NO_PROXY_CERT_POLICY_LANGUAGE_DEFINED 154
#define X509V3_R_POLICY_LANGUAGE_ALREADY_DEFINED 155
#define X509V3_R_POLICY_PATH_LENGTH 156
#define X509V3_R_POLICY_PATH_LENGTH_ALREADY_DEFINED 157
#define X509V3_R_POLICY_WHEN_PROXY_LANGUAGE_REQUIRES_NO_POLICY 159
#define X509V3_R_DISTPOINT_ALREADY_SET 160
#define X509V3_R_INVALID_MULTIPLE_RDNS 161
#define X509V3_R_INVALID_ASNUMBER 162
#define X509V3_R_INVALID_ASRANGE 163
#define X509V3_R_INVALID_SAFI 164
#define X509V3_R_INVALID_INHERITANCE 165
#define X509V3_R_INVALID_IPADDRESS 166
#define X509V3_R_UNSUPPORTED_TYPE 167

#ifdef __cplusplus
}
#endif

#endif
