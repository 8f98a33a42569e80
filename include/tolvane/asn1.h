/* ASN.1 values: strings, integers, bit strings, object identifiers, times,
 * the ANY value, the header codec and the item engine's entry points. */
#ifndef TOLVANE_ASN1_H
#define TOLVANE_ASN1_H

#include "tolvane/types.h"
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "tolvane/safestack.h"

/* Records of the BIO and bignum families that some operations take. */

#ifdef __cplusplus
extern "C" {
#endif

/* Universal tags. */
#define V_ASN1_UNIVERSAL 0x00
#define V_ASN1_APPLICATION 0x40
#define V_ASN1_CONTEXT_SPECIFIC 0x80
#define V_ASN1_PRIVATE 0xC0
#define V_ASN1_CONSTRUCTED 0x20
#define V_ASN1_PRIMITIVE_TAG 0x1F

#define V_ASN1_APP_CHOOSE -2
#define V_ASN1_OTHER -3
#define V_ASN1_ANY -4
#define V_ASN1_UNDEF -1
#define V_ASN1_EOC 0
#define V_ASN1_BOOLEAN 1
#define V_ASN1_INTEGER 2
#define V_ASN1_BIT_STRING 3
#define V_ASN1_OCTET_STRING 4
#define V_ASN1_NULL 5
#define V_ASN1_OBJECT 6
#define V_ASN1_OBJECT_DESCRIPTOR 7
#define V_ASN1_EXTERNAL 8
#define V_ASN1_REAL 9
#define V_ASN1_ENUMERATED 10
#define V_ASN1_UTF8STRING 12
#define V_ASN1_SEQUENCE 16
#define V_ASN1_SET 17
#define V_ASN1_NUMERICSTRING 18
#define V_ASN1_PRINTABLESTRING 19
#define V_ASN1_T61STRING 20
#define V_ASN1_TELETEXSTRING 20
#define V_ASN1_VIDEOTEXSTRING 21
#define V_ASN1_IA5STRING 22
#define V_ASN1_UTCTIME 23
#define V_ASN1_GENERALIZEDTIME 24
#define V_ASN1_GRAPHICSTRING 25
#define V_ASN1_ISO64STRING 26
#define V_ASN1_VISIBLESTRING 26
#define V_ASN1_GENERALSTRING 27
#define V_ASN1_UNIVERSALSTRING 28
#define V_ASN1_BMPSTRING 30
/* The sign of an INTEGER or ENUMERATED value. */
#define V_ASN1_NEG 0x100
#define V_ASN1_NEG_INTEGER (2 | V_ASN1_NEG)
#define V_ASN1_NEG_ENUMERATED (10 | V_ASN1_NEG)

/* One bit per universal string type (ASN1_tag2bit). */
#define B_ASN1_NUMERICSTRING 0x0001
#define B_ASN1_PRINTABLESTRING 0x0002
#define B_ASN1_T61STRING 0x0004
#define B_ASN1_TELETEXSTRING 0x0004
#define B_ASN1_VIDEOTEXSTRING 0x0008
#define B_ASN1_IA5STRING 0x0010
#define B_ASN1_GRAPHICSTRING 0x0020
#define B_ASN1_ISO64STRING 0x0040
#define B_ASN1_VISIBLESTRING 0x0040
#define B_ASN1_GENERALSTRING 0x0080
#define B_ASN1_UNIVERSALSTRING 0x0100
#define B_ASN1_OCTET_STRING 0x0200
#define B_ASN1_BIT_STRING 0x0400
#define B_ASN1_BMPSTRING 0x0800
#define B_ASN1_UNKNOWN 0x1000
#define B_ASN1_UTF8STRING 0x2000
#define B_ASN1_UTCTIME 0x4000
#define B_ASN1_GENERALIZEDTIME 0x8000
#define B_ASN1_SEQUENCE 0x10000
#define B_ASN1_TIME (B_ASN1_UTCTIME | B_ASN1_GENERALIZEDTIME)
#define B_ASN1_DIRECTORYSTRING 0x2906
#define B_ASN1_DISPLAYTEXT 0x2850
#define B_ASN1_PRINTABLE 0x13D17

/* Input forms of the multibyte string conversions. */
#define MBSTRING_FLAG 0x1000
#define MBSTRING_UTF8 (MBSTRING_FLAG)
#define MBSTRING_ASC (MBSTRING_FLAG | 1)
#define MBSTRING_BMP (MBSTRING_FLAG | 2)
#define MBSTRING_UNIV (MBSTRING_FLAG | 4)
#define DIRSTRING_TYPE \
  (B_ASN1_PRINTABLESTRING | B_ASN1_T61STRING | B_ASN1_BMPSTRING | B_ASN1_UTF8STRING)

/* ASN1_STRING flags. */
#define ASN1_STRING_FLAG_BITS_LEFT 0x08
#define ASN1_STRING_FLAG_NDEF 0x10
#define ASN1_STRING_FLAG_CONT 0x20
#define ASN1_STRING_FLAG_MSTRING 0x40
#define ASN1_STRING_FLAG_EMBED 0x80
#define ASN1_STRING_FLAG_X509_TIME 0x100

typedef struct asn1_string_st {
  int length;
  int type;
  unsigned char* data;
  long flags;
} ASN1_STRING;

typedef ASN1_STRING ASN1_INTEGER;
typedef ASN1_STRING ASN1_ENUMERATED;
typedef ASN1_STRING ASN1_BIT_STRING;
typedef ASN1_STRING ASN1_OCTET_STRING;
typedef ASN1_STRING ASN1_PRINTABLESTRING;
typedef ASN1_STRING ASN1_T61STRING;
typedef ASN1_STRING ASN1_IA5STRING;
typedef ASN1_STRING ASN1_GENERALSTRING;
typedef ASN1_STRING ASN1_UNIVERSALSTRING;
typedef ASN1_STRING ASN1_BMPSTRING;
typedef ASN1_STRING ASN1_UTCTIME;
typedef ASN1_STRING ASN1_TIME;
typedef ASN1_STRING ASN1_GENERALIZEDTIME;
typedef ASN1_STRING ASN1_VISIBLESTRING;
typedef ASN1_STRING ASN1_UTF8STRING;
typedef ASN1_STRING ASN1_PRINTABLE;
typedef ASN1_STRING DIRECTORYSTRING;
typedef ASN1_STRING DISPLAYTEXT;
typedef int ASN1_BOOLEAN;
typedef int ASN1_NULL;

/* Ownership bits of an ASN1_OBJECT; a record of the built-in table has
 * none. */
#define ASN1_OBJECT_FLAG_DYNAMIC 0x01
#define ASN1_OBJECT_FLAG_CRITICAL 0x02
#define ASN1_OBJECT_FLAG_DYNAMIC_STRINGS 0x04
#define ASN1_OBJECT_FLAG_DYNAMIC_DATA 0x08

/* A value of any type: the universal tag, -1 for none, -3 for a value held
 * as its whole non-universal encoding. */
typedef struct asn1_type_st {
  int type;
  union {
    char* ptr;
    ASN1_BOOLEAN boolean;
    ASN1_STRING* asn1_string;
    ASN1_OBJECT* object;
    ASN1_INTEGER* integer;
    ASN1_ENUMERATED* enumerated;
    ASN1_BIT_STRING* bit_string;
    ASN1_OCTET_STRING* octet_string;
    ASN1_PRINTABLESTRING* printablestring;
    ASN1_T61STRING* t61string;
    ASN1_IA5STRING* ia5string;
    ASN1_GENERALSTRING* generalstring;
    ASN1_BMPSTRING* bmpstring;
    ASN1_UNIVERSALSTRING* universalstring;
    ASN1_UTCTIME* utctime;
    ASN1_GENERALIZEDTIME* generalizedtime;
    ASN1_VISIBLESTRING* visiblestring;
    ASN1_UTF8STRING* utf8string;
    ASN1_STRING* set;
    ASN1_STRING* sequence;
    struct ASN1_VALUE_st* asn1_value;
  } value;
} ASN1_TYPE;

typedef struct ASN1_VALUE_st ASN1_VALUE;
typedef struct ASN1_TEMPLATE_st ASN1_TEMPLATE;
typedef struct ASN1_TLC_st ASN1_TLC;
/* An item's accessor. */
typedef const ASN1_ITEM* ASN1_ITEM_EXP(void);
DEFINE_STACK_OF(ASN1_TYPE);
DEFINE_STACK_OF(ASN1_STRING);
DEFINE_STACK_OF(ASN1_INTEGER);
typedef STACK_OF(ASN1_TYPE) ASN1_SEQUENCE_ANY;

/* A row of the per-attribute string table. */
#define STABLE_FLAGS_MALLOC 0x01
#define STABLE_FLAGS_CLEAR STABLE_FLAGS_MALLOC
#define STABLE_NO_MASK 0x02
#define UB_NAME 32768
#define UB_COMMON_NAME 64
#define UB_LOCALITY_NAME 128
#define UB_STATE_NAME 128
#define UB_ORGANIZATION_NAME 64
#define UB_ORGANIZATION_UNIT_NAME 64
#define UB_TITLE 64
#define UB_EMAIL_ADDRESS 128

typedef struct asn1_string_table_st {
  int nid;
  long minsize;
  long maxsize;
  unsigned long mask;
  unsigned long flags;
} ASN1_STRING_TABLE;

/* ---- Header codec ---- */

int ASN1_get_object(const unsigned char** pp, long* plength, int* ptag, int* pclass,
                    long omax);
void ASN1_put_object(unsigned char** pp, int constructed, int length, int tag, int xclass);
int ASN1_put_eoc(unsigned char** pp);
int ASN1_object_size(int constructed, int length, int tag);
int ASN1_check_infinite_end(unsigned char** p, long len);
int ASN1_const_check_infinite_end(const unsigned char** p, long len);
unsigned long ASN1_tag2bit(int tag);

/* ---- ASN1_STRING ---- */

ASN1_STRING* ASN1_STRING_new(void);
ASN1_STRING* ASN1_STRING_type_new(int type);
void ASN1_STRING_free(ASN1_STRING* a);
void ASN1_STRING_clear_free(ASN1_STRING* a);
int ASN1_STRING_copy(ASN1_STRING* dst, const ASN1_STRING* str);
ASN1_STRING* ASN1_STRING_dup(const ASN1_STRING* a);
int ASN1_STRING_cmp(const ASN1_STRING* a, const ASN1_STRING* b);
int ASN1_STRING_set(ASN1_STRING* str, const void* data, int len);
void ASN1_STRING_set0(ASN1_STRING* str, void* data, int len);
int ASN1_STRING_length(const ASN1_STRING* x);
void ASN1_STRING_length_set(ASN1_STRING* x, int n);
int ASN1_STRING_type(const ASN1_STRING* x);
unsigned char* ASN1_STRING_data(ASN1_STRING* x);
const unsigned char* ASN1_STRING_get0_data(const ASN1_STRING* x);

/* ---- INTEGER and ENUMERATED ---- */

ASN1_INTEGER* ASN1_INTEGER_dup(const ASN1_INTEGER* x);
int ASN1_INTEGER_cmp(const ASN1_INTEGER* x, const ASN1_INTEGER* y);
int ASN1_INTEGER_get_int64(int64_t* pr, const ASN1_INTEGER* a);
int ASN1_INTEGER_set_int64(ASN1_INTEGER* a, int64_t r);
int ASN1_INTEGER_get_uint64(uint64_t* pr, const ASN1_INTEGER* a);
int ASN1_INTEGER_set_uint64(ASN1_INTEGER* a, uint64_t r);
int ASN1_INTEGER_set(ASN1_INTEGER* a, long v);
long ASN1_INTEGER_get(const ASN1_INTEGER* a);
int ASN1_ENUMERATED_get_int64(int64_t* pr, const ASN1_ENUMERATED* a);
int ASN1_ENUMERATED_set_int64(ASN1_ENUMERATED* a, int64_t r);
int ASN1_ENUMERATED_set(ASN1_ENUMERATED* a, long v);
long ASN1_ENUMERATED_get(const ASN1_ENUMERATED* a);
ASN1_INTEGER* d2i_ASN1_UINTEGER(ASN1_INTEGER** a, const unsigned char** pp, long length);
BIGNUM* ASN1_INTEGER_to_BN(const ASN1_INTEGER* ai, BIGNUM* bn);
BIGNUM* ASN1_ENUMERATED_to_BN(const ASN1_ENUMERATED* ai, BIGNUM* bn);
ASN1_INTEGER* BN_to_ASN1_INTEGER(const BIGNUM* bn, ASN1_INTEGER* ai);
ASN1_ENUMERATED* BN_to_ASN1_ENUMERATED(const BIGNUM* bn, ASN1_ENUMERATED* ai);

/* ---- BIT STRING ---- */

int ASN1_BIT_STRING_set(ASN1_BIT_STRING* a, unsigned char* d, int length);
int ASN1_BIT_STRING_set_bit(ASN1_BIT_STRING* a, int n, int value);
int ASN1_BIT_STRING_get_bit(const ASN1_BIT_STRING* a, int n);
int ASN1_BIT_STRING_check(const ASN1_BIT_STRING* a, const unsigned char* flags, int flags_len);

/* ---- OBJECT IDENTIFIER ---- */

ASN1_OBJECT* ASN1_OBJECT_new(void);
void ASN1_OBJECT_free(ASN1_OBJECT* a);
ASN1_OBJECT* ASN1_OBJECT_create(int nid, unsigned char* data, int len, const char* sn,
                                const char* ln);
int a2d_ASN1_OBJECT(unsigned char* out, int olen, const char* buf, int num);
int i2t_ASN1_OBJECT(char* buf, int buf_len, const ASN1_OBJECT* a);
int i2d_ASN1_OBJECT(const ASN1_OBJECT* a, unsigned char** pp);
ASN1_OBJECT* d2i_ASN1_OBJECT(ASN1_OBJECT** a, const unsigned char** pp, long length);
int i2a_ASN1_OBJECT(BIO* bp, const ASN1_OBJECT* a);

/* ---- The ANY value ---- */

int ASN1_TYPE_get(const ASN1_TYPE* a);
void ASN1_TYPE_set(ASN1_TYPE* a, int type, void* value);
int ASN1_TYPE_set1(ASN1_TYPE* a, int type, const void* value);
int ASN1_TYPE_cmp(const ASN1_TYPE* a, const ASN1_TYPE* b);

/* ---- Times ---- */

int ASN1_TIME_check(const ASN1_TIME* t);
ASN1_TIME* ASN1_TIME_set(ASN1_TIME* s, time_t t);
ASN1_TIME* ASN1_TIME_adj(ASN1_TIME* s, time_t t, int offset_day, long offset_sec);
int ASN1_TIME_set_string(ASN1_TIME* s, const char* str);
int ASN1_TIME_set_string_X509(ASN1_TIME* s, const char* str);
int ASN1_TIME_to_tm(const ASN1_TIME* s, struct tm* tm);
int ASN1_TIME_normalize(ASN1_TIME* s);
int ASN1_TIME_diff(int* pday, int* psec, const ASN1_TIME* from, const ASN1_TIME* to);
int ASN1_TIME_compare(const ASN1_TIME* a, const ASN1_TIME* b);
int ASN1_TIME_cmp_time_t(const ASN1_TIME* s, time_t t);
ASN1_GENERALIZEDTIME* ASN1_TIME_to_generalizedtime(const ASN1_TIME* t,
                                                   ASN1_GENERALIZEDTIME** out);
int ASN1_TIME_print(BIO* bp, const ASN1_TIME* tm);
int ASN1_UTCTIME_print(BIO* bp, const ASN1_UTCTIME* tm);
int ASN1_GENERALIZEDTIME_print(BIO* bp, const ASN1_GENERALIZEDTIME* tm);
int ASN1_UTCTIME_check(const ASN1_UTCTIME* a);
ASN1_UTCTIME* ASN1_UTCTIME_set(ASN1_UTCTIME* s, time_t t);
ASN1_UTCTIME* ASN1_UTCTIME_adj(ASN1_UTCTIME* s, time_t t, int offset_day, long offset_sec);
int ASN1_UTCTIME_set_string(ASN1_UTCTIME* s, const char* str);
int ASN1_UTCTIME_cmp_time_t(const ASN1_UTCTIME* s, time_t t);
int ASN1_GENERALIZEDTIME_check(const ASN1_GENERALIZEDTIME* a);
ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_set(ASN1_GENERALIZEDTIME* s, time_t t);
ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_adj(ASN1_GENERALIZEDTIME* s, time_t t,
                                               int offset_day, long offset_sec);
int ASN1_GENERALIZEDTIME_set_string(ASN1_GENERALIZEDTIME* s, const char* str);

/* ---- Multibyte strings and the string table ---- */

int UTF8_getc(const unsigned char* str, int len, unsigned long* val);
int UTF8_putc(unsigned char* str, int len, unsigned long value);
int ASN1_mbstring_copy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                       unsigned long mask);
int ASN1_mbstring_ncopy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                        unsigned long mask, long minsize, long maxsize);
void ASN1_STRING_set_default_mask(unsigned long mask);
int ASN1_STRING_set_default_mask_asc(const char* p);
unsigned long ASN1_STRING_get_default_mask(void);
ASN1_STRING* ASN1_STRING_set_by_NID(ASN1_STRING** out, const unsigned char* in, int inlen,
                                    int inform, int nid);
