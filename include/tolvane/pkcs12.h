/* PKCS#12: files that carry a private key and its certificates under one
 * pass phrase, their bags and attributes, the PKCS#12 key derivation and
 * the password-based encryption of PKCS#8 keys. */
#ifndef TOLVANE_PKCS12_H
#define TOLVANE_PKCS12_H

#include "tolvane/types.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Identifier bytes of the key derivation: key material, IV, MAC key. */
#define PKCS12_KEY_ID 1
#define PKCS12_IV_ID 2
#define PKCS12_MAC_ID 3

#define PKCS12_DEFAULT_ITER 2048
#define PKCS12_MAC_KEY_LENGTH 20
#define PKCS12_SALT_LEN 8

/* Key usage bytes of PKCS12_create and PKCS8_add_keyusage. */
#define KEY_EX 0x10
#define KEY_SIG 0x80

typedef struct PKCS12_MAC_DATA_st PKCS12_MAC_DATA;
typedef struct PKCS12_st PKCS12;
typedef struct PKCS12_SAFEBAG_st PKCS12_SAFEBAG;
typedef struct pkcs12_bag_st PKCS12_BAGS;
DEFINE_STACK_OF(PKCS12_SAFEBAG);

/* ---- Records ---- */

const ASN1_ITEM* PKCS12_item(void);
PKCS12* PKCS12_new(void);
void PKCS12_free(PKCS12* a);
PKCS12* d2i_PKCS12(PKCS12** a, const unsigned char** in, long len);
int i2d_PKCS12(PKCS12* a, unsigned char** out);
PKCS12* d2i_PKCS12_bio(BIO* bp, PKCS12** p12);
int i2d_PKCS12_bio(BIO* bp, PKCS12* p12);

const ASN1_ITEM* PKCS12_MAC_DATA_item(void);
PKCS12_MAC_DATA* PKCS12_MAC_DATA_new(void);
void PKCS12_MAC_DATA_free(PKCS12_MAC_DATA* a);
PKCS12_MAC_DATA* d2i_PKCS12_MAC_DATA(PKCS12_MAC_DATA** a, const unsigned char** in, long len);
int i2d_PKCS12_MAC_DATA(PKCS12_MAC_DATA* a, unsigned char** out);

const ASN1_ITEM* PKCS12_BAGS_item(void);
PKCS12_BAGS* PKCS12_BAGS_new(void);
void PKCS12_BAGS_free(PKCS12_BAGS* a);
PKCS12_BAGS* d2i_PKCS12_BAGS(PKCS12_BAGS** a, const unsigned char** in, long len);
int i2d_PKCS12_BAGS(PKCS12_BAGS* a, unsigned char** out);

const ASN1_ITEM* PKCS12_SAFEBAG_item(void);
PKCS12_SAFEBAG* PKCS12_SAFEBAG_new(void);
void PKCS12_SAFEBAG_free(PKCS12_SAFEBAG* a);
PKCS12_SAFEBAG* d2i_PKCS12_SAFEBAG(PKCS12_SAFEBAG** a, const unsigned char** in, long len);
int i2d_PKCS12_SAFEBAG(PKCS12_SAFEBAG* a, unsigned char** out);

const ASN1_ITEM* PKCS12_SAFEBAGS_item(void);
const ASN1_ITEM* PKCS12_AUTHSAFES_item(void);

/* ---- Safe bags ---- */

/* A bag of type nid2 whose inner bag of type nid1 holds obj's encoding. */
PKCS12_SAFEBAG* PKCS12_item_pack_safebag(void* obj, const ASN1_ITEM* it, int nid1, int nid2);
PKCS12_SAFEBAG* PKCS12_SAFEBAG_create_cert(X509* x509);
PKCS12_SAFEBAG* PKCS12_SAFEBAG_create_crl(X509_CRL* crl);
/* Take the value over on success only. */
PKCS12_SAFEBAG* PKCS12_SAFEBAG_create0_p8inf(PKCS8_PRIV_KEY_INFO* p8);
PKCS12_SAFEBAG* PKCS12_SAFEBAG_create0_pkcs8(X509_SIG* p8);
/* A shrouded key bag: PBES2 when pbe_nid names a cipher. */
PKCS12_SAFEBAG* PKCS12_SAFEBAG_create_pkcs8_encrypt(int pbe_nid, const char* pass, int passlen,
                                                    unsigned char* salt, int saltlen, int iter,
                                                    PKCS8_PRIV_KEY_INFO* p8inf);

