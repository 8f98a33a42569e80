/* Certificate verification: codes and texts, parameters, trust, the trust
 * store with its lookups, and the verification context. */
#ifndef TOLVANE_X509_VFY_H
#define TOLVANE_X509_VFY_H

#include "tolvane/types.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct x509_store_st X509_STORE;
typedef struct x509_store_ctx_st X509_STORE_CTX;
typedef struct x509_lookup_st X509_LOOKUP;
typedef struct x509_lookup_method_st X509_LOOKUP_METHOD;
typedef struct x509_object_st X509_OBJECT;
typedef struct X509_VERIFY_PARAM_st X509_VERIFY_PARAM;
typedef struct x509_trust_st X509_TRUST;
struct ssl_dane_st;
struct X509_POLICY_TREE_st;
DEFINE_STACK_OF(X509_LOOKUP);
DEFINE_STACK_OF(X509_OBJECT);
DEFINE_STACK_OF(X509_VERIFY_PARAM);
DEFINE_STACK_OF(X509_TRUST);

/* ---- Verification codes ---- */

/* The constant text of a verification code (0 is "ok"); codes without one
 * share "unknown certificate verification error". */
const char* X509_verify_cert_error_string(long n);

/* Builds and checks the chain of the context's certificate: 1 verified
 * (possibly with errors the callback accepted), 0 not, -1 misuse. */
int X509_verify_cert(X509_STORE_CTX* ctx);

/* ---- Verification parameters ---- */

#define X509_V_FLAG_CB_ISSUER_CHECK 0x1
#define X509_V_FLAG_USE_CHECK_TIME 0x2
#define X509_V_FLAG_CRL_CHECK 0x4
#define X509_V_FLAG_CRL_CHECK_ALL 0x8
#define X509_V_FLAG_IGNORE_CRITICAL 0x10
#define X509_V_FLAG_X509_STRICT 0x20
#define X509_V_FLAG_ALLOW_PROXY_CERTS 0x40
#define X509_V_FLAG_POLICY_CHECK 0x80
#define X509_V_FLAG_EXPLICIT_POLICY 0x100
#define X509_V_FLAG_INHIBIT_ANY 0x200
#define X509_V_FLAG_INHIBIT_MAP 0x400
#define X509_V_FLAG_NOTIFY_POLICY 0x800
#define X509_V_FLAG_EXTENDED_CRL_SUPPORT 0x1000
#define X509_V_FLAG_USE_DELTAS 0x2000
#define X509_V_FLAG_CHECK_SS_SIGNATURE 0x4000
#define X509_V_FLAG_TRUSTED_FIRST 0x8000
#define X509_V_FLAG_SUITEB_128_LOS_ONLY 0x10000
#define X509_V_FLAG_SUITEB_192_LOS 0x20000
#define X509_V_FLAG_SUITEB_128_LOS 0x30000
#define X509_V_FLAG_PARTIAL_CHAIN 0x80000
#define X509_V_FLAG_NO_ALT_CHAINS 0x100000
#define X509_V_FLAG_NO_CHECK_TIME 0x200000
#define X509_V_FLAG_POLICY_MASK 0x780

/* How one parameter set is merged into another. */
#define X509_VP_FLAG_DEFAULT 0x1
#define X509_VP_FLAG_OVERWRITE 0x2
#define X509_VP_FLAG_RESET_FLAGS 0x4
#define X509_VP_FLAG_LOCKED 0x8
#define X509_VP_FLAG_ONCE 0x10

X509_VERIFY_PARAM* X509_VERIFY_PARAM_new(void);
void X509_VERIFY_PARAM_free(X509_VERIFY_PARAM* param);
/* Merges src into dest by the inheritance flags of both. 1, or 0 when a
 * copy fails (dest may then be partly updated). */
