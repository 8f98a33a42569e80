// The records of verification: parameters, the trust store with its
// objects and lookups, and the verification context.
#pragma once

#include <cstddef>
#include <ctime>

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

// The verification codes the chain checks report (0 is "ok").
namespace x509_vfy_code {
inline constexpr int unspecified = 1;
inline constexpr int unable_to_get_issuer_cert = 2;
inline constexpr int unable_to_decode_issuer_public_key = 6;
inline constexpr int cert_signature_failure = 7;
inline constexpr int cert_not_yet_valid = 9;
inline constexpr int cert_has_expired = 10;
inline constexpr int error_in_cert_not_before_field = 13;
inline constexpr int error_in_cert_not_after_field = 14;
inline constexpr int out_of_mem = 17;
inline constexpr int depth_zero_self_signed_cert = 18;
inline constexpr int self_signed_cert_in_chain = 19;
inline constexpr int unable_to_get_issuer_cert_locally = 20;
inline constexpr int unable_to_verify_leaf_signature = 21;
inline constexpr int cert_chain_too_long = 22;
inline constexpr int invalid_ca = 24;
inline constexpr int path_length_exceeded = 25;
inline constexpr int invalid_purpose = 26;
inline constexpr int cert_rejected = 28;
inline constexpr int unhandled_critical_extension = 34;
inline constexpr int invalid_non_ca = 37;
inline constexpr int proxy_path_length_exceeded = 38;
inline constexpr int proxy_certificates_not_allowed = 40;
inline constexpr int invalid_extension = 41;
inline constexpr int invalid_policy_extension = 42;
inline constexpr int no_explicit_policy = 43;
inline constexpr int hostname_mismatch = 62;
inline constexpr int email_mismatch = 63;
inline constexpr int ip_address_mismatch = 64;
inline constexpr int dane_no_match = 65;
inline constexpr int ee_key_too_small = 66;
inline constexpr int ca_key_too_small = 67;
inline constexpr int ca_md_too_weak = 68;
inline constexpr int invalid_call = 69;
inline constexpr int store_lookup = 70;
inline constexpr int proxy_subject_name_violation = 72;
inline constexpr int ec_key_explicit_params = 79;
}  // namespace x509_vfy_code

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
// The DANE-TA issuer check at depth: a trust result, untrusted without
// TLSA trust-anchor records.
int x509_vfy_dane_issuer(X509_STORE_CTX* ctx, int depth);

// Minimum security bits of a security level; 0 for level 0 and below.
int x509_vfy_minbits(int level);