ASN1_STRING_TABLE* ASN1_STRING_TABLE_get(int nid);
int ASN1_STRING_TABLE_add(int nid, long minsize, long maxsize, unsigned long mask,
                          unsigned long flags);
void ASN1_STRING_TABLE_cleanup(void);

/* The configuration module "oid_section": object identifiers from a section.
 * Both registrations return the result of CONF_module_add. */
int ASN1_add_oid_module(void);
/* The configuration module "stbl_section": string-table rows from a section. */
int ASN1_add_stable_module(void);

/* The generator: "[modifier,...]TYPE:value" to a new ANY value, or NULL.
 * SEQUENCE and SET name a section of the configuration (of the extension
 * context) whose values are their elements; without one they fail. */
struct conf_st;
struct v3_ext_ctx;
ASN1_TYPE* ASN1_generate_nconf(const char* str, struct conf_st* nconf);
ASN1_TYPE* ASN1_generate_v3(const char* str, struct v3_ext_ctx* cnf);
/* ORs the string-type bits of a "|"-separated list of generator keywords
 * into *pmask (set to 0 first); 1 when every element is known. */
int ASN1_str2mask(const char* str, unsigned long* pmask);
int ASN1_PRINTABLE_type(const unsigned char* s, int max);
/* The string's text as UTF-8 in a new NUL-terminated buffer; its length, or
 * a negative value. */
