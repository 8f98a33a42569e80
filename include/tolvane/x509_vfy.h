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
struct dane_st;
struct X509_POLICY_TREE_st;
DEFINE_STACK_OF(X509_LOOKUP);
DEFINE_STACK_OF(X509_OBJECT);
DEFINE_STACK_OF(X509_VERIFY_PARAM);
DEFINE_STACK_OF(X509_TRUST);

/* ---- Verification codes ---- */

/* The constant text of a verification code (0 is "ok"); codes without one
 * share "unknown certificate verification error". */
const char* X509_verify_cert_error_string(long n);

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

#ifdef __cplusplus
}
#endif

#endif
