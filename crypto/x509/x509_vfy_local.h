// The records of verification: parameters, the trust store with its
// objects and lookups, and the verification context.
#pragma once

#include <cstddef>
#include <ctime>

#include "crypto/x509/x509_vfy_codes.h"
#include "tolvane/stack.h"
#include "tolvane/x509_vfy.h"

struct X509_VERIFY_PARAM_st {
  char* name;
  time_t check_time;
  uint32_t inh_flags;
  unsigned long flags;
  int purpose;
  int trust;
  int depth;
  int auth_level;
  STACK_OF(ASN1_OBJECT)* policies;
  TOLVANE_STACK* hosts;  // owned texts
  unsigned int hostflags;
  char* peername;
  char* email;
  size_t emaillen;
  unsigned char* ip;
  size_t iplen;
};

constexpr int x509_vpm_builtin_count = 5;

struct x509_object_st {
  X509_LOOKUP_TYPE type;
  union {
    void* ptr;
    X509* x509;
    X509_CRL* crl;
  } data;
};

struct x509_lookup_method_st {
  char* name;
  X509_LOOKUP_new_item_fn new_item;
  X509_LOOKUP_free_fn free;
  X509_LOOKUP_init_fn init;
  X509_LOOKUP_shutdown_fn shutdown;
  X509_LOOKUP_ctrl_fn ctrl;
  X509_LOOKUP_get_by_subject_fn get_by_subject;
  X509_LOOKUP_get_by_issuer_serial_fn get_by_issuer_serial;
  X509_LOOKUP_get_by_fingerprint_fn get_by_fingerprint;
  X509_LOOKUP_get_by_alias_fn get_by_alias;
};

struct x509_lookup_st {
  int init;
  int skip;
  X509_LOOKUP_METHOD* method;
  void* method_data;
  X509_STORE* store_ctx;
};

struct x509_store_st {
  int cache;
  STACK_OF(X509_OBJECT)* objs;  // guarded by lock
  STACK_OF(X509_LOOKUP)* get_cert_methods;
  X509_VERIFY_PARAM* param;
  X509_STORE_CTX_verify_fn verify;
  X509_STORE_CTX_verify_cb verify_cb;
  X509_STORE_CTX_get_issuer_fn get_issuer;
  X509_STORE_CTX_check_issued_fn check_issued;
  X509_STORE_CTX_check_revocation_fn check_revocation;
  X509_STORE_CTX_get_crl_fn get_crl;
  X509_STORE_CTX_check_crl_fn check_crl;
  X509_STORE_CTX_cert_crl_fn cert_crl;
  X509_STORE_CTX_check_policy_fn check_policy;
  X509_STORE_CTX_lookup_certs_fn lookup_certs;
  X509_STORE_CTX_lookup_crls_fn lookup_crls;
  X509_STORE_CTX_cleanup_fn cleanup;
  CRYPTO_EX_DATA ex_data;
  int references;
  CRYPTO_RWLOCK* lock;
};

struct x509_store_ctx_st {
  X509_STORE* ctx;
  X509* cert;
  STACK_OF(X509)* untrusted;
  STACK_OF(X509_CRL)* crls;
  X509_VERIFY_PARAM* param;
  void* other_ctx;  // the trusted stack in trusted-stack mode
  X509_STORE_CTX_verify_fn verify;
  X509_STORE_CTX_verify_cb verify_cb;
  X509_STORE_CTX_get_issuer_fn get_issuer;
  X509_STORE_CTX_check_issued_fn check_issued;
  X509_STORE_CTX_check_revocation_fn check_revocation;
  X509_STORE_CTX_get_crl_fn get_crl;
  X509_STORE_CTX_check_crl_fn check_crl;
  X509_STORE_CTX_cert_crl_fn cert_crl;
  X509_STORE_CTX_check_policy_fn check_policy;
  X509_STORE_CTX_lookup_certs_fn lookup_certs;
  X509_STORE_CTX_lookup_crls_fn lookup_crls;
  X509_STORE_CTX_cleanup_fn cleanup;
  int valid;
  int num_untrusted;
  STACK_OF(X509)* chain;
  struct X509_POLICY_TREE_st* tree;
  int explicit_policy;
  int error_depth;
  int error;
  X509* current_cert;
  X509* current_issuer;
  X509_CRL* current_crl;
  int current_crl_score;
  unsigned int current_reasons;
  X509_STORE_CTX* parent;
  CRYPTO_EX_DATA ex_data;
  struct ssl_dane_st* dane;
  int bare_ta_signed;
};


// The steps of X509_verify_cert that the revocation, DANE and policy
// checks call back into.
extern "C" {
__attribute__((visibility("hidden"))) int verify_chain(X509_STORE_CTX* ctx);
// Reports err (0: the error already set) at depth for x (null: the chain
// entry at depth); gives the callback's result.
__attribute__((visibility("hidden"))) int verify_cb_cert(X509_STORE_CTX* ctx, X509* x, int depth, int err);
__attribute__((visibility("hidden"))) int check_id(X509_STORE_CTX* ctx);
__attribute__((visibility("hidden"))) int internal_verify(X509_STORE_CTX* ctx);
__attribute__((visibility("hidden"))) int check_policy(X509_STORE_CTX* ctx);
// The validity-time check of a certificate; a negative depth only tests.
__attribute__((visibility("hidden"))) int x509_check_cert_time(X509_STORE_CTX* ctx, X509* x, int depth);
__attribute__((visibility("hidden"))) int build_chain(X509_STORE_CTX* ctx);
// The first acceptable issuer of x in sk valid in time, else the last
// acceptable one; no reference taken.
__attribute__((visibility("hidden"))) X509* find_issuer(X509_STORE_CTX* ctx, STACK_OF(X509)* sk, X509* x);
// The trust decision over the chain from index num_untrusted.
__attribute__((visibility("hidden"))) int check_trust(X509_STORE_CTX* ctx, int num_untrusted);
}

// The chain checks of verify_chain that no other step calls.
int check_chain_extensions(X509_STORE_CTX* ctx);
int check_name_constraints(X509_STORE_CTX* ctx);

// Minimum security bits of a security level; 0 for level 0 and below.
int x509_vfy_minbits(int level);
