// The key object, the key-method record and the operation context. Each
// key family defines its constant key-method record with designated
// initialisers and names it in the built-in table (crypto/evp/pmeth_lib.cpp).
#pragma once

#include "crypto/asn1/ameth_local.h"
#include "tolvane/crypto.h"
#include "tolvane/safestack.h"

struct evp_pkey_st {
  int type;
  int save_type;
  int references;
  const EVP_PKEY_ASN1_METHOD* ameth;
  ENGINE* engine;
  ENGINE* pmeth_engine;
  void* pkey;  // the key family's own record, owned
  int save_parameters;
  STACK_OF(X509_ATTRIBUTE)* attributes;  // of X509_ATTRIBUTE, owned
  CRYPTO_RWLOCK* lock;
};

struct evp_pkey_method_st {
  int pkey_id;
  int flags;
  int (*init)(EVP_PKEY_CTX* ctx);
  int (*copy)(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src);
  void (*cleanup)(EVP_PKEY_CTX* ctx);
  int (*paramgen_init)(EVP_PKEY_CTX* ctx);
  int (*paramgen)(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey);
  int (*keygen_init)(EVP_PKEY_CTX* ctx);
  int (*keygen)(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey);
  int (*sign_init)(EVP_PKEY_CTX* ctx);
  int (*sign)(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs, size_t tbslen);
  int (*verify_init)(EVP_PKEY_CTX* ctx);
  int (*verify)(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                size_t tbslen);
  int (*verify_recover_init)(EVP_PKEY_CTX* ctx);
  int (*verify_recover)(EVP_PKEY_CTX* ctx, unsigned char* rout, size_t* routlen, const unsigned char* sig,
                        size_t siglen);
  int (*signctx_init)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx);
  int (*signctx)(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, EVP_MD_CTX* mctx);
  int (*verifyctx_init)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx);
  int (*verifyctx)(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen, EVP_MD_CTX* mctx);
  int (*encrypt_init)(EVP_PKEY_CTX* ctx);
  int (*encrypt)(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen, const unsigned char* in,
                 size_t inlen);
  int (*decrypt_init)(EVP_PKEY_CTX* ctx);
  int (*decrypt)(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen, const unsigned char* in,
                 size_t inlen);
  int (*derive_init)(EVP_PKEY_CTX* ctx);
  int (*derive)(EVP_PKEY_CTX* ctx, unsigned char* key, size_t* keylen);
  int (*ctrl)(EVP_PKEY_CTX* ctx, int type, int p1, void* p2);
  int (*ctrl_str)(EVP_PKEY_CTX* ctx, const char* type, const char* value);
  int (*digestsign)(EVP_MD_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
                    size_t tbslen);
  int (*digestverify)(EVP_MD_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                      size_t tbslen);
  int (*check)(EVP_PKEY* pkey);
  int (*public_check)(EVP_PKEY* pkey);
  int (*param_check)(EVP_PKEY* pkey);
  int (*digest_custom)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx);
};

struct evp_pkey_ctx_st {
  const EVP_PKEY_METHOD* pmeth;
  ENGINE* engine;
  EVP_PKEY* pkey;
  EVP_PKEY* peerkey;
  int operation;
  void* data;
  void* app_data;
  EVP_PKEY_gen_cb* pkey_gencb;
  int* keygen_info;
  int keygen_info_count;
};

// The shared type binder of the key constructors: by type, or by PEM name
// when str is given.
int pkey_set_type(EVP_PKEY* pkey, ENGINE* e, int type, const char* str, int len);

// Makes a bignum progress record report to the context's callback, with
// the two progress values in keygen_info[0] and [1].
void evp_pkey_set_cb_translate(BN_GENCB* cb, EVP_PKEY_CTX* ctx);

// Library clean-up: releases the application's key-method records.
void evp_app_cleanup_int();

// The key families' records, each defined by its family.
extern const EVP_PKEY_METHOD rsa_pkey_meth;
extern const EVP_PKEY_METHOD dh_pkey_meth;
extern const EVP_PKEY_METHOD dsa_pkey_meth;
extern const EVP_PKEY_METHOD ec_pkey_meth;
extern const EVP_PKEY_METHOD hmac_pkey_meth;
extern const EVP_PKEY_METHOD cmac_pkey_meth;
extern const EVP_PKEY_METHOD rsa_pss_pkey_meth;
extern const EVP_PKEY_METHOD dhx_pkey_meth;
extern const EVP_PKEY_METHOD scrypt_pkey_meth;
extern const EVP_PKEY_METHOD tls1_prf_pkey_meth;
extern const EVP_PKEY_METHOD ecx25519_pkey_meth;
extern const EVP_PKEY_METHOD ecx448_pkey_meth;
extern const EVP_PKEY_METHOD hkdf_pkey_meth;
extern const EVP_PKEY_METHOD poly1305_pkey_meth;
extern const EVP_PKEY_METHOD siphash_pkey_meth;
extern const EVP_PKEY_METHOD ed25519_pkey_meth;
extern const EVP_PKEY_METHOD ed448_pkey_meth;
extern const EVP_PKEY_METHOD sm2_pkey_meth;