int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in);
int ASN1_UNIVERSALSTRING_to_string(ASN1_UNIVERSALSTRING* s);
int ASN1_STRING_print(BIO* bp, const ASN1_STRING* v);

/* Flags of ASN1_STRING_print_ex: escapes, conversion, type and dumps. */
#define ASN1_STRFLGS_ESC_2253 0x0001
#define ASN1_STRFLGS_ESC_CTRL 0x0002
#define ASN1_STRFLGS_ESC_MSB 0x0004
#define ASN1_STRFLGS_ESC_QUOTE 0x0008
#define ASN1_STRFLGS_UTF8_CONVERT 0x0010
#define ASN1_STRFLGS_IGNORE_TYPE 0x0020
#define ASN1_STRFLGS_SHOW_TYPE 0x0040
#define ASN1_STRFLGS_DUMP_ALL 0x0080
#define ASN1_STRFLGS_DUMP_UNKNOWN 0x0100
#define ASN1_STRFLGS_DUMP_DER 0x0200
#define ASN1_STRFLGS_ESC_2254 0x0400
/* RFC 2253 escapes of UTF-8 text; values that are not text as DER in hex. */
#define ASN1_STRFLGS_RFC2253                                                                   \
  (ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_UTF8_CONVERT | \
   ASN1_STRFLGS_DUMP_UNKNOWN | ASN1_STRFLGS_DUMP_DER)
/* The characters written, or -1. */
int ASN1_STRING_print_ex(BIO* out, const ASN1_STRING* str, unsigned long flags);
ASN1_OCTET_STRING* ASN1_OCTET_STRING_dup(const ASN1_OCTET_STRING* a);
int ASN1_OCTET_STRING_cmp(const ASN1_OCTET_STRING* a, const ASN1_OCTET_STRING* b);
int ASN1_OCTET_STRING_set(ASN1_OCTET_STRING* str, const unsigned char* data, int len);

/* ---- The item engine ---- */

ASN1_VALUE* ASN1_item_new(const ASN1_ITEM* it);
void ASN1_item_free(ASN1_VALUE* val, const ASN1_ITEM* it);
ASN1_VALUE* ASN1_item_d2i(ASN1_VALUE** val, const unsigned char** in, long len,
                          const ASN1_ITEM* it);
int ASN1_item_i2d(ASN1_VALUE* val, unsigned char** out, const ASN1_ITEM* it);
int ASN1_item_ndef_i2d(ASN1_VALUE* val, unsigned char** out, const ASN1_ITEM* it);

/* ---- Integer items with native storage ---- */

/* INTEGER fields held as a BIGNUM pointer (CBIGNUM: secure, wiped when
 * freed), a pointer to a 32-bit or 64-bit integer (Z: zero is the default
 * and is not encoded), or a long in the field itself (default 0x7FFFFFFF,
 * ZLONG 0). */
const ASN1_ITEM* BIGNUM_item(void);
const ASN1_ITEM* CBIGNUM_item(void);
const ASN1_ITEM* INT32_item(void);
const ASN1_ITEM* UINT32_item(void);
const ASN1_ITEM* ZINT32_item(void);
const ASN1_ITEM* ZUINT32_item(void);
const ASN1_ITEM* INT64_item(void);
const ASN1_ITEM* UINT64_item(void);
const ASN1_ITEM* ZINT64_item(void);
const ASN1_ITEM* ZUINT64_item(void);
const ASN1_ITEM* LONG_item(void);
const ASN1_ITEM* ZLONG_item(void);

/* ---- The list of items ---- */

/* By type name (byte comparison), or by index 0 to 143; null for any other
 * name or index, and for an item whose family is not part of the library.
 * ASN1_ITEM_by_name and ASN1_ITEM_by_index are the same operations. */
const ASN1_ITEM* ASN1_ITEM_lookup(const char* name);
const ASN1_ITEM* ASN1_ITEM_get(size_t i);
#define ASN1_ITEM_by_name ASN1_ITEM_lookup
#define ASN1_ITEM_by_index ASN1_ITEM_get

/* ---- Packing and ANY values that carry bytes ---- */

/* The value's encoding in an OCTET STRING: the one at *oct when given, else
 * a new one (stored at oct when oct points at null); null on failure. */