int PKCS12_SAFEBAG_get_nid(const PKCS12_SAFEBAG* bag);
const ASN1_OBJECT* PKCS12_SAFEBAG_get0_type(const PKCS12_SAFEBAG* bag);
/* The value when the bag is of that kind, else NULL; lent. */
const PKCS8_PRIV_KEY_INFO* PKCS12_SAFEBAG_get0_p8inf(const PKCS12_SAFEBAG* bag);
const X509_SIG* PKCS12_SAFEBAG_get0_pkcs8(const PKCS12_SAFEBAG* bag);
const STACK_OF(PKCS12_SAFEBAG)* PKCS12_SAFEBAG_get0_safes(const PKCS12_SAFEBAG* bag);
/* The inner bag's type of a certificate, CRL or secret bag, else -1. */
int PKCS12_SAFEBAG_get_bag_nid(const PKCS12_SAFEBAG* bag);
/* A newly decoded certificate or CRL, or NULL. */
X509* PKCS12_SAFEBAG_get1_cert(const PKCS12_SAFEBAG* bag);
X509_CRL* PKCS12_SAFEBAG_get1_crl(const PKCS12_SAFEBAG* bag);

/* ---- Attributes ---- */

int PKCS12_add_localkeyid(PKCS12_SAFEBAG* bag, unsigned char* name, int namelen);
/* The friendly name is stored as BMPString whatever the input. */
int PKCS12_add_friendlyname_asc(PKCS12_SAFEBAG* bag, const char* name, int namelen);
int PKCS12_add_friendlyname_utf8(PKCS12_SAFEBAG* bag, const char* name, int namelen);
int PKCS12_add_friendlyname_uni(PKCS12_SAFEBAG* bag, const unsigned char* name, int namelen);
int PKCS12_add_CSPName_asc(PKCS12_SAFEBAG* bag, const char* name, int namelen);
int PKCS8_add_keyusage(PKCS8_PRIV_KEY_INFO* p8, int usage);
/* The first value of the first attribute with that identifier, or NULL. */
ASN1_TYPE* PKCS12_get_attr_gen(const STACK_OF(X509_ATTRIBUTE)* attrs, int attr_nid);
ASN1_TYPE* PKCS12_get_attr(const PKCS12_SAFEBAG* bag, int attr_nid);
const ASN1_TYPE* PKCS12_SAFEBAG_get0_attr(const PKCS12_SAFEBAG* bag, int attr_nid);
const ASN1_TYPE* PKCS8_get_attr(PKCS8_PRIV_KEY_INFO* p8, int attr_nid);
const STACK_OF(X509_ATTRIBUTE)* PKCS12_SAFEBAG_get0_attrs(const PKCS12_SAFEBAG* bag);
/* The BMPString friendly name as a new UTF-8 text, or NULL. */
char* PKCS12_get_friendlyname(PKCS12_SAFEBAG* bag);

/* ---- Safes ---- */

PKCS7* PKCS12_pack_p7data(STACK_OF(PKCS12_SAFEBAG)* sk);
STACK_OF(PKCS12_SAFEBAG)* PKCS12_unpack_p7data(PKCS7* p7);
PKCS7* PKCS12_pack_p7encdata(int pbe_nid, const char* pass, int passlen, unsigned char* salt, int saltlen,
                             int iter, STACK_OF(PKCS12_SAFEBAG)* bags);
STACK_OF(PKCS12_SAFEBAG)* PKCS12_unpack_p7encdata(PKCS7* p7, const char* pass, int passlen);
int PKCS12_pack_authsafes(PKCS12* p12, STACK_OF(PKCS7)* safes);
STACK_OF(PKCS7)* PKCS12_unpack_authsafes(const PKCS12* p12);
/* Version 3 and an empty authenticated safe of pkcs7-data. */
PKCS12* PKCS12_init(int mode);

/* ---- Pass-phrase texts in BMP form ---- */

/* Each allocates its result; a length of -1 means a zero-terminated text. */
unsigned char* TOLVANE_asc2uni(const char* asc, int asclen, unsigned char** uni, int* unilen);
char* TOLVANE_uni2asc(const unsigned char* uni, int unilen);
unsigned char* TOLVANE_utf82uni(const char* asc, int asclen, unsigned char** uni, int* unilen);
char* TOLVANE_uni2utf8(const unsigned char* uni, int unilen);

