/* The records that several headers name, declared once. */
#ifndef TOLVANE_TYPES_H
#define TOLVANE_TYPES_H

/* Forward declarations give each record an incomplete type, so a header can pass pointers to it
   without including its definition; members and sizeof stay out of reach until the full struct is
   seen. */
typedef struct ASN1_ITEM_st ASN1_ITEM;
typedef struct asn1_object_st ASN1_OBJECT;
typedef struct bignum_st BIGNUM;
typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;
typedef struct bn_gencb_st BN_GENCB;
typedef struct dh_st DH;
typedef struct dsa_st DSA;
typedef struct ec_key_st EC_KEY;
typedef struct engine_st ENGINE;
typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;
typedef struct rsa_st RSA;
typedef struct X509_algor_st X509_ALGOR;

#endif
