/* The object identifier table: numeric identifiers (NIDs), names and
 * objects, the objects added at run time, and the sorted-array search; the
 * name registry of algorithm names; the signature algorithm
 * cross-reference. */
#ifndef TOLVANE_OBJECTS_H
#define TOLVANE_OBJECTS_H

#include "tolvane/asn1.h"
#include "tolvane/obj_mac.h"

#ifdef __cplusplus
extern "C" {
#endif

struct bio_st;

#define OBJ_BSEARCH_VALUE_ON_NOMATCH 0x01
#define OBJ_BSEARCH_FIRST_VALUE_ON_MATCH 0x02

ASN1_OBJECT* OBJ_dup(const ASN1_OBJECT* o);
ASN1_OBJECT* OBJ_nid2obj(int n);
const char* OBJ_nid2ln(int n);
const char* OBJ_nid2sn(int n);
int OBJ_obj2nid(const ASN1_OBJECT* o);
ASN1_OBJECT* OBJ_txt2obj(const char* s, int no_name);
int OBJ_obj2txt(char* buf, int buf_len, const ASN1_OBJECT* a, int no_name);
int OBJ_txt2nid(const char* s);
int OBJ_ln2nid(const char* s);
int OBJ_sn2nid(const char* s);
int OBJ_cmp(const ASN1_OBJECT* a, const ASN1_OBJECT* b);
const void* OBJ_bsearch(const void* key, const void* base, int num, int size,
                        int (*cmp)(const void*, const void*));
const void* OBJ_bsearch_ex(const void* key, const void* base, int num, int size,
                           int (*cmp)(const void*, const void*), int flags);
int OBJ_new_nid(int num);
int OBJ_add_object(const ASN1_OBJECT* obj);
int OBJ_create(const char* oid, const char* sn, const char* ln);
/* Lines of "OID short-name long name"; the number of objects created. */
int OBJ_create_objects(struct bio_st* in);
size_t OBJ_length(const ASN1_OBJECT* obj);
const unsigned char* OBJ_get0_data(const ASN1_OBJECT* obj);

int ERR_load_OBJ_strings(void);

/* The name registry: names within numbered types; a name may stand for
 * another name of its type (an alias). */
#define OBJ_NAME_TYPE_UNDEF 0x00
#define OBJ_NAME_TYPE_MD_METH 0x01
#define OBJ_NAME_TYPE_CIPHER_METH 0x02
#define OBJ_NAME_TYPE_PKEY_METH 0x03
#define OBJ_NAME_TYPE_COMP_METH 0x04
#define OBJ_NAME_TYPE_NUM 0x05
#define OBJ_NAME_ALIAS 0x8000

typedef struct obj_name_st {
  int type;
  int alias;
  const char* name;
  const char* data;
} OBJ_NAME;

int OBJ_NAME_init(void);
int OBJ_NAME_new_index(unsigned long (*hash_func)(const char* name),
                       int (*cmp_func)(const char* a, const char* b),
                       void (*free_func)(const char* name, int type, const char* data));
const char* OBJ_NAME_get(const char* name, int type);
int OBJ_NAME_add(const char* name, int type, const char* data);
int OBJ_NAME_remove(const char* name, int type);
/* A negative type removes every entry and the registry itself. */
void OBJ_NAME_cleanup(int type);
void OBJ_NAME_do_all(int type, void (*fn)(const OBJ_NAME* name, void* arg), void* arg);
void OBJ_NAME_do_all_sorted(int type, void (*fn)(const OBJ_NAME* name, void* arg), void* arg);

/* Signature algorithms as (digest, public-key algorithm) pairs. */
int OBJ_find_sigid_algs(int signid, int* pdig_nid, int* ppkey_nid);
int OBJ_find_sigid_by_algs(int* psignid, int dig_nid, int pkey_nid);
int OBJ_add_sigid(int signid, int dig_id, int pkey_id);
void OBJ_sigid_free(void);

#define OBJ_F_OBJ_ADD_OBJECT 105
#define OBJ_F_OBJ_ADD_SIGID 107
#define OBJ_F_OBJ_CREATE 100
#define OBJ_F_OBJ_DUP 101
#define OBJ_F_OBJ_NAME_NEW_INDEX 106
#define OBJ_F_OBJ_NID2LN 102
#define OBJ_F_OBJ_NID2OBJ 103
#define OBJ_F_OBJ_NID2SN 104
#define OBJ_F_OBJ_TXT2OBJ 108
#define OBJ_R_OID_EXISTS 102
#define OBJ_R_UNKNOWN_NID 101

#ifdef __cplusplus
}
#endif

#endif