ASN1_STRING* ASN1_item_pack(void* obj, const ASN1_ITEM* it, ASN1_OCTET_STRING** oct);
void* ASN1_item_unpack(const ASN1_STRING* oct, const ASN1_ITEM* it);
ASN1_TYPE* ASN1_TYPE_pack_sequence(const ASN1_ITEM* it, void* s, ASN1_TYPE** t);
void* ASN1_TYPE_unpack_sequence(const ASN1_ITEM* it, const ASN1_TYPE* t);
/* The getters copy at most max_len bytes and return the full length, or
 * -1 when the ANY holds no such value. */
int ASN1_TYPE_set_octetstring(ASN1_TYPE* a, unsigned char* data, int len);
int ASN1_TYPE_get_octetstring(const ASN1_TYPE* a, unsigned char* data, int max_len);
int ASN1_TYPE_set_int_octetstring(ASN1_TYPE* a, long num, unsigned char* data, int len);
int ASN1_TYPE_get_int_octetstring(const ASN1_TYPE* a, long* num, unsigned char* data,
                                  int max_len);

/* ---- DER through streams ---- */

/* The decoder and encoder forms of the typed operations. */
typedef void* d2i_of_void(void** a, const unsigned char** in, long len);
typedef int i2d_of_void(void* a, unsigned char** out);

/* One DER or BER object read from the stream and decoded; x is the address
 * of a value pointer or null. The constructor of ASN1_d2i_bio is unused. */
void* ASN1_d2i_bio(void* (*xnew)(void), d2i_of_void* d2i, BIO* in, void** x);
void* ASN1_item_d2i_bio(const ASN1_ITEM* it, BIO* in, void* x);
/* 1 when the whole encoding was written, else 0. */
int ASN1_i2d_bio(i2d_of_void* i2d, BIO* out, unsigned char* x);
int ASN1_item_i2d_bio(const ASN1_ITEM* it, BIO* out, void* x);

/* ---- Signing, verifying, digesting and copying values ---- */


/* Sign the value's DER encoding; the algorithm identifiers given are set to
 * the signature algorithm. The signature's length, or 0. */
int ASN1_item_sign(const ASN1_ITEM* it, X509_ALGOR* algor1, X509_ALGOR* algor2,
                   ASN1_BIT_STRING* signature, void* data, EVP_PKEY* pkey, const EVP_MD* type);
int ASN1_item_sign_ctx(const ASN1_ITEM* it, X509_ALGOR* algor1, X509_ALGOR* algor2,
                       ASN1_BIT_STRING* signature, void* asn, EVP_MD_CTX* ctx);
int ASN1_sign(i2d_of_void* i2d, X509_ALGOR* algor1, X509_ALGOR* algor2, ASN1_BIT_STRING* signature,
              char* data, EVP_PKEY* pkey, const EVP_MD* type);
/* 1 valid, 0 invalid, -1 error (or what the key method's hook answers). */
int ASN1_item_verify(const ASN1_ITEM* it, X509_ALGOR* alg, ASN1_BIT_STRING* signature, void* data,
                     EVP_PKEY* pkey);
int ASN1_verify(i2d_of_void* i2d, X509_ALGOR* algor1, ASN1_BIT_STRING* signature, char* data,
                EVP_PKEY* pkey);
/* The digest of the value's DER encoding into md; 1 or 0. */
int ASN1_item_digest(const ASN1_ITEM* it, const EVP_MD* type, void* data, unsigned char* md,
                     unsigned int* len);
int ASN1_digest(i2d_of_void* i2d, const EVP_MD* type, char* data, unsigned char* md,
                unsigned int* len);
/* A new value decoded from the value's encoding; NULL also for NULL. */
void* ASN1_item_dup(const ASN1_ITEM* it, void* x);
void* ASN1_dup(i2d_of_void* i2d, d2i_of_void* d2i, void* x);
X509_ALGOR* X509_ALGOR_dup(X509_ALGOR* xn);

/* ---- Keys by key type ---- */

/* A private key of the given type (6 RSA, 116 DSA, 408 EC, ...): the
 * family's traditional structure, else PKCS#8 of the same base type. A key
 * at *a is reused; NULL on failure. */
EVP_PKEY* d2i_PrivateKey(int type, EVP_PKEY** a, const unsigned char** pp, long length);
/* The same with the type taken from PKCS#8 or guessed from the structure. */
EVP_PKEY* d2i_AutoPrivateKey(EVP_PKEY** a, const unsigned char** pp, long length);
/* The traditional structure, else PKCS#8; -1 for a key type with neither. */
int i2d_PrivateKey(const EVP_PKEY* a, unsigned char** pp);
/* RSAPublicKey, the DSA public key, or the EC point (into a key that has
 * its group already). */
EVP_PKEY* d2i_PublicKey(int type, EVP_PKEY** a, const unsigned char** pp, long length);
int i2d_PublicKey(const EVP_PKEY* a, unsigned char** pp);

/* ---- Streaming through the "asn1" filter ---- */

/* Controls of the "asn1" filter. */
#define BIO_C_SET_PREFIX 149
#define BIO_C_GET_PREFIX 150
#define BIO_C_SET_SUFFIX 151
#define BIO_C_GET_SUFFIX 152
#define BIO_C_SET_EX_ARG 153
#define BIO_C_GET_EX_ARG 154

/* A prefix or suffix callback sets the bytes to write; its free partner
 * releases them. parg is the address of the filter's argument word. */
typedef int asn1_ps_func(BIO* b, unsigned char** pbuf, int* plen, void* parg);
/* The filter: each write goes out as one OCTET STRING of its bytes, after
 * the prefix; the suffix follows on flush. */
const BIO_METHOD* BIO_f_asn1(void);
int BIO_asn1_set_prefix(BIO* b, asn1_ps_func* prefix, asn1_ps_func* prefix_free);
int BIO_asn1_get_prefix(BIO* b, asn1_ps_func** pprefix, asn1_ps_func** pprefix_free);
int BIO_asn1_set_suffix(BIO* b, asn1_ps_func* suffix, asn1_ps_func* suffix_free);
int BIO_asn1_get_suffix(BIO* b, asn1_ps_func** psuffix, asn1_ps_func** psuffix_free);
/* The stream into which the value's streamed content is written; the value
 * goes to out in the indefinite-length form, completed on flush. NULL when
 * the item cannot stream. */
BIO* BIO_new_NDEF(BIO* out, ASN1_VALUE* val, const ASN1_ITEM* it);

/* ---- S/MIME ---- */

/* Flags of the S/MIME writer beside those of the PKCS#7 and CMS front
 * ends: the older "application/x-pkcs7-" types, CR LF header lines, and
 * the value streamed in the indefinite-length form with the content. */
#define SMIME_OLDMIME 0x400
#define SMIME_CRLFEOL 0x800
#define SMIME_STREAM 0x1000

/* The value as an S/MIME message: "multipart/signed" when flags ask for a
 * detached signature and data (the content) is given, else one base64
 * body. mdalgs (may be null) names the digests. 1 or 0. */
STACK_OF(X509_ALGOR);
int SMIME_write_ASN1(BIO* bio, ASN1_VALUE* val, BIO* data, int flags, int ctype_nid, int econt_nid,
                     STACK_OF(X509_ALGOR)* mdalgs, const ASN1_ITEM* it);
/* The value of an S/MIME message, or NULL; *bcont (when given) receives the
 * content of a "multipart/signed" message, else NULL. */
ASN1_VALUE* SMIME_read_ASN1(BIO* bio, BIO** bcont, const ASN1_ITEM* it);
/* Copies in to out with CR LF line ends (unchanged with the binary flag);
 * 1, or 0 when a write failed. */