int X509_VERIFY_PARAM_inherit(X509_VERIFY_PARAM* dest, const X509_VERIFY_PARAM* src);
/* Inheritance in which every value set in from replaces to's. */
int X509_VERIFY_PARAM_set1(X509_VERIFY_PARAM* to, const X509_VERIFY_PARAM* from);
int X509_VERIFY_PARAM_set1_name(X509_VERIFY_PARAM* param, const char* name);
/* Any policy flag also switches the policy check on. */
int X509_VERIFY_PARAM_set_flags(X509_VERIFY_PARAM* param, unsigned long flags);
int X509_VERIFY_PARAM_clear_flags(X509_VERIFY_PARAM* param, unsigned long flags);
unsigned long X509_VERIFY_PARAM_get_flags(X509_VERIFY_PARAM* param);
uint32_t X509_VERIFY_PARAM_get_inh_flags(const X509_VERIFY_PARAM* param);
int X509_VERIFY_PARAM_set_inh_flags(X509_VERIFY_PARAM* param, uint32_t flags);
/* Refuse ids their tables do not know. */
int X509_VERIFY_PARAM_set_purpose(X509_VERIFY_PARAM* param, int purpose);
int X509_VERIFY_PARAM_set_trust(X509_VERIFY_PARAM* param, int trust);
void X509_VERIFY_PARAM_set_depth(X509_VERIFY_PARAM* param, int depth);
int X509_VERIFY_PARAM_get_depth(const X509_VERIFY_PARAM* param);
void X509_VERIFY_PARAM_set_auth_level(X509_VERIFY_PARAM* param, int auth_level);
int X509_VERIFY_PARAM_get_auth_level(const X509_VERIFY_PARAM* param);
/* Also makes the check time the one used. */
void X509_VERIFY_PARAM_set_time(X509_VERIFY_PARAM* param, time_t t);
time_t X509_VERIFY_PARAM_get_time(const X509_VERIFY_PARAM* param);
/* Takes the object over; the policy check stays as it is. */
int X509_VERIFY_PARAM_add0_policy(X509_VERIFY_PARAM* param, ASN1_OBJECT* policy);
/* Copies the list (null clears it) and switches the policy check on. */
int X509_VERIFY_PARAM_set1_policies(X509_VERIFY_PARAM* param, STACK_OF(ASN1_OBJECT)* policies);
/* Length 0: the text's length; a final NUL is dropped, an inner one refused.
 * A null name clears the list. */
int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM* param, const char* name, size_t namelen);
int X509_VERIFY_PARAM_add1_host(X509_VERIFY_PARAM* param, const char* name, size_t namelen);
void X509_VERIFY_PARAM_set_hostflags(X509_VERIFY_PARAM* param, unsigned int flags);
unsigned int X509_VERIFY_PARAM_get_hostflags(const X509_VERIFY_PARAM* param);
/* The host name that matched in the last verification (lent). */
char* X509_VERIFY_PARAM_get0_peername(X509_VERIFY_PARAM* param);
void X509_VERIFY_PARAM_move_peername(X509_VERIFY_PARAM* to, X509_VERIFY_PARAM* from);
/* Length 0: the text's length. */
int X509_VERIFY_PARAM_set1_email(X509_VERIFY_PARAM* param, const char* email, size_t emaillen);
/* 4 or 16 bytes (0 with null clears it). */
int X509_VERIFY_PARAM_set1_ip(X509_VERIFY_PARAM* param, const unsigned char* ip, size_t iplen);
/* A dotted IPv4 or a textual IPv6 address. */
int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* param, const char* ipasc);
const char* X509_VERIFY_PARAM_get0_name(const X509_VERIFY_PARAM* param);

/* Named sets: five built in ("default", "pkcs7", "smime_sign",
 * "ssl_client", "ssl_server"); an added set shadows one of the same name.
 * The table owns what is added. */
int X509_VERIFY_PARAM_add0_table(X509_VERIFY_PARAM* param);
int X509_VERIFY_PARAM_get_count(void);
const X509_VERIFY_PARAM* X509_VERIFY_PARAM_get0(int id);
const X509_VERIFY_PARAM* X509_VERIFY_PARAM_lookup(const char* name);
void X509_VERIFY_PARAM_table_cleanup(void);

/* ---- Trust ---- */

#define X509_TRUST_DEFAULT 0
#define X509_TRUST_DYNAMIC 0x1
#define X509_TRUST_DYNAMIC_NAME 0x2
#define X509_TRUST_NO_SS_COMPAT 0x4
#define X509_TRUST_DO_SS_COMPAT 0x8
#define X509_TRUST_OK_ANY_EKU 0x10
#define X509_TRUST_TRUSTED 1
#define X509_TRUST_REJECTED 2
#define X509_TRUST_UNTRUSTED 3

