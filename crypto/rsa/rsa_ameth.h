// The slots of the RSA and RSA-PSS key-encoding records that live in their
// own modules: signature algorithms, CMS and PKCS#7 infos, printing.
#pragma once

#include "crypto/evp/pkey_local.h"
#include "crypto/rsa/rsa_local.h"

inline RSA* rsa_of(const EVP_PKEY* pkey) { return static_cast<RSA*>(pkey->pkey); }
inline bool rsa_pkey_is_pss_key(const EVP_PKEY* pkey) { return pkey->ameth->pkey_id == EVP_PKEY_RSA_PSS; }

int rsa_item_verify(EVP_MD_CTX* ctx, const ASN1_ITEM* it, void* asn, X509_ALGOR* sigalg, ASN1_BIT_STRING* sig,
                    EVP_PKEY* pkey);
int rsa_item_sign(EVP_MD_CTX* ctx, const ASN1_ITEM* it, void* asn, X509_ALGOR* alg1, X509_ALGOR* alg2,
                  ASN1_BIT_STRING* sig);
int rsa_sig_info_set(X509_SIG_INFO* siginf, const X509_ALGOR* sigalg, const ASN1_STRING* sig);

// The PKCS#7 and CMS steps of the key-encoding control.
int rsa_pkcs7_sign(void* si);
int rsa_pkcs7_encrypt(void* ri);
int rsa_cms_sign(void* si);
int rsa_cms_verify(void* si);
int rsa_cms_encrypt(void* ri);
int rsa_cms_decrypt(void* ri);

int rsa_pub_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
int rsa_priv_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
int rsa_sig_print(BIO* bp, const X509_ALGOR* sigalg, const ASN1_STRING* sig, int indent, ASN1_PCTX* pctx);
