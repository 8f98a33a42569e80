// The key-encoding method record. Each key family defines its constant
// record with designated initialisers and names it in the built-in table
// (crypto/asn1/ameth_lib.cpp); applications build theirs with
// EVP_PKEY_asn1_new and the setters.
#pragma once

#include "tolvane/evp.h"

// Describes one key family as an id, some flags, two names and a table of function pointers that
// the generic key code calls. The registry in crypto/asn1/ameth_lib.cpp finds a record by pkey_id
// or pem_str, and ASN1_item_verify uses pkey_id and item_verify. A record flagged as an alias
// redirects through pkey_base_id instead of supplying functions. A null function pointer means
// that the family does not provide that operation, so callers test for it where it is optional.
struct evp_pkey_asn1_method_st {
  int pkey_id;
  // Equals pkey_id in a record from EVP_PKEY_asn1_new; in an alias it is the id at which the
  // lookup continues.
  int pkey_base_id;
  // ASN1_PKEY_ALIAS marks a redirect, and ASN1_PKEY_DYNAMIC marks a heap record that
  // EVP_PKEY_asn1_free may release.
  unsigned long pkey_flags;
  // Matched without regard to case by EVP_PKEY_asn1_find_str; it must be null in an alias and set
  // in any other record that is registered.
  const char* pem_str;
  const char* info;
  int (*pub_decode)(EVP_PKEY* pk, X509_PUBKEY* pub);
  int (*pub_encode)(X509_PUBKEY* pub, const EVP_PKEY* pk);
  int (*pub_cmp)(const EVP_PKEY* a, const EVP_PKEY* b);
  int (*pub_print)(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
  int (*priv_decode)(EVP_PKEY* pk, const PKCS8_PRIV_KEY_INFO* p8inf);
  int (*priv_encode)(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pk);
  int (*priv_print)(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
  int (*pkey_size)(const EVP_PKEY* pk);
  int (*pkey_bits)(const EVP_PKEY* pk);
  int (*pkey_security_bits)(const EVP_PKEY* pk);
  int (*param_decode)(EVP_PKEY* pkey, const unsigned char** pder, int derlen);
  int (*param_encode)(const EVP_PKEY* pkey, unsigned char** pder);
  int (*param_missing)(const EVP_PKEY* pk);
  int (*param_copy)(EVP_PKEY* to, const EVP_PKEY* from);
  int (*param_cmp)(const EVP_PKEY* a, const EVP_PKEY* b);
  int (*param_print)(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
  int (*sig_print)(BIO* out, const X509_ALGOR* sigalg, const ASN1_STRING* sig, int indent, ASN1_PCTX* pctx);
  void (*pkey_free)(EVP_PKEY* pkey);
  int (*pkey_ctrl)(EVP_PKEY* pkey, int op, long arg1, void* arg2);
  int (*old_priv_decode)(EVP_PKEY* pkey, const unsigned char** pder, int derlen);
  int (*old_priv_encode)(const EVP_PKEY* pkey, unsigned char** pder);
  // Returning 2 asks ASN1_item_verify to go on with the context prepared here; any other value is
  // its final result.
  int (*item_verify)(EVP_MD_CTX* ctx, const ASN1_ITEM* it, void* asn, X509_ALGOR* a, ASN1_BIT_STRING* sig,
                     EVP_PKEY* pkey);
  int (*item_sign)(EVP_MD_CTX* ctx, const ASN1_ITEM* it, void* asn, X509_ALGOR* alg1, X509_ALGOR* alg2,
                   ASN1_BIT_STRING* sig);
  int (*siginf_set)(X509_SIG_INFO* siginf, const X509_ALGOR* alg, const ASN1_STRING* sig);
  int (*pkey_check)(const EVP_PKEY* pk);
  int (*pkey_public_check)(const EVP_PKEY* pk);
  int (*pkey_param_check)(const EVP_PKEY* pk);
  int (*set_priv_key)(EVP_PKEY* pk, const unsigned char* priv, size_t len);
  int (*set_pub_key)(EVP_PKEY* pk, const unsigned char* pub, size_t len);
  int (*get_priv_key)(const EVP_PKEY* pk, unsigned char* priv, size_t* len);
  int (*get_pub_key)(const EVP_PKEY* pk, unsigned char* pub, size_t* len);
};

// The key families' records, each defined by its family.
extern const EVP_PKEY_ASN1_METHOD rsa_asn1_meth;
// The address of an extern object is a constant, so the built-in table can point at these records
// without depending on the order in which files are initialised.
extern const EVP_PKEY_ASN1_METHOD rsa_pss_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD dh_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD dhx_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD dsa_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD eckey_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD hmac_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD cmac_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD ecx25519_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD ecx448_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD poly1305_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD siphash_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD ed25519_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD ed448_asn1_meth;