int SMIME_crlf_copy(BIO* in, BIO* out, int flags);
/* Copies the body of a "text/plain" message; 1 or 0. */
int SMIME_text(BIO* in, BIO* out);
/* The value's DER encoding, or with SMIME_STREAM its streamed encoding
 * with the content read from in; 1 or 0. */
int i2d_ASN1_bio_stream(BIO* out, ASN1_VALUE* val, BIO* in, int flags, const ASN1_ITEM* it);
/* The same in base64 between "-----BEGIN hdr-----" and "-----END hdr-----". */
int PEM_write_bio_ASN1_stream(BIO* out, ASN1_VALUE* val, BIO* in, int flags, const char* hdr,
                              const ASN1_ITEM* it);

/* ---- Parse dump ---- */

/* Lists an encoding element by element: 1 when all of it was listed, 2 when
 * the top level ended at an end-of-contents element, 0 on an encoding or
 * output error. dump: 0 no hex dumps, -1 whole contents, else at most that
 * many bytes of each. */
int ASN1_parse(BIO* bp, const unsigned char* pp, long len, int indent);
int ASN1_parse_dump(BIO* bp, const unsigned char* pp, long len, int indent, int dump);
/* The name of a universal tag, "(unknown)" beyond 30. */
const char* ASN1_tag2str(int tag);

/* ---- Item printer ---- */

/* What the item printer shows (ASN1_PCTX flags). */
#define ASN1_PCTX_FLAGS_SHOW_ABSENT 0x001
#define ASN1_PCTX_FLAGS_SHOW_SEQUENCE 0x002
#define ASN1_PCTX_FLAGS_SHOW_SSOF 0x004
#define ASN1_PCTX_FLAGS_SHOW_TYPE 0x008
#define ASN1_PCTX_FLAGS_NO_ANY_TYPE 0x010
#define ASN1_PCTX_FLAGS_NO_FIELD_NAME 0x040
#define ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME 0x080
#define ASN1_PCTX_FLAGS_NO_STRUCT_NAME 0x100

typedef struct asn1_pctx_st ASN1_PCTX;
/* A zero-filled print context, or NULL. */
ASN1_PCTX* ASN1_PCTX_new(void);
void ASN1_PCTX_free(ASN1_PCTX* p);
unsigned long ASN1_PCTX_get_flags(const ASN1_PCTX* p);
void ASN1_PCTX_set_flags(ASN1_PCTX* p, unsigned long flags);
unsigned long ASN1_PCTX_get_nm_flags(const ASN1_PCTX* p);
void ASN1_PCTX_set_nm_flags(ASN1_PCTX* p, unsigned long flags);
unsigned long ASN1_PCTX_get_cert_flags(const ASN1_PCTX* p);
void ASN1_PCTX_set_cert_flags(ASN1_PCTX* p, unsigned long flags);
unsigned long ASN1_PCTX_get_oid_flags(const ASN1_PCTX* p);
void ASN1_PCTX_set_oid_flags(ASN1_PCTX* p, unsigned long flags);
unsigned long ASN1_PCTX_get_str_flags(const ASN1_PCTX* p);
void ASN1_PCTX_set_str_flags(ASN1_PCTX* p, unsigned long flags);
/* The value as an indented tree of fields; pctx NULL shows absent fields
 * and nothing else extra. 1, or 0 when a write or a callback fails. */
int ASN1_item_print(BIO* out, ASN1_VALUE* ifld, int indent, const ASN1_ITEM* it,
                    const ASN1_PCTX* pctx);

/* ---- Hex text and small printers ---- */

/* The value as hex digits, 35 bytes a line and a backslash before each
 * line feed; the characters written, 0 for NULL, -1 when a write fails.
 * The type argument of i2a_ASN1_STRING is not used. */
int i2a_ASN1_INTEGER(BIO* bp, const ASN1_INTEGER* a);
int i2a_ASN1_ENUMERATED(BIO* bp, const ASN1_ENUMERATED* a);
int i2a_ASN1_STRING(BIO* bp, const ASN1_STRING* a, int type);
/* Hex lines from bp into bs, through the caller's line buffer buf of size
 * bytes; 1, or 0 with bs's data unchanged. */
int a2i_ASN1_INTEGER(BIO* bp, ASN1_INTEGER* bs, char* buf, int size);
int a2i_ASN1_ENUMERATED(BIO* bp, ASN1_ENUMERATED* bs, char* buf, int size);
int a2i_ASN1_STRING(BIO* bp, ASN1_STRING* bs, char* buf, int size);

/* A row of a named-bit table; a row with a NULL lname ends the table. */
typedef struct BIT_STRING_BITNAME_st {
  int bitnum;
  const char* lname;
  const char* sname;
} BIT_STRING_BITNAME;
int ASN1_BIT_STRING_name_print(BIO* out, ASN1_BIT_STRING* bs, BIT_STRING_BITNAME* tbl, int indent);
int ASN1_BIT_STRING_num_asc(const char* name, BIT_STRING_BITNAME* tbl);
int ASN1_BIT_STRING_set_asc(ASN1_BIT_STRING* bs, const char* name, int value, BIT_STRING_BITNAME* tbl);

/* Colon-separated hex, 15 bytes a line, each line indented. */
int ASN1_buf_print(BIO* bp, const unsigned char* buf, size_t buflen, int indent);
/* "label value (0xhex)" up to 32 bits, else the label line and the bytes. */
int ASN1_bn_print(BIO* bp, const char* number, const BIGNUM* num, unsigned char* ignored,
                  int indent);

/* ---- Scan context ---- */

typedef struct asn1_sctx_st ASN1_SCTX;
ASN1_SCTX* ASN1_SCTX_new(int (*scan_cb)(ASN1_SCTX* ctx));
void ASN1_SCTX_free(ASN1_SCTX* p);
const ASN1_ITEM* ASN1_SCTX_get_item(ASN1_SCTX* p);
const ASN1_TEMPLATE* ASN1_SCTX_get_template(ASN1_SCTX* p);
unsigned long ASN1_SCTX_get_flags(ASN1_SCTX* p);
void ASN1_SCTX_set_app_data(ASN1_SCTX* p, void* data);
void* ASN1_SCTX_get_app_data(ASN1_SCTX* p);

/* ---- The built-in items and their typed operations ---- */