/* A trust id and the check that decides it for a certificate. */
struct x509_trust_st {
  int trust;
  int flags;
  int (*check_trust)(struct x509_trust_st* trust, X509* x, int flags);
  char* name;
  int arg1;
  void* arg2;
};

/* X509_TRUST_TRUSTED, X509_TRUST_REJECTED or X509_TRUST_UNTRUSTED. */
int X509_check_trust(X509* x, int id, int flags);
int X509_TRUST_get_count(void);
X509_TRUST* X509_TRUST_get0(int idx);
/* The index of the id's record, -1 when unknown. */
int X509_TRUST_get_by_id(int id);
int X509_TRUST_set(int* t, int trust);
/* Adds the id, or changes its record (built-in ones too). */
int X509_TRUST_add(int id, int flags, int (*ck)(X509_TRUST*, X509*, int), const char* name, int arg1, void* arg2);
void X509_TRUST_cleanup(void);
/* The check of ids the table does not know; gives the one it replaces. */
int (*X509_TRUST_set_default(int (*trust)(int, X509*, int)))(int, X509*, int);
int X509_TRUST_get_flags(const X509_TRUST* xp);
char* X509_TRUST_get0_name(const X509_TRUST* xp);
int X509_TRUST_get_trust(const X509_TRUST* xp);

/* ---- Trust store, objects and lookups ---- */

typedef enum { X509_LU_NONE = 0, X509_LU_X509 = 1, X509_LU_CRL = 2 } X509_LOOKUP_TYPE;

typedef int (*X509_STORE_CTX_verify_cb)(int ok, X509_STORE_CTX* ctx);
typedef int (*X509_STORE_CTX_verify_fn)(X509_STORE_CTX* ctx);
typedef int (*X509_STORE_CTX_get_issuer_fn)(X509** issuer, X509_STORE_CTX* ctx, X509* x);
typedef int (*X509_STORE_CTX_check_issued_fn)(X509_STORE_CTX* ctx, X509* x, X509* issuer);
typedef int (*X509_STORE_CTX_check_revocation_fn)(X509_STORE_CTX* ctx);
typedef int (*X509_STORE_CTX_get_crl_fn)(X509_STORE_CTX* ctx, X509_CRL** crl, X509* x);
typedef int (*X509_STORE_CTX_check_crl_fn)(X509_STORE_CTX* ctx, X509_CRL* crl);
typedef int (*X509_STORE_CTX_cert_crl_fn)(X509_STORE_CTX* ctx, X509_CRL* crl, X509* x);
typedef int (*X509_STORE_CTX_check_policy_fn)(X509_STORE_CTX* ctx);
typedef STACK_OF(X509)* (*X509_STORE_CTX_lookup_certs_fn)(X509_STORE_CTX* ctx, X509_NAME* nm);
typedef STACK_OF(X509_CRL)* (*X509_STORE_CTX_lookup_crls_fn)(X509_STORE_CTX* ctx, X509_NAME* nm);
typedef int (*X509_STORE_CTX_cleanup_fn)(X509_STORE_CTX* ctx);

typedef int (*X509_LOOKUP_new_item_fn)(X509_LOOKUP* ctx);
typedef void (*X509_LOOKUP_free_fn)(X509_LOOKUP* ctx);
typedef int (*X509_LOOKUP_init_fn)(X509_LOOKUP* ctx);
typedef int (*X509_LOOKUP_shutdown_fn)(X509_LOOKUP* ctx);
typedef int (*X509_LOOKUP_ctrl_fn)(X509_LOOKUP* ctx, int cmd, const char* argc, long argl, char** ret);
typedef int (*X509_LOOKUP_get_by_subject_fn)(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, X509_NAME* name,
                                             X509_OBJECT* ret);
typedef int (*X509_LOOKUP_get_by_issuer_serial_fn)(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, X509_NAME* name,
                                                   ASN1_INTEGER* serial, X509_OBJECT* ret);
typedef int (*X509_LOOKUP_get_by_fingerprint_fn)(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type,
                                                 const unsigned char* bytes, int len, X509_OBJECT* ret);
typedef int (*X509_LOOKUP_get_by_alias_fn)(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, const char* str, int len,
                                           X509_OBJECT* ret);