/* ---- Key derivation and password-based encryption ---- */

int PKCS12_key_gen_uni(unsigned char* pass, int passlen, unsigned char* salt, int saltlen, int id, int iter, int n,
                       unsigned char* out, const EVP_MD* md_type);
/* A NULL pass phrase derives from no bytes, an empty one from 00 00. */
int PKCS12_key_gen_asc(const char* pass, int passlen, unsigned char* salt, int saltlen, int id, int iter, int n,
                       unsigned char* out, const EVP_MD* md_type);
int PKCS12_key_gen_utf8(const char* pass, int passlen, unsigned char* salt, int saltlen, int id, int iter, int n,
                        unsigned char* out, const EVP_MD* md_type);
int PKCS12_PBE_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                        const EVP_CIPHER* cipher, const EVP_MD* md_type, int en_de);
/* Nothing to do: the schemes are built into the table. */
void PKCS12_PBE_add(void);

/* The output buffer (the caller's) or NULL. */
unsigned char* PKCS12_pbe_crypt(const X509_ALGOR* algor, const char* pass, int passlen, const unsigned char* in,
                                int inlen, unsigned char** data, int* datalen, int en_de);
/* zbuf set: the plaintext is wiped before release. */
void* PKCS12_item_decrypt_d2i(const X509_ALGOR* algor, const ASN1_ITEM* it, const char* pass, int passlen,
                              const ASN1_OCTET_STRING* oct, int zbuf);
ASN1_OCTET_STRING* PKCS12_item_i2d_encrypt(X509_ALGOR* algor, const ASN1_ITEM* it, const char* pass,
                                           int passlen, void* obj, int zbuf);

PKCS8_PRIV_KEY_INFO* PKCS8_decrypt(const X509_SIG* p8, const char* pass, int passlen);
PKCS8_PRIV_KEY_INFO* PKCS12_decrypt_skey(const PKCS12_SAFEBAG* bag, const char* pass, int passlen);
/* pbe_nid -1: PBES2 with cipher; a salt of NULL is random, a length of 0
 * means 8 and an iteration count of 0 means 2048. */
X509_SIG* PKCS8_encrypt(int pbe_nid, const EVP_CIPHER* cipher, const char* pass, int passlen, unsigned char* salt,
                        int saltlen, int iter, PKCS8_PRIV_KEY_INFO* p8);
/* Takes pbe over on success. */
X509_SIG* PKCS8_set0_pbe(const char* pass, int passlen, PKCS8_PRIV_KEY_INFO* p8inf, X509_ALGOR* pbe);

/* ---- MAC ---- */

int PKCS12_mac_present(const PKCS12* p12);
void PKCS12_get0_mac(const ASN1_OCTET_STRING** pmac, const X509_ALGOR** pmacalg, const ASN1_OCTET_STRING** psalt,
                     const ASN1_INTEGER** piter, const PKCS12* p12);
/* mac holds at least EVP_MAX_MD_SIZE bytes. */
int PKCS12_gen_mac(PKCS12* p12, const char* pass, int passlen, unsigned char* mac, unsigned int* maclen);
int PKCS12_verify_mac(PKCS12* p12, const char* pass, int passlen);
int PKCS12_set_mac(PKCS12* p12, const char* pass, int passlen, unsigned char* salt, int saltlen, int iter,
                   const EVP_MD* md_type);
int PKCS12_setup_mac(PKCS12* p12, int iter, unsigned char* salt, int saltlen, const EVP_MD* md_type);

/* ---- Whole files ---- */

/* Algorithms 0 take the defaults, -1 leaves the part unencrypted; a MAC
 * iteration count of -1 leaves the MAC out. */
PKCS12* PKCS12_create(const char* pass, const char* name, EVP_PKEY* pkey, X509* cert, STACK_OF(X509)* ca,
                      int nid_key, int nid_cert, int iter, int mac_iter, int keytype);
PKCS12_SAFEBAG* PKCS12_add_cert(STACK_OF(PKCS12_SAFEBAG)** pbags, X509* cert);
PKCS12_SAFEBAG* PKCS12_add_key(STACK_OF(PKCS12_SAFEBAG)** pbags, EVP_PKEY* key, int key_usage, int iter,
                               int key_nid, const char* pass);
