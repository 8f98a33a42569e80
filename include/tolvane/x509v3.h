/* X.509 v3 configuration helpers: name/value lists and their readers. */
#ifndef TOLVANE_X509V3_H
#define TOLVANE_X509V3_H

#include "tolvane/asn1.h"
#include "tolvane/conf.h"
#include "tolvane/safestack.h"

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