/* Lookup methods an application builds; the setters give 1. */
X509_LOOKUP_METHOD* X509_LOOKUP_meth_new(const char* name);
void X509_LOOKUP_meth_free(X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_new_item(X509_LOOKUP_METHOD* method, X509_LOOKUP_new_item_fn new_item);
X509_LOOKUP_new_item_fn X509_LOOKUP_meth_get_new_item(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_free(X509_LOOKUP_METHOD* method, X509_LOOKUP_free_fn free_fn);
X509_LOOKUP_free_fn X509_LOOKUP_meth_get_free(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_init(X509_LOOKUP_METHOD* method, X509_LOOKUP_init_fn init);
X509_LOOKUP_init_fn X509_LOOKUP_meth_get_init(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_shutdown(X509_LOOKUP_METHOD* method, X509_LOOKUP_shutdown_fn shutdown);
X509_LOOKUP_shutdown_fn X509_LOOKUP_meth_get_shutdown(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_ctrl(X509_LOOKUP_METHOD* method, X509_LOOKUP_ctrl_fn ctrl);
X509_LOOKUP_ctrl_fn X509_LOOKUP_meth_get_ctrl(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_get_by_subject(X509_LOOKUP_METHOD* method, X509_LOOKUP_get_by_subject_fn fn);
X509_LOOKUP_get_by_subject_fn X509_LOOKUP_meth_get_get_by_subject(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_get_by_issuer_serial(X509_LOOKUP_METHOD* method, X509_LOOKUP_get_by_issuer_serial_fn fn);
X509_LOOKUP_get_by_issuer_serial_fn X509_LOOKUP_meth_get_get_by_issuer_serial(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_get_by_fingerprint(X509_LOOKUP_METHOD* method, X509_LOOKUP_get_by_fingerprint_fn fn);
X509_LOOKUP_get_by_fingerprint_fn X509_LOOKUP_meth_get_get_by_fingerprint(const X509_LOOKUP_METHOD* method);
int X509_LOOKUP_meth_set_get_by_alias(X509_LOOKUP_METHOD* method, X509_LOOKUP_get_by_alias_fn fn);
X509_LOOKUP_get_by_alias_fn X509_LOOKUP_meth_get_get_by_alias(const X509_LOOKUP_METHOD* method);

X509_LOOKUP* X509_LOOKUP_new(X509_LOOKUP_METHOD* method);
void X509_LOOKUP_free(X509_LOOKUP* ctx);
int X509_LOOKUP_init(X509_LOOKUP* ctx);
int X509_LOOKUP_shutdown(X509_LOOKUP* ctx);
int X509_LOOKUP_ctrl(X509_LOOKUP* ctx, int cmd, const char* argc, long argl, char** ret);
int X509_LOOKUP_by_subject(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, X509_NAME* name, X509_OBJECT* ret);
int X509_LOOKUP_by_issuer_serial(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, X509_NAME* name, ASN1_INTEGER* serial,
                                 X509_OBJECT* ret);
int X509_LOOKUP_by_fingerprint(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, const unsigned char* bytes, int len,
                               X509_OBJECT* ret);
int X509_LOOKUP_by_alias(X509_LOOKUP* ctx, X509_LOOKUP_TYPE type, const char* str, int len, X509_OBJECT* ret);
int X509_LOOKUP_set_method_data(X509_LOOKUP* ctx, void* data);
void* X509_LOOKUP_get_method_data(const X509_LOOKUP* ctx);
X509_STORE* X509_LOOKUP_get_store(const X509_LOOKUP* ctx);

X509_OBJECT* X509_OBJECT_new(void);
void X509_OBJECT_free(X509_OBJECT* a);
int X509_OBJECT_up_ref_count(X509_OBJECT* a);
X509_LOOKUP_TYPE X509_OBJECT_get_type(const X509_OBJECT* a);
X509* X509_OBJECT_get0_X509(const X509_OBJECT* a);
X509_CRL* X509_OBJECT_get0_X509_CRL(X509_OBJECT* a);
int X509_OBJECT_set1_X509(X509_OBJECT* a, X509* obj);
int X509_OBJECT_set1_X509_CRL(X509_OBJECT* a, X509_CRL* obj);
/* In a stack of objects, sorted by the search: the first of that type and
 * name. */
int X509_OBJECT_idx_by_subject(STACK_OF(X509_OBJECT)* h, X509_LOOKUP_TYPE type, X509_NAME* name);
X509_OBJECT* X509_OBJECT_retrieve_by_subject(STACK_OF(X509_OBJECT)* h, X509_LOOKUP_TYPE type, X509_NAME* name);
/* The object holding the very same certificate or CRL. */
X509_OBJECT* X509_OBJECT_retrieve_match(STACK_OF(X509_OBJECT)* h, X509_OBJECT* x);

X509_STORE* X509_STORE_new(void);
void X509_STORE_free(X509_STORE* v);
int X509_STORE_up_ref(X509_STORE* v);
int X509_STORE_lock(X509_STORE* ctx);
int X509_STORE_unlock(X509_STORE* ctx);
/* The store's lookup of that method, made on first use. */
X509_LOOKUP* X509_STORE_add_lookup(X509_STORE* v, X509_LOOKUP_METHOD* m);
/* One copy of each: adding one held already succeeds. */
int X509_STORE_add_cert(X509_STORE* ctx, X509* x);
int X509_STORE_add_crl(X509_STORE* ctx, X509_CRL* x);
STACK_OF(X509_OBJECT)* X509_STORE_get0_objects(X509_STORE* v);

/* ---- Directory and file lookups ---- */

#define X509_L_FILE_LOAD 1
#define X509_L_ADD_DIR 2

#define X509_FILETYPE_PEM 1
#define X509_FILETYPE_ASN1 2
#define X509_FILETYPE_DEFAULT 3

/* Certificates and CRLs of a subject from files named by its name hash in
   ';'-separated directories, read on demand. */
X509_LOOKUP_METHOD* X509_LOOKUP_hash_dir(void);
/* A whole PEM or DER file into the store at once. */
X509_LOOKUP_METHOD* X509_LOOKUP_file(void);
/* The number of certificates (CRLs, both) added to the lookup's store. */
int X509_load_cert_file(X509_LOOKUP* ctx, const char* file, int type);
int X509_load_crl_file(X509_LOOKUP* ctx, const char* file, int type);
int X509_load_cert_crl_file(X509_LOOKUP* ctx, const char* file, int type);
int X509_STORE_load_locations(X509_STORE* ctx, const char* file, const char* dir);
int X509_STORE_set_default_paths(X509_STORE* ctx);
X509_VERIFY_PARAM* X509_STORE_get0_param(X509_STORE* ctx);
int X509_STORE_set_flags(X509_STORE* ctx, unsigned long flags);
int X509_STORE_set_depth(X509_STORE* store, int depth);
int X509_STORE_set_purpose(X509_STORE* ctx, int purpose);
int X509_STORE_set_trust(X509_STORE* ctx, int trust);
int X509_STORE_set1_param(X509_STORE* ctx, X509_VERIFY_PARAM* pm);
void X509_STORE_set_verify(X509_STORE* ctx, X509_STORE_CTX_verify_fn verify);
X509_STORE_CTX_verify_fn X509_STORE_get_verify(X509_STORE* ctx);
void X509_STORE_set_verify_cb(X509_STORE* ctx, X509_STORE_CTX_verify_cb verify_cb);
X509_STORE_CTX_verify_cb X509_STORE_get_verify_cb(X509_STORE* ctx);
void X509_STORE_set_get_issuer(X509_STORE* ctx, X509_STORE_CTX_get_issuer_fn get_issuer);
X509_STORE_CTX_get_issuer_fn X509_STORE_get_get_issuer(X509_STORE* ctx);
void X509_STORE_set_check_issued(X509_STORE* ctx, X509_STORE_CTX_check_issued_fn check_issued);
X509_STORE_CTX_check_issued_fn X509_STORE_get_check_issued(X509_STORE* ctx);
void X509_STORE_set_check_revocation(X509_STORE* ctx, X509_STORE_CTX_check_revocation_fn check_revocation);
X509_STORE_CTX_check_revocation_fn X509_STORE_get_check_revocation(X509_STORE* ctx);
void X509_STORE_set_get_crl(X509_STORE* ctx, X509_STORE_CTX_get_crl_fn get_crl);
X509_STORE_CTX_get_crl_fn X509_STORE_get_get_crl(X509_STORE* ctx);
void X509_STORE_set_check_crl(X509_STORE* ctx, X509_STORE_CTX_check_crl_fn check_crl);
X509_STORE_CTX_check_crl_fn X509_STORE_get_check_crl(X509_STORE* ctx);
void X509_STORE_set_cert_crl(X509_STORE* ctx, X509_STORE_CTX_cert_crl_fn cert_crl);
X509_STORE_CTX_cert_crl_fn X509_STORE_get_cert_crl(X509_STORE* ctx);
void X509_STORE_set_check_policy(X509_STORE* ctx, X509_STORE_CTX_check_policy_fn check_policy);
X509_STORE_CTX_check_policy_fn X509_STORE_get_check_policy(X509_STORE* ctx);
void X509_STORE_set_lookup_certs(X509_STORE* ctx, X509_STORE_CTX_lookup_certs_fn lookup_certs);
X509_STORE_CTX_lookup_certs_fn X509_STORE_get_lookup_certs(X509_STORE* ctx);
void X509_STORE_set_lookup_crls(X509_STORE* ctx, X509_STORE_CTX_lookup_crls_fn lookup_crls);
X509_STORE_CTX_lookup_crls_fn X509_STORE_get_lookup_crls(X509_STORE* ctx);
void X509_STORE_set_cleanup(X509_STORE* ctx, X509_STORE_CTX_cleanup_fn cleanup);
X509_STORE_CTX_cleanup_fn X509_STORE_get_cleanup(X509_STORE* ctx);
int X509_STORE_set_ex_data(X509_STORE* ctx, int idx, void* data);
void* X509_STORE_get_ex_data(X509_STORE* ctx, int idx);

/* The store's queries during a verification, on the context's store. */
int X509_STORE_CTX_get_by_subject(X509_STORE_CTX* vs, X509_LOOKUP_TYPE type, X509_NAME* name, X509_OBJECT* ret);
X509_OBJECT* X509_STORE_CTX_get_obj_by_subject(X509_STORE_CTX* vs, X509_LOOKUP_TYPE type, X509_NAME* name);
STACK_OF(X509)* X509_STORE_CTX_get1_certs(X509_STORE_CTX* ctx, X509_NAME* nm);
STACK_OF(X509_CRL)* X509_STORE_CTX_get1_crls(X509_STORE_CTX* ctx, X509_NAME* nm);
/* 1 found (a new reference), 0 none, -1 failure. */
int X509_STORE_CTX_get1_issuer(X509** issuer, X509_STORE_CTX* ctx, X509* x);
X509_STORE* X509_STORE_CTX_get0_store(X509_STORE_CTX* ctx);

/* ---- Verification context ---- */

X509_STORE_CTX* X509_STORE_CTX_new(void);
/* Takes the store's callbacks and parameters, completed by the "default"
 * set; the context lends the store, the certificate and the stack. */
int X509_STORE_CTX_init(X509_STORE_CTX* ctx, X509_STORE* store, X509* x509, STACK_OF(X509)* chain);
/* After it the context may be initialised again. */
void X509_STORE_CTX_cleanup(X509_STORE_CTX* ctx);
void X509_STORE_CTX_free(X509_STORE_CTX* ctx);
/* Fills the purpose and trust that are still unset; unknown ids are
 * refused. */
int X509_STORE_CTX_purpose_inherit(X509_STORE_CTX* ctx, int def_purpose, int purpose, int trust);
int X509_STORE_CTX_set_purpose(X509_STORE_CTX* ctx, int purpose);
int X509_STORE_CTX_set_trust(X509_STORE_CTX* ctx, int trust);
/* Inherits the named parameter set; 0 when there is none. */
int X509_STORE_CTX_set_default(X509_STORE_CTX* ctx, const char* name);
/* Trust anchors from the stack (lent) instead of a store. */
void X509_STORE_CTX_set0_trusted_stack(X509_STORE_CTX* ctx, STACK_OF(X509)* sk);
void X509_STORE_CTX_set0_param(X509_STORE_CTX* ctx, X509_VERIFY_PARAM* param);
X509_VERIFY_PARAM* X509_STORE_CTX_get0_param(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set_flags(X509_STORE_CTX* ctx, unsigned long flags);
void X509_STORE_CTX_set_depth(X509_STORE_CTX* ctx, int depth);
/* The flags are not used. */
void X509_STORE_CTX_set_time(X509_STORE_CTX* ctx, unsigned long flags, time_t t);
void X509_STORE_CTX_set_cert(X509_STORE_CTX* ctx, X509* x);
X509* X509_STORE_CTX_get0_cert(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set0_untrusted(X509_STORE_CTX* ctx, STACK_OF(X509)* sk);
STACK_OF(X509)* X509_STORE_CTX_get0_untrusted(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set0_crls(X509_STORE_CTX* ctx, STACK_OF(X509_CRL)* sk);
STACK_OF(X509)* X509_STORE_CTX_get0_chain(X509_STORE_CTX* ctx);
/* A new stack with a reference on each certificate; null without a chain. */
STACK_OF(X509)* X509_STORE_CTX_get1_chain(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set0_verified_chain(X509_STORE_CTX* ctx, STACK_OF(X509)* sk);
int X509_STORE_CTX_get_error(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set_error(X509_STORE_CTX* ctx, int s);
int X509_STORE_CTX_get_error_depth(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set_error_depth(X509_STORE_CTX* ctx, int depth);
X509* X509_STORE_CTX_get_current_cert(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set_current_cert(X509_STORE_CTX* ctx, X509* x);
X509* X509_STORE_CTX_get0_current_issuer(X509_STORE_CTX* ctx);
X509_CRL* X509_STORE_CTX_get0_current_crl(X509_STORE_CTX* ctx);
X509_STORE_CTX* X509_STORE_CTX_get0_parent_ctx(X509_STORE_CTX* ctx);
struct X509_POLICY_TREE_st* X509_STORE_CTX_get0_policy_tree(X509_STORE_CTX* ctx);
int X509_STORE_CTX_get_explicit_policy(X509_STORE_CTX* ctx);
int X509_STORE_CTX_get_num_untrusted(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set_verify_cb(X509_STORE_CTX* ctx, X509_STORE_CTX_verify_cb verify_cb);
X509_STORE_CTX_verify_cb X509_STORE_CTX_get_verify_cb(X509_STORE_CTX* ctx);
void X509_STORE_CTX_set_verify(X509_STORE_CTX* ctx, X509_STORE_CTX_verify_fn verify);
X509_STORE_CTX_verify_fn X509_STORE_CTX_get_verify(X509_STORE_CTX* ctx);
X509_STORE_CTX_get_issuer_fn X509_STORE_CTX_get_get_issuer(X509_STORE_CTX* ctx);
X509_STORE_CTX_check_issued_fn X509_STORE_CTX_get_check_issued(X509_STORE_CTX* ctx);
X509_STORE_CTX_check_revocation_fn X509_STORE_CTX_get_check_revocation(X509_STORE_CTX* ctx);
X509_STORE_CTX_get_crl_fn X509_STORE_CTX_get_get_crl(X509_STORE_CTX* ctx);
X509_STORE_CTX_check_crl_fn X509_STORE_CTX_get_check_crl(X509_STORE_CTX* ctx);
X509_STORE_CTX_cert_crl_fn X509_STORE_CTX_get_cert_crl(X509_STORE_CTX* ctx);
X509_STORE_CTX_check_policy_fn X509_STORE_CTX_get_check_policy(X509_STORE_CTX* ctx);
X509_STORE_CTX_lookup_certs_fn X509_STORE_CTX_get_lookup_certs(X509_STORE_CTX* ctx);
X509_STORE_CTX_lookup_crls_fn X509_STORE_CTX_get_lookup_crls(X509_STORE_CTX* ctx);
X509_STORE_CTX_cleanup_fn X509_STORE_CTX_get_cleanup(X509_STORE_CTX* ctx);
/* The DANE state of the TLS side (lent). */
void X509_STORE_CTX_set0_dane(X509_STORE_CTX* ctx, struct ssl_dane_st* dane);
int X509_STORE_CTX_set_ex_data(X509_STORE_CTX* ctx, int idx, void* data);
void* X509_STORE_CTX_get_ex_data(X509_STORE_CTX* ctx, int idx);

#ifdef __cplusplus
}
#endif

#endif
