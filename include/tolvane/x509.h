/* X.509 certificates. */
#ifndef TOLVANE_X509_H
#define TOLVANE_X509_H

#include "tolvane/asn1.h"
#include "tolvane/evp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Small records shared by the PKI formats ---- */

/* An algorithm identifier: the algorithm and its optional parameter. */
typedef struct X509_algor_st {
  ASN1_OBJECT* algorithm;
  ASN1_TYPE* parameter;
} X509_ALGOR;
/* A list of algorithm identifiers (a stack of X509_ALGOR). */
typedef TOLVANE_STACK X509_ALGORS;

/* A digest and the algorithm that made it. */
typedef struct X509_sig_st {
  X509_ALGOR* algor;
  ASN1_OCTET_STRING* digest;
} X509_SIG;

/* A validity period. */
typedef struct X509_val_st {
  ASN1_TIME* notBefore;
  ASN1_TIME* notAfter;
} X509_VAL;

const ASN1_ITEM* X509_ALGOR_item(void);
const ASN1_ITEM* X509_ALGORS_item(void);
const ASN1_ITEM* X509_SIG_item(void);
const ASN1_ITEM* X509_VAL_item(void);

X509_ALGOR* X509_ALGOR_new(void);
void X509_ALGOR_free(X509_ALGOR* a);
X509_ALGOR* d2i_X509_ALGOR(X509_ALGOR** a, const unsigned char** in, long len);
int i2d_X509_ALGOR(X509_ALGOR* a, unsigned char** out);
X509_ALGORS* d2i_X509_ALGORS(X509_ALGORS** a, const unsigned char** in, long len);
int i2d_X509_ALGORS(X509_ALGORS* a, unsigned char** out);
X509_SIG* X509_SIG_new(void);
void X509_SIG_free(X509_SIG* a);
X509_SIG* d2i_X509_SIG(X509_SIG** a, const unsigned char** in, long len);
int i2d_X509_SIG(X509_SIG* a, unsigned char** out);
X509_VAL* X509_VAL_new(void);
void X509_VAL_free(X509_VAL* a);
X509_VAL* d2i_X509_VAL(X509_VAL** a, const unsigned char** in, long len);
int i2d_X509_VAL(X509_VAL* a, unsigned char** out);

/* Takes over the object and the value; ptype 0 leaves the parameter alone,
 * -1 removes it. 1 on success, 0 on failure. */
int X509_ALGOR_set0(X509_ALGOR* alg, ASN1_OBJECT* aobj, int ptype, void* pval);
/* Stores what is asked; ptype -1 (and no value) for an absent parameter. */
void X509_ALGOR_get0(const ASN1_OBJECT** paobj, int* pptype, const void** ppval,
                     const X509_ALGOR* algor);
/* The digest's object, and a NULL parameter unless the digest wants none. */
void X509_ALGOR_set_md(X509_ALGOR* alg, const EVP_MD* md);
/* 0 when both name the same algorithm with equal parameters. */
int X509_ALGOR_cmp(const X509_ALGOR* a, const X509_ALGOR* b);
int X509_ALGOR_copy(X509_ALGOR* dest, const X509_ALGOR* src);

/* The field pointers themselves. */
void X509_SIG_get0(const X509_SIG* sig, const X509_ALGOR** palg,
                   const ASN1_OCTET_STRING** pdigest);
void X509_SIG_getm(X509_SIG* sig, X509_ALGOR** palg, ASN1_OCTET_STRING** pdigest);

/* The default area of certificates and configuration files ("Quorza:"). */
const char* X509_get_default_cert_area(void);

#ifdef __cplusplus
}
#endif

#endif
