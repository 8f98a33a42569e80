// Translation between the RSASSA-PSS and RSAES-OAEP parameters of algorithm
// identifiers and the settings of an RSA public-key context.
#pragma once

#include "tolvane/evp.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

// New parameters from an RSASSA-PSS identifier, with the MGF1 digest
// decoded into maskHash; null when they do not decode.
RSA_PSS_PARAMS* rsa_pss_decode(const X509_ALGOR* alg);

// The digests and salt length the parameters stand for, defaults applied.
int rsa_pss_get_param(const RSA_PSS_PARAMS* pss, const EVP_MD** pmd, const EVP_MD** pmgf1md,
                      int* psaltlen);

// The digest an identifier names (SHA-1 for none).
const EVP_MD* rsa_algor_to_md(const X509_ALGOR* alg);

// The identifier of a digest; none for SHA-1, the default, or no digest.
int rsa_md_to_algor(X509_ALGOR** palg, const EVP_MD* md);

// The MGF1 identifier of a digest; none for SHA-1, the default.
int rsa_md_to_mgf1(X509_ALGOR** palg, const EVP_MD* mgf1md);

// New parameters that leave out every default.
RSA_PSS_PARAMS* rsa_pss_params_create(const EVP_MD* md, const EVP_MD* mgf1md, int saltlen);

// The parameters of a signing context's settings, salt codes resolved.
RSA_PSS_PARAMS* rsa_ctx_to_pss(EVP_PKEY_CTX* pkctx);

// Sets a verification context up from an RSASSA-PSS signature algorithm:
// with a key through EVP_DigestVerifyInit on cctx, otherwise on pkctx,
// whose digest must then match. 1 or -1.
int rsa_pss_to_ctx(EVP_MD_CTX* cctx, EVP_PKEY_CTX* pkctx, const X509_ALGOR* sigalg, EVP_PKEY* pkey);

// The context's PSS parameters packed for an algorithm identifier.
ASN1_STRING* rsa_ctx_to_pss_string(EVP_PKEY_CTX* pkctx);