ASN1_OCTET_STRING* ASN1_OCTET_STRING_new(void);
void ASN1_OCTET_STRING_free(ASN1_OCTET_STRING* a);
ASN1_OCTET_STRING* d2i_ASN1_OCTET_STRING(ASN1_OCTET_STRING** a, const unsigned char** in, long len);
int i2d_ASN1_OCTET_STRING(ASN1_OCTET_STRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_OCTET_STRING_item(void);

ASN1_INTEGER* ASN1_INTEGER_new(void);
void ASN1_INTEGER_free(ASN1_INTEGER* a);
ASN1_INTEGER* d2i_ASN1_INTEGER(ASN1_INTEGER** a, const unsigned char** in, long len);
int i2d_ASN1_INTEGER(ASN1_INTEGER* a, unsigned char** out);
const ASN1_ITEM* ASN1_INTEGER_item(void);

ASN1_ENUMERATED* ASN1_ENUMERATED_new(void);
void ASN1_ENUMERATED_free(ASN1_ENUMERATED* a);
ASN1_ENUMERATED* d2i_ASN1_ENUMERATED(ASN1_ENUMERATED** a, const unsigned char** in, long len);
int i2d_ASN1_ENUMERATED(ASN1_ENUMERATED* a, unsigned char** out);
const ASN1_ITEM* ASN1_ENUMERATED_item(void);

ASN1_BIT_STRING* ASN1_BIT_STRING_new(void);
void ASN1_BIT_STRING_free(ASN1_BIT_STRING* a);
ASN1_BIT_STRING* d2i_ASN1_BIT_STRING(ASN1_BIT_STRING** a, const unsigned char** in, long len);
int i2d_ASN1_BIT_STRING(ASN1_BIT_STRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_BIT_STRING_item(void);

ASN1_UTF8STRING* ASN1_UTF8STRING_new(void);
void ASN1_UTF8STRING_free(ASN1_UTF8STRING* a);
ASN1_UTF8STRING* d2i_ASN1_UTF8STRING(ASN1_UTF8STRING** a, const unsigned char** in, long len);
int i2d_ASN1_UTF8STRING(ASN1_UTF8STRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_UTF8STRING_item(void);

ASN1_PRINTABLESTRING* ASN1_PRINTABLESTRING_new(void);
void ASN1_PRINTABLESTRING_free(ASN1_PRINTABLESTRING* a);
ASN1_PRINTABLESTRING* d2i_ASN1_PRINTABLESTRING(ASN1_PRINTABLESTRING** a, const unsigned char** in, long len);
int i2d_ASN1_PRINTABLESTRING(ASN1_PRINTABLESTRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_PRINTABLESTRING_item(void);

ASN1_T61STRING* ASN1_T61STRING_new(void);
void ASN1_T61STRING_free(ASN1_T61STRING* a);
ASN1_T61STRING* d2i_ASN1_T61STRING(ASN1_T61STRING** a, const unsigned char** in, long len);
int i2d_ASN1_T61STRING(ASN1_T61STRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_T61STRING_item(void);

ASN1_IA5STRING* ASN1_IA5STRING_new(void);
void ASN1_IA5STRING_free(ASN1_IA5STRING* a);
ASN1_IA5STRING* d2i_ASN1_IA5STRING(ASN1_IA5STRING** a, const unsigned char** in, long len);
int i2d_ASN1_IA5STRING(ASN1_IA5STRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_IA5STRING_item(void);

ASN1_GENERALSTRING* ASN1_GENERALSTRING_new(void);
void ASN1_GENERALSTRING_free(ASN1_GENERALSTRING* a);
ASN1_GENERALSTRING* d2i_ASN1_GENERALSTRING(ASN1_GENERALSTRING** a, const unsigned char** in, long len);
int i2d_ASN1_GENERALSTRING(ASN1_GENERALSTRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_GENERALSTRING_item(void);

ASN1_UTCTIME* ASN1_UTCTIME_new(void);
void ASN1_UTCTIME_free(ASN1_UTCTIME* a);
ASN1_UTCTIME* d2i_ASN1_UTCTIME(ASN1_UTCTIME** a, const unsigned char** in, long len);
int i2d_ASN1_UTCTIME(ASN1_UTCTIME* a, unsigned char** out);
const ASN1_ITEM* ASN1_UTCTIME_item(void);

ASN1_GENERALIZEDTIME* ASN1_GENERALIZEDTIME_new(void);
void ASN1_GENERALIZEDTIME_free(ASN1_GENERALIZEDTIME* a);
ASN1_GENERALIZEDTIME* d2i_ASN1_GENERALIZEDTIME(ASN1_GENERALIZEDTIME** a, const unsigned char** in, long len);
int i2d_ASN1_GENERALIZEDTIME(ASN1_GENERALIZEDTIME* a, unsigned char** out);
const ASN1_ITEM* ASN1_GENERALIZEDTIME_item(void);

ASN1_VISIBLESTRING* ASN1_VISIBLESTRING_new(void);
void ASN1_VISIBLESTRING_free(ASN1_VISIBLESTRING* a);
ASN1_VISIBLESTRING* d2i_ASN1_VISIBLESTRING(ASN1_VISIBLESTRING** a, const unsigned char** in, long len);
int i2d_ASN1_VISIBLESTRING(ASN1_VISIBLESTRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_VISIBLESTRING_item(void);

ASN1_UNIVERSALSTRING* ASN1_UNIVERSALSTRING_new(void);
void ASN1_UNIVERSALSTRING_free(ASN1_UNIVERSALSTRING* a);
ASN1_UNIVERSALSTRING* d2i_ASN1_UNIVERSALSTRING(ASN1_UNIVERSALSTRING** a, const unsigned char** in, long len);
int i2d_ASN1_UNIVERSALSTRING(ASN1_UNIVERSALSTRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_UNIVERSALSTRING_item(void);

ASN1_BMPSTRING* ASN1_BMPSTRING_new(void);
void ASN1_BMPSTRING_free(ASN1_BMPSTRING* a);
ASN1_BMPSTRING* d2i_ASN1_BMPSTRING(ASN1_BMPSTRING** a, const unsigned char** in, long len);
int i2d_ASN1_BMPSTRING(ASN1_BMPSTRING* a, unsigned char** out);
const ASN1_ITEM* ASN1_BMPSTRING_item(void);

ASN1_TIME* ASN1_TIME_new(void);
void ASN1_TIME_free(ASN1_TIME* a);
ASN1_TIME* d2i_ASN1_TIME(ASN1_TIME** a, const unsigned char** in, long len);
int i2d_ASN1_TIME(ASN1_TIME* a, unsigned char** out);
const ASN1_ITEM* ASN1_TIME_item(void);

ASN1_PRINTABLE* ASN1_PRINTABLE_new(void);
void ASN1_PRINTABLE_free(ASN1_PRINTABLE* a);
ASN1_PRINTABLE* d2i_ASN1_PRINTABLE(ASN1_PRINTABLE** a, const unsigned char** in, long len);
int i2d_ASN1_PRINTABLE(ASN1_PRINTABLE* a, unsigned char** out);
const ASN1_ITEM* ASN1_PRINTABLE_item(void);

DIRECTORYSTRING* DIRECTORYSTRING_new(void);
void DIRECTORYSTRING_free(DIRECTORYSTRING* a);
DIRECTORYSTRING* d2i_DIRECTORYSTRING(DIRECTORYSTRING** a, const unsigned char** in, long len);
int i2d_DIRECTORYSTRING(DIRECTORYSTRING* a, unsigned char** out);
const ASN1_ITEM* DIRECTORYSTRING_item(void);

DISPLAYTEXT* DISPLAYTEXT_new(void);
void DISPLAYTEXT_free(DISPLAYTEXT* a);
DISPLAYTEXT* d2i_DISPLAYTEXT(DISPLAYTEXT** a, const unsigned char** in, long len);
int i2d_DISPLAYTEXT(DISPLAYTEXT* a, unsigned char** out);
const ASN1_ITEM* DISPLAYTEXT_item(void);

ASN1_NULL* ASN1_NULL_new(void);
void ASN1_NULL_free(ASN1_NULL* a);
ASN1_NULL* d2i_ASN1_NULL(ASN1_NULL** a, const unsigned char** in, long len);
int i2d_ASN1_NULL(ASN1_NULL* a, unsigned char** out);
const ASN1_ITEM* ASN1_NULL_item(void);

ASN1_TYPE* ASN1_TYPE_new(void);
void ASN1_TYPE_free(ASN1_TYPE* a);
ASN1_TYPE* d2i_ASN1_TYPE(ASN1_TYPE** a, const unsigned char** in, long len);
int i2d_ASN1_TYPE(ASN1_TYPE* a, unsigned char** out);

const ASN1_ITEM* ASN1_ANY_item(void);
const ASN1_ITEM* ASN1_OBJECT_item(void);
const ASN1_ITEM* ASN1_SEQUENCE_item(void);
const ASN1_ITEM* ASN1_BOOLEAN_item(void);
const ASN1_ITEM* ASN1_TBOOLEAN_item(void);
const ASN1_ITEM* ASN1_FBOOLEAN_item(void);
const ASN1_ITEM* ASN1_OCTET_STRING_NDEF_item(void);
const ASN1_ITEM* ASN1_SEQUENCE_ANY_item(void);
const ASN1_ITEM* ASN1_SET_ANY_item(void);
ASN1_SEQUENCE_ANY* d2i_ASN1_SEQUENCE_ANY(ASN1_SEQUENCE_ANY** a, const unsigned char** in,
                                         long len);
int i2d_ASN1_SEQUENCE_ANY(const ASN1_SEQUENCE_ANY* a, unsigned char** out);
ASN1_SEQUENCE_ANY* d2i_ASN1_SET_ANY(ASN1_SEQUENCE_ANY** a, const unsigned char** in, long len);
int i2d_ASN1_SET_ANY(const ASN1_SEQUENCE_ANY* a, unsigned char** out);

/* ---- Error texts ---- */

int ERR_load_ASN1_strings(void);

#define ASN1_F_A2D_ASN1_OBJECT 100
#define ASN1_F_C2I_UINT64_INT 101
#define ASN1_F_A2I_ASN1_INTEGER 102
#define ASN1_F_A2I_ASN1_STRING 103
#define ASN1_F_ASN1_CHECK_TLEN 104
#define ASN1_F_UINT32_C2I 105
#define ASN1_F_ASN1_COLLECT 106
#define ASN1_F_ASN1_D2I_READ_BIO 107
#define ASN1_F_ASN1_D2I_EX_PRIMITIVE 108
#define ASN1_F_ASN1_D2I_FP 109
#define ASN1_F_ASN1_DO_ADB 110
#define ASN1_F_ASN1_DUP 111
#define ASN1_F_UINT64_C2I 112
#define ASN1_F_ASN1_BIO_INIT 113
#define ASN1_F_ASN1_GET_OBJECT 114
#define ASN1_F_ASN1_ENC_SAVE 115
#define ASN1_F_ASN1_I2D_BIO 116
#define ASN1_F_ASN1_I2D_FP 117
#define ASN1_F_ASN1_ITEM_FLAGS_I2D 118
#define ASN1_F_ASN1_PRIMITIVE_NEW 119
#define ASN1_F_ASN1_ITEM_EMBED_D2I 120
#define ASN1_F_ASN1_ITEM_EMBED_NEW 121
#define ASN1_F_ASN1_MBSTRING_NCOPY 122
#define ASN1_F_ASN1_OBJECT_NEW 123
#define ASN1_F_DO_CREATE 124
#define ASN1_F_DO_DUMP 125
#define ASN1_F_I2A_ASN1_OBJECT 126
#define ASN1_F_NDEF_PREFIX 127
#define ASN1_F_ASN1_SIGN 128
#define ASN1_F_ASN1_STRING_TABLE_ADD 129
#define ASN1_F_ASN1_STRING_TYPE_NEW 130
#define ASN1_F_ASN1_TEMPLATE_NOEXP_D2I 131
#define ASN1_F_ASN1_TEMPLATE_EX_D2I 132
#define ASN1_F_ASN1_TEMPLATE_NEW 133
#define ASN1_F_ASN1_TYPE_GET_INT_OCTETSTRING 134
#define ASN1_F_ASN1_TYPE_GET_OCTETSTRING 135
#define ASN1_F_NDEF_SUFFIX 136
#define ASN1_F_ASN1_VERIFY 137
#define ASN1_F_STABLE_GET 138
#define ASN1_F_UINT32_NEW 139
#define ASN1_F_COLLECT_DATA 140
#define ASN1_F_UINT64_NEW 141
#define ASN1_F_DO_BUF 142
#define ASN1_F_I2D_ASN1_OBJECT 143
#define ASN1_F_ASN1_ITEM_EX_I2D 144
#define ASN1_F_D2I_ASN1_OBJECT 147
#define ASN1_F_D2I_ASN1_UINTEGER 150
#define ASN1_F_D2I_PRIVATEKEY 154
#define ASN1_F_D2I_PUBLICKEY 155
#define ASN1_F_X509_NAME_EX_D2I 158
#define ASN1_F_I2D_DSA_PUBKEY 161
#define ASN1_F_I2D_PRIVATEKEY 163
#define ASN1_F_I2D_PUBLICKEY 164
#define ASN1_F_I2D_RSA_PUBKEY 165
#define ASN1_F_LONG_C2I 166
#define ASN1_F_PKCS5_PBE2_SET_IV 167
#define ASN1_F_X509_CRL_ADD0_REVOKED 169
#define ASN1_F_X509_INFO_NEW 170
#define ASN1_F_X509_NAME_EX_NEW 171
#define ASN1_F_X509_PKEY_NEW 173
#define ASN1_F_OID_MODULE_INIT 174
#define ASN1_F_APPEND_EXP 176
#define ASN1_F_ASN1_CB 177
#define ASN1_F_ASN1_GENERATE_V3 178
#define ASN1_F_ASN1_STR2TYPE 179
#define ASN1_F_BITSTR_CB 180
#define ASN1_F_I2D_EC_PUBKEY 181
#define ASN1_F_PARSE_TAGGING 182
#define ASN1_F_ASN1_BIT_STRING_SET_BIT 183
#define ASN1_F_ASN1_DIGEST 184
#define ASN1_F_ASN1_STRING_SET 186
#define ASN1_F_C2I_ASN1_BIT_STRING 189
#define ASN1_F_ASN1_FIND_END 190
#define ASN1_F_ASN1_ITEM_DUP 191
#define ASN1_F_ASN1_ITEM_I2D_BIO 192
#define ASN1_F_ASN1_ITEM_I2D_FP 193
#define ASN1_F_C2I_ASN1_INTEGER 194
#define ASN1_F_ASN1_ITEM_SIGN 195
#define ASN1_F_C2I_ASN1_OBJECT 196
#define ASN1_F_ASN1_ITEM_VERIFY 197
#define ASN1_F_ASN1_ITEM_PACK 198
#define ASN1_F_ASN1_ITEM_UNPACK 199
#define ASN1_F_PKCS5_PBE_SET 202
#define ASN1_F_X509_NAME_ENCODE 203
#define ASN1_F_ASN1_EX_C2I 204
#define ASN1_F_ASN1_PCTX_NEW 205
#define ASN1_F_ASN1_ITEM_D2I_FP 206
#define ASN1_F_D2I_AUTOPRIVATEKEY 207
#define ASN1_F_BIO_NEW_NDEF 208
#define ASN1_F_B64_READ_ASN1 209
#define ASN1_F_B64_WRITE_ASN1 210
#define ASN1_F_I2D_ASN1_BIO_STREAM 211
#define ASN1_F_SMIME_READ_ASN1 212
#define ASN1_F_SMIME_TEXT 213
#define ASN1_F_ASN1_OUTPUT_DATA 214
#define ASN1_F_PKCS5_PBE_SET0_ALGOR 215
#define ASN1_F_ASN1_GENERALIZEDTIME_ADJ 216
#define ASN1_F_ASN1_TIME_ADJ 217
#define ASN1_F_ASN1_UTCTIME_ADJ 218
#define ASN1_F_PKCS5_PBKDF2_SET 219
#define ASN1_F_ASN1_ITEM_SIGN_CTX 220
#define ASN1_F_ASN1_SCTX_NEW 221
#define ASN1_F_DO_TCREATE 222
#define ASN1_F_STBL_MODULE_INIT 223
#define ASN1_F_ASN1_GET_INT64 224
#define ASN1_F_ASN1_GET_UINT64 225
#define ASN1_F_C2I_IBUF 226
#define ASN1_F_ASN1_STRING_GET_INT64 227
#define ASN1_F_ASN1_STRING_TO_BN 228
#define ASN1_F_BN_TO_ASN1_STRING 229
#define ASN1_F_ASN1_STRING_GET_UINT64 230
#define ASN1_F_PKCS5_PBE2_SET_SCRYPT 231
#define ASN1_F_PKCS5_SCRYPT_SET 232
#define ASN1_F_ASN1_DO_LOCK 233
#define ASN1_R_AUX_ERROR 100
#define ASN1_R_BAD_OBJECT_HEADER 102
#define ASN1_R_BN_LIB 105
#define ASN1_R_BOOLEAN_IS_WRONG_LENGTH 106
#define ASN1_R_BUFFER_TOO_SMALL 107
#define ASN1_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER 108
#define ASN1_R_DATA_IS_WRONG 109
#define ASN1_R_DECODE_ERROR 110
#define ASN1_R_ENCODE_ERROR 112
#define ASN1_R_ERROR_SETTING_CIPHER_PARAMS 114
#define ASN1_R_EXPECTING_AN_INTEGER 115
#define ASN1_R_EXPECTING_AN_OBJECT 116
#define ASN1_R_EXPLICIT_LENGTH_MISMATCH 119
#define ASN1_R_EXPLICIT_TAG_NOT_CONSTRUCTED 120
#define ASN1_R_FIELD_MISSING 121
#define ASN1_R_FIRST_NUM_TOO_LARGE 122
#define ASN1_R_HEADER_TOO_LONG 123
#define ASN1_R_ILLEGAL_CHARACTERS 124
#define ASN1_R_ILLEGAL_NULL 125
#define ASN1_R_ILLEGAL_OPTIONAL_ANY 126
#define ASN1_R_ILLEGAL_TAGGED_ANY 127
#define ASN1_R_INTEGER_TOO_LARGE_FOR_LONG 128
#define ASN1_R_INVALID_BMPSTRING_LENGTH 129
#define ASN1_R_INVALID_DIGIT 130
#define ASN1_R_INVALID_SEPARATOR 131
#define ASN1_R_INVALID_UNIVERSALSTRING_LENGTH 133
#define ASN1_R_INVALID_UTF8STRING 134
#define ASN1_R_MISSING_EOC 137
#define ASN1_R_MISSING_SECOND_NUMBER 138
#define ASN1_R_MSTRING_NOT_UNIVERSAL 139
#define ASN1_R_MSTRING_WRONG_TAG 140
#define ASN1_R_NON_HEX_CHARACTERS 141
#define ASN1_R_NOT_ENOUGH_DATA 142
#define ASN1_R_NO_MATCHING_CHOICE_TYPE 143
#define ASN1_R_NULL_IS_WRONG_LENGTH 144
#define ASN1_R_ODD_NUMBER_OF_CHARS 145
#define ASN1_R_SECOND_NUMBER_TOO_LARGE 147
#define ASN1_R_SEQUENCE_LENGTH_MISMATCH 148
#define ASN1_R_SEQUENCE_NOT_CONSTRUCTED 149
#define ASN1_R_SHORT_LINE 150
#define ASN1_R_STRING_TOO_LONG 151
#define ASN1_R_STRING_TOO_SHORT 152
#define ASN1_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD 154
#define ASN1_R_TOO_LONG 155
#define ASN1_R_TYPE_NOT_CONSTRUCTED 156
#define ASN1_R_UNEXPECTED_EOC 159
#define ASN1_R_UNKNOWN_FORMAT 160
#define ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM 161
#define ASN1_R_UNKNOWN_OBJECT_TYPE 162
#define ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE 163
#define ASN1_R_UNSUPPORTED_ANY_DEFINED_BY_TYPE 164
#define ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE 167
#define ASN1_R_WRONG_TAG 168
#define ASN1_R_ILLEGAL_OPTIONS_ON_ITEM_TEMPLATE 170
#define ASN1_R_ADDING_OBJECT 171
#define ASN1_R_ERROR_LOADING_SECTION 172
#define ASN1_R_ERROR_GETTING_TIME 173
#define ASN1_R_DEPTH_EXCEEDED 174
#define ASN1_R_ILLEGAL_BITSTRING_FORMAT 175
#define ASN1_R_ILLEGAL_BOOLEAN 176
#define ASN1_R_ILLEGAL_FORMAT 177
#define ASN1_R_ILLEGAL_HEX 178
#define ASN1_R_ILLEGAL_IMPLICIT_TAG 179
#define ASN1_R_ILLEGAL_INTEGER 180
#define ASN1_R_ILLEGAL_NESTED_TAGGING 181
#define ASN1_R_ILLEGAL_NULL_VALUE 182
#define ASN1_R_ILLEGAL_OBJECT 183
#define ASN1_R_ILLEGAL_TIME_VALUE 184
#define ASN1_R_INTEGER_NOT_ASCII_FORMAT 185
#define ASN1_R_INVALID_MODIFIER 186
#define ASN1_R_INVALID_NUMBER 187
#define ASN1_R_LIST_ERROR 188
#define ASN1_R_MISSING_VALUE 189
#define ASN1_R_NOT_ASCII_FORMAT 190
#define ASN1_R_OBJECT_NOT_ASCII_FORMAT 191
#define ASN1_R_SEQUENCE_OR_SET_NEEDS_CONFIG 192
#define ASN1_R_TIME_NOT_ASCII_FORMAT 193
#define ASN1_R_UNKNOWN_TAG 194
#define ASN1_R_TYPE_NOT_PRIMITIVE 195
#define ASN1_R_UNSUPPORTED_TYPE 196
#define ASN1_R_NESTED_ASN1_STRING 197
#define ASN1_R_DIGEST_AND_KEY_TYPE_NOT_SUPPORTED 198
#define ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM 199
#define ASN1_R_WRONG_PUBLIC_KEY_TYPE 200
#define ASN1_R_NESTED_TOO_DEEP 201
#define ASN1_R_STREAMING_NOT_SUPPORTED 202
#define ASN1_R_ASN1_PARSE_ERROR 203
#define ASN1_R_ASN1_SIG_PARSE_ERROR 204
#define ASN1_R_INVALID_MIME_TYPE 205
#define ASN1_R_MIME_NO_CONTENT_TYPE 206
#define ASN1_R_MIME_PARSE_ERROR 207
#define ASN1_R_MIME_SIG_PARSE_ERROR 208
#define ASN1_R_NO_CONTENT_TYPE 209
#define ASN1_R_NO_MULTIPART_BODY_FAILURE 210
#define ASN1_R_NO_MULTIPART_BOUNDARY 211
#define ASN1_R_NO_SIG_CONTENT_TYPE 212
#define ASN1_R_SIG_INVALID_MIME_TYPE 213
#define ASN1_R_BMPSTRING_IS_WRONG_LENGTH 214
#define ASN1_R_UNIVERSALSTRING_IS_WRONG_LENGTH 215
#define ASN1_R_INVALID_OBJECT_ENCODING 216
#define ASN1_R_CONTEXT_NOT_INITIALISED 217
#define ASN1_R_INVALID_STRING_TABLE_VALUE 218
#define ASN1_R_INVALID_VALUE 219
#define ASN1_R_INVALID_BIT_STRING_BITS_LEFT 220
#define ASN1_R_ILLEGAL_PADDING 221
#define ASN1_R_ILLEGAL_ZERO_CONTENT 222
#define ASN1_R_TOO_LARGE 223
#define ASN1_R_TOO_SMALL 224
#define ASN1_R_WRONG_INTEGER_TYPE 225
#define ASN1_R_ILLEGAL_NEGATIVE_VALUE 226
#define ASN1_R_INVALID_SCRYPT_PARAMETERS 227
#define ASN1_R_UNSUPPORTED_CIPHER 228
#define ASN1_R_BAD_TEMPLATE 230

#ifdef __cplusplus
}
#endif

#endif