int PKCS12_add_safe(STACK_OF(PKCS7)** psafes, STACK_OF(PKCS12_SAFEBAG)* bags, int safe_nid, int iter,
                    const char* pass);
PKCS12* PKCS12_add_safes(STACK_OF(PKCS7)* safes, int p7_nid);
/* The key, the certificate that matches it and the other certificates. */
int PKCS12_parse(PKCS12* p12, const char* pass, EVP_PKEY** pkey, X509** cert, STACK_OF(X509)** ca);
int PKCS12_newpass(PKCS12* p12, const char* oldpass, const char* newpass);

/* ---- Errors (library 35; ERR_load_PKCS12_strings in err.h) ---- */

/* Function codes. */
#define PKCS12_F_PKCS12_CREATE 105
#define PKCS12_F_PKCS12_ITEM_DECRYPT_D2I 106
#define PKCS12_F_PKCS12_GEN_MAC 107
#define PKCS12_F_PKCS12_ITEM_I2D_ENCRYPT 108
#define PKCS12_F_PKCS12_INIT 109
#define PKCS12_F_PKCS12_KEY_GEN_ASC 110
#define PKCS12_F_PKCS12_KEY_GEN_UNI 111
#define PKCS12_F_PKCS12_SAFEBAG_CREATE0_P8INF 112
#define PKCS12_F_PKCS12_SAFEBAG_CREATE0_PKCS8 113
#define PKCS12_F_PKCS12_PACK_P7DATA 114
#define PKCS12_F_PKCS12_PACK_P7ENCDATA 115
#define PKCS12_F_PKCS12_KEY_GEN_UTF8 116
#define PKCS12_F_PKCS12_ITEM_PACK_SAFEBAG 117
#define PKCS12_F_PKCS12_PARSE 118
#define PKCS12_F_PKCS12_PBE_CRYPT 119
#define PKCS12_F_PKCS12_PBE_KEYIVGEN 120
#define PKCS12_F_TOLVANE_ASC2UNI 121
#define PKCS12_F_PKCS12_SETUP_MAC 122
#define PKCS12_F_PKCS12_SET_MAC 123
#define PKCS12_F_TOLVANE_UNI2ASC 124
#define PKCS12_F_PKCS8_ENCRYPT 125
#define PKCS12_F_PKCS12_VERIFY_MAC 126
#define PKCS12_F_TOLVANE_UNI2UTF8 127
#define PKCS12_F_PKCS12_NEWPASS 128
#define PKCS12_F_TOLVANE_UTF82UNI 129
#define PKCS12_F_PKCS12_UNPACK_AUTHSAFES 130
#define PKCS12_F_PKCS12_UNPACK_P7DATA 131
#define PKCS12_F_PKCS8_SET0_PBE 132
#define PKCS12_F_PKCS12_SAFEBAG_CREATE_PKCS8_ENCRYPT 133

/* Reason codes. */
#define PKCS12_R_CANT_PACK_STRUCTURE 100
#define PKCS12_R_DECODE_ERROR 101
#define PKCS12_R_ENCODE_ERROR 102
#define PKCS12_R_ENCRYPT_ERROR 103
#define PKCS12_R_INVALID_NULL_ARGUMENT 104
#define PKCS12_R_INVALID_NULL_PKCS12_POINTER 105
#define PKCS12_R_IV_GEN_ERROR 106
#define PKCS12_R_KEY_GEN_ERROR 107
#define PKCS12_R_MAC_ABSENT 108
#define PKCS12_R_MAC_GENERATION_ERROR 109
#define PKCS12_R_MAC_SETUP_ERROR 110
#define PKCS12_R_MAC_STRING_SET_ERROR 111
#define PKCS12_R_MAC_VERIFY_FAILURE 113
#define PKCS12_R_PARSE_ERROR 114
#define PKCS12_R_PKCS12_ALGOR_CIPHERINIT_ERROR 115
#define PKCS12_R_PKCS12_CIPHERFINAL_ERROR 116
#define PKCS12_R_PKCS12_PBE_CRYPT_ERROR 117
#define PKCS12_R_UNKNOWN_DIGEST_ALGORITHM 118
#define PKCS12_R_UNSUPPORTED_PKCS12_MODE 119
#define PKCS12_R_ERROR_SETTING_ENCRYPTED_DATA_TYPE 120
#define PKCS12_R_CONTENT_TYPE_NOT_DATA 121

#ifdef __cplusplus
}
#endif

#endif
