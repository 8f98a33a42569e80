/* The object identifier table: numeric identifiers (NIDs), names and
 * objects, the objects added at run time, and the sorted-array search. */
#ifndef TOLVANE_OBJECTS_H
#define TOLVANE_OBJECTS_H

#include "tolvane/asn1.h"
#include "tolvane/obj_mac.h"

#ifdef __cplusplus
extern "C" {
#endif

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
size_t OBJ_length(const ASN1_OBJECT* obj);
const unsigned char* OBJ_get0_data(const ASN1_OBJECT* obj);

int ERR_load_OBJ_strings(void);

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
