/* PEM: the text armour of certificates, keys, requests, CRLs and
 * parameters, its encryption headers, and the typed readers and writers. */
#ifndef TOLVANE_PEM_H
#define TOLVANE_PEM_H

#include "tolvane/asn1.h"
#include "tolvane/dh.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The PKCS#7 record, named by its tag: its family's header gives it the
 * name PKCS7. */
struct pkcs7_st;

/* The pass-phrase callback: fills buf (size bytes, need not be
 * terminated), rwflag 1 when the pass phrase encrypts; returns its
 * length, or a negative value when there is none. */
typedef int pem_password_cb(char* buf, int size, int rwflag, void* userdata);

/* Reader flags of PEM_read_bio_ex. */
#define PEM_FLAG_SECURE 0x1
/* The flags are separate bits and can be or-ed together. */
#define PEM_FLAG_COMPATIBLE 0x2
#define PEM_FLAG_ONLY_B64 0x4

/* Process types of the "Proc-Type:" line. */
#define PEM_TYPE_ENCRYPTED 10
/* The numbers are internal. What appears in the file is a word, as in "Proc-Type: 4,ENCRYPTED",
   which PEM_proc_type writes from these values. */
#define PEM_TYPE_MIC_ONLY 20
#define PEM_TYPE_MIC_CLEAR 30

#define PEM_BUFSIZE 1024

/* Block names. */
#define PEM_STRING_X509_OLD "X509 CERTIFICATE"
/* A name stands between the dashes: this one gives "-----BEGIN CERTIFICATE-----" and the matching
   END line. The strings are a file format, so changing a letter makes existing files unreadable. */
#define PEM_STRING_X509 "CERTIFICATE"
#define PEM_STRING_X509_TRUSTED "TRUSTED CERTIFICATE"
#define PEM_STRING_X509_REQ_OLD "NEW CERTIFICATE REQUEST"
#define PEM_STRING_X509_REQ "CERTIFICATE REQUEST"
#define PEM_STRING_X509_CRL "X509 CRL"
/* A request to the reader, not a label found in files: it stands for the whole family of private
   key labels. "PARAMETERS" below plays the same part for parameter blocks. */
#define PEM_STRING_EVP_PKEY "ANY PRIVATE KEY"
#define PEM_STRING_PUBLIC "PUBLIC KEY"
#define PEM_STRING_RSA "RSA PRIVATE KEY"
#define PEM_STRING_RSA_PUBLIC "RSA PUBLIC KEY"
#define PEM_STRING_DSA "DSA PRIVATE KEY"
#define PEM_STRING_PKCS7 "PKCS7"
#define PEM_STRING_PKCS7_SIGNED "PKCS #7 SIGNED DATA"
/* The two PKCS#8 labels tell whether the content is encrypted. Neither names the key algorithm,
   which is inside the structure, unlike "RSA PRIVATE KEY" and its kind. */
#define PEM_STRING_PKCS8 "ENCRYPTED PRIVATE KEY"
#define PEM_STRING_PKCS8INF "PRIVATE KEY"
#define PEM_STRING_DHPARAMS "DH PARAMETERS"
#define PEM_STRING_DHXPARAMS "X9.42 DH PARAMETERS"
#define PEM_STRING_DSAPARAMS "DSA PARAMETERS"
#define PEM_STRING_ECPARAMETERS "EC PARAMETERS"
#define PEM_STRING_ECPRIVATEKEY "EC PRIVATE KEY"
#define PEM_STRING_PARAMETERS "PARAMETERS"
#define PEM_STRING_CMS "CMS"

/* ---- Armour ---- */

int PEM_read_bio_ex(BIO* bp, char** name, char** header, unsigned char** data, long* len, unsigned int flags);
/* The three outputs are allocated for the caller to free. The base64 is removed but any encryption
   is not: when the header says ENCRYPTED, data is still ciphertext and goes through
   PEM_get_EVP_CIPHER_INFO and PEM_do_header. */
int PEM_read_bio(BIO* bp, char** name, char** header, unsigned char** data, long* len);
/* data is raw bytes; the armour is added here. Base64 turns 3 bytes into 4 characters at 64 a
   line, so 100 bytes become 136 characters on lines of 64, 64 and 8. */
int PEM_write_bio(BIO* bp, const char* name, const char* header, const unsigned char* data, long len);

/* ---- Encryption headers, the object reader and writer ---- */

int PEM_get_EVP_CIPHER_INFO(char* header, EVP_CIPHER_INFO* cipher);
/* Second step after PEM_get_EVP_CIPHER_INFO has filled cipher from the header. Decrypts data in
   place and lowers *len, since the cipher's padding is dropped. */
int PEM_do_header(EVP_CIPHER_INFO* cipher, unsigned char* data, long* len, pem_password_cb* callback, void* u);
int PEM_def_callback(char* buf, int num, int rwflag, void* userdata);
/* Neither this function nor PEM_dek_info takes a buffer size, so the caller must provide enough
   room; PEM_BUFSIZE is the size meant for it. Call this one first, as the Proc-Type line precedes
   the DEK-Info line. */
void PEM_proc_type(char* buf, int type);
/* str holds len raw IV bytes, written as two hexadecimal digits apiece: a 16-byte IV gives 32
   digits after the cipher name and a comma. */
void PEM_dek_info(char* buf, const char* type, int len, const char* str);
/* Passes over blocks whose label does not fit name, then decrypts the one that does. pnm reports
   the label actually found, needed when name stands for a family such as PEM_STRING_EVP_PKEY. */
int PEM_bytes_read_bio(unsigned char** pdata, long* plen, char** pnm, const char* name, BIO* bp,
                       pem_password_cb* cb, void* u);
int PEM_bytes_read_bio_secmem(unsigned char** pdata, long* plen, char** pnm, const char* name, BIO* bp,
                              pem_password_cb* cb, void* u);
void* PEM_ASN1_read_bio(d2i_of_void* d2i, const char* name, BIO* bp, void** x, pem_password_cb* cb, void* u);
/* A NULL enc writes the object unencrypted and the pass phrase arguments go unused. Otherwise kstr
   with klen is the pass phrase, and cb is asked when kstr is NULL. The typed private key writers
   below share this pattern. */
int PEM_ASN1_write_bio(i2d_of_void* i2d, const char* name, BIO* bp, void* x, const EVP_CIPHER* enc,
                       unsigned char* kstr, int klen, pem_password_cb* cb, void* u);

/* ---- Typed readers and writers ---- */

X509* PEM_read_bio_X509(BIO* bp, X509** x, pem_password_cb* cb, void* u);
int PEM_write_bio_X509(BIO* bp, X509* x);
/* The AUX pair keeps the trust settings stored beside a certificate, under the "TRUSTED
   CERTIFICATE" label; the plain pair handles the certificate alone. */
X509* PEM_read_bio_X509_AUX(BIO* bp, X509** x, pem_password_cb* cb, void* u);
int PEM_write_bio_X509_AUX(BIO* bp, X509* x);
X509_REQ* PEM_read_bio_X509_REQ(BIO* bp, X509_REQ** x, pem_password_cb* cb, void* u);
int PEM_write_bio_X509_REQ(BIO* bp, X509_REQ* x);
/* Same content as PEM_write_bio_X509_REQ under the older label PEM_STRING_X509_REQ_OLD, for
   consumers that expect that one. */
int PEM_write_bio_X509_REQ_NEW(BIO* bp, X509_REQ* x);
X509_CRL* PEM_read_bio_X509_CRL(BIO* bp, X509_CRL** x, pem_password_cb* cb, void* u);
int PEM_write_bio_X509_CRL(BIO* bp, X509_CRL* x);
struct pkcs7_st* PEM_read_bio_PKCS7(BIO* bp, struct pkcs7_st** x, pem_password_cb* cb, void* u);
int PEM_write_bio_PKCS7(BIO* bp, struct pkcs7_st* x);
NETSCAPE_CERT_SEQUENCE* PEM_read_bio_NETSCAPE_CERT_SEQUENCE(BIO* bp, NETSCAPE_CERT_SEQUENCE** x,
                                                            pem_password_cb* cb, void* u);
int PEM_write_bio_NETSCAPE_CERT_SEQUENCE(BIO* bp, NETSCAPE_CERT_SEQUENCE* x);
X509_SIG* PEM_read_bio_PKCS8(BIO* bp, X509_SIG** x, pem_password_cb* cb, void* u);
int PEM_write_bio_PKCS8(BIO* bp, X509_SIG* x);
PKCS8_PRIV_KEY_INFO* PEM_read_bio_PKCS8_PRIV_KEY_INFO(BIO* bp, PKCS8_PRIV_KEY_INFO** x, pem_password_cb* cb,
                                                      void* u);
/* Writes the key in the clear: the structure is the unencrypted PKCS#8 form, and there is no
   cipher argument. */
int PEM_write_bio_PKCS8_PRIV_KEY_INFO(BIO* bp, PKCS8_PRIV_KEY_INFO* x);
RSA* PEM_read_bio_RSAPrivateKey(BIO* bp, RSA** x, pem_password_cb* cb, void* u);
int PEM_write_bio_RSAPrivateKey(BIO* bp, RSA* x, const EVP_CIPHER* enc, unsigned char* kstr, int klen,
                                pem_password_cb* cb, void* u);
RSA* PEM_read_bio_RSAPublicKey(BIO* bp, RSA** x, pem_password_cb* cb, void* u);
/* Two public formats exist for RSA. This one is the bare PKCS#1 key, labelled "RSA PUBLIC KEY";
   the RSA_PUBKEY pair uses the general "PUBLIC KEY" structure, which also names the algorithm. A
   file of one kind is not valid input for the other. */
int PEM_write_bio_RSAPublicKey(BIO* bp, const RSA* x);
RSA* PEM_read_bio_RSA_PUBKEY(BIO* bp, RSA** x, pem_password_cb* cb, void* u);
int PEM_write_bio_RSA_PUBKEY(BIO* bp, RSA* x);
DSA* PEM_read_bio_DSAPrivateKey(BIO* bp, DSA** x, pem_password_cb* cb, void* u);
int PEM_write_bio_DSAPrivateKey(BIO* bp, DSA* x, const EVP_CIPHER* enc, unsigned char* kstr, int klen,
                                pem_password_cb* cb, void* u);
DSA* PEM_read_bio_DSA_PUBKEY(BIO* bp, DSA** x, pem_password_cb* cb, void* u);
int PEM_write_bio_DSA_PUBKEY(BIO* bp, DSA* x);
DSA* PEM_read_bio_DSAparams(BIO* bp, DSA** x, pem_password_cb* cb, void* u);
int PEM_write_bio_DSAparams(BIO* bp, const DSA* x);
EC_KEY* PEM_read_bio_ECPrivateKey(BIO* bp, EC_KEY** x, pem_password_cb* cb, void* u);
int PEM_write_bio_ECPrivateKey(BIO* bp, EC_KEY* x, const EVP_CIPHER* enc, unsigned char* kstr, int klen,
                               pem_password_cb* cb, void* u);
EC_GROUP* PEM_read_bio_ECPKParameters(BIO* bp, EC_GROUP** x, pem_password_cb* cb, void* u);
int PEM_write_bio_ECPKParameters(BIO* bp, const EC_GROUP* x);
EC_KEY* PEM_read_bio_EC_PUBKEY(BIO* bp, EC_KEY** x, pem_password_cb* cb, void* u);
int PEM_write_bio_EC_PUBKEY(BIO* bp, EC_KEY* x);
DH* PEM_read_bio_DHparams(BIO* bp, DH** x, pem_password_cb* cb, void* u);
int PEM_write_bio_DHparams(BIO* bp, const DH* x);
/* The X9.42 form also carries the subgroup order and has its own label, PEM_STRING_DHXPARAMS. It
   has a writer but no reader of its own here; PEM_read_bio_DHparams is the one DH parameter
   reader. */
int PEM_write_bio_DHxparams(BIO* bp, const DH* x);
EVP_PKEY* PEM_read_bio_PUBKEY(BIO* bp, EVP_PKEY** x, pem_password_cb* cb, void* u);
int PEM_write_bio_PUBKEY(BIO* bp, EVP_PKEY* x);

/* ---- Private keys, parameters, PKCS#8 ---- */

EVP_PKEY* PEM_read_bio_PrivateKey(BIO* bp, EVP_PKEY** x, pem_password_cb* cb, void* u);
int PEM_write_bio_PrivateKey(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, unsigned char* kstr, int klen,
                             pem_password_cb* cb, void* u);
/* Uses the older format whose label names the key type and whose encryption is described by the
   Proc-Type and DEK-Info lines, rather than PKCS#8. */
int PEM_write_bio_PrivateKey_traditional(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, unsigned char* kstr,
                                         int klen, pem_password_cb* cb, void* u);
/* Takes no pass-phrase callback, because parameters are public and are not stored encrypted. */
EVP_PKEY* PEM_read_bio_Parameters(BIO* bp, EVP_PKEY** x);
int PEM_write_bio_Parameters(BIO* bp, EVP_PKEY* x);
int PEM_write_bio_PKCS8PrivateKey(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, char* kstr, int klen,
                                  pem_password_cb* cb, void* u);
/* The bio counterpart of PEM_write_bio_PKCS8PrivateKey without the armour: the output is plain
   DER, to be read back with d2i_PKCS8PrivateKey_bio. */
int i2d_PKCS8PrivateKey_bio(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, char* kstr, int klen,
                            pem_password_cb* cb, void* u);
/* nid selects a password-based encryption scheme as a whole, where the previous functions take a
   cipher. */
int PEM_write_bio_PKCS8PrivateKey_nid(BIO* bp, EVP_PKEY* x, int nid, char* kstr, int klen, pem_password_cb* cb,
                                      void* u);
int i2d_PKCS8PrivateKey_nid_bio(BIO* bp, EVP_PKEY* x, int nid, char* kstr, int klen, pem_password_cb* cb,
                                void* u);
EVP_PKEY* d2i_PKCS8PrivateKey_bio(BIO* bp, EVP_PKEY** x, pem_password_cb* cb, void* u);

/* ---- Signing with base64 output ---- */

int PEM_SignInit(EVP_MD_CTX* ctx, EVP_MD* type);
int PEM_SignUpdate(EVP_MD_CTX* ctx, unsigned char* d, unsigned int cnt);
/* Ends the sequence of init and any number of updates. The output is base64 text, so sigret needs
   more room than the raw signature: 256 bytes give 344 characters, plus a terminator. */
int PEM_SignFinal(EVP_MD_CTX* ctx, unsigned char* sigret, unsigned int* siglen, EVP_PKEY* pkey);

/* ---- Bundles ---- */

STACK_OF(X509_INFO)* PEM_X509_INFO_read_bio(BIO* bp, STACK_OF(X509_INFO)* sk, pem_password_cb* cb, void* u);
/* An X509_INFO bundles a certificate, a CRL and a private key; enc, kstr and the callback concern
   the key. */
int PEM_X509_INFO_write_bio(BIO* bp, X509_INFO* xi, EVP_CIPHER* enc, unsigned char* kstr, int klen,
                            pem_password_cb* cd, void* u);

int ERR_load_PEM_strings(void);

/* Function codes. */
#define PEM_F_PEM_DEF_CALLBACK 100
/* As in the OCSP header, function and reason codes overlap: 100 is PEM_F_PEM_DEF_CALLBACK here and
   PEM_R_BAD_BASE64_DECODE below. A number has meaning only together with its kind. */
#define PEM_F_LOAD_IV 101
#define PEM_F_PEM_ASN1_READ 102
#define PEM_F_PEM_ASN1_READ_BIO 103
#define PEM_F_PEM_ASN1_WRITE 104
#define PEM_F_PEM_ASN1_WRITE_BIO 105
#define PEM_F_PEM_DO_HEADER 106
#define PEM_F_PEM_GET_EVP_CIPHER_INFO 107
#define PEM_F_PEM_READ 108
#define PEM_F_PEM_READ_BIO 109
#define PEM_F_PEM_SIGNFINAL 112
#define PEM_F_PEM_WRITE 113
#define PEM_F_PEM_WRITE_BIO 114
#define PEM_F_PEM_X509_INFO_READ 115
#define PEM_F_PEM_X509_INFO_READ_BIO 116
#define PEM_F_PEM_X509_INFO_WRITE_BIO 117
#define PEM_F_D2I_PKCS8PRIVATEKEY_BIO 120
#define PEM_F_D2I_PKCS8PRIVATEKEY_FP 121
#define PEM_F_PEM_READ_BIO_PRIVATEKEY 123
#define PEM_F_PEM_READ_PRIVATEKEY 124
#define PEM_F_DO_PK8PKEY_FP 125
#define PEM_F_DO_PK8PKEY 126
#define PEM_F_B2I_DSS 127
#define PEM_F_B2I_PVK_BIO 128
#define PEM_F_B2I_RSA 129
#define PEM_F_CHECK_BITLEN_DSA 130
#define PEM_F_CHECK_BITLEN_RSA 131
#define PEM_F_DO_B2I 132
#define PEM_F_DO_B2I_BIO 133
#define PEM_F_DO_BLOB_HEADER 134
#define PEM_F_DO_PVK_BODY 135
#define PEM_F_DO_PVK_HEADER 136
#define PEM_F_I2B_PVK 137
#define PEM_F_I2B_PVK_BIO 138
#define PEM_F_PEM_WRITE_PRIVATEKEY 139
#define PEM_F_PEM_READ_BIO_PARAMETERS 140
#define PEM_F_PEM_READ_BIO_DHPARAMS 141
#define PEM_F_PEM_READ_DHPARAMS 142
#define PEM_F_GET_HEADER_AND_DATA 143
#define PEM_F_GET_NAME 144
#define PEM_F_PEM_READ_BIO_EX 145
#define PEM_F_DO_I2B 146
#define PEM_F_PEM_WRITE_BIO_PRIVATEKEY_TRADITIONAL 147

/* Reason codes. */
#define PEM_R_BAD_BASE64_DECODE 100
/* Usually the sign of a wrong pass phrase: the key it yields leaves invalid padding at the end of
   the decrypted data. */
#define PEM_R_BAD_DECRYPT 101
#define PEM_R_BAD_END_LINE 102
#define PEM_R_BAD_IV_CHARS 103
#define PEM_R_BAD_PASSWORD_READ 104
#define PEM_R_NOT_DEK_INFO 105
#define PEM_R_NOT_ENCRYPTED 106
#define PEM_R_NOT_PROC_TYPE 107
/* When blocks are read in a loop, this reason marks the normal end of input, so callers have to
   tell it from real failures. */
#define PEM_R_NO_START_LINE 108
#define PEM_R_PROBLEMS_GETTING_PASSWORD 109
#define PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE 110
#define PEM_R_READ_KEY 111
#define PEM_R_SHORT_HEADER 112
#define PEM_R_UNSUPPORTED_CIPHER 113
#define PEM_R_UNSUPPORTED_ENCRYPTION 114
#define PEM_R_ERROR_CONVERTING_PRIVATE_KEY 115
#define PEM_R_BAD_MAGIC_NUMBER 116
#define PEM_R_BAD_VERSION_NUMBER 117
#define PEM_R_BIO_WRITE_FAILURE 118
#define PEM_R_EXPECTING_PRIVATE_KEY_BLOB 119
#define PEM_R_EXPECTING_PUBLIC_KEY_BLOB 120
#define PEM_R_INCONSISTENT_HEADER 121
#define PEM_R_KEYBLOB_HEADER_PARSE_ERROR 122
#define PEM_R_KEYBLOB_TOO_SHORT 123
#define PEM_R_PVK_DATA_TOO_SHORT 124
#define PEM_R_PVK_TOO_SHORT 125
#define PEM_R_UNSUPPORTED_KEY_COMPONENTS 126
#define PEM_R_CIPHER_IS_NULL 127
#define PEM_R_HEADER_TOO_LONG 128
#define PEM_R_MISSING_DEK_IV 129
#define PEM_R_UNEXPECTED_DEK_IV 130

/* ---- The key formats of the Windows CryptoAPI: public- and private-key
   blobs (RSA and DSA) and the PVK file, which may encrypt its blob with RC4
   under a pass phrase ---- */

/* Decode a blob of the kind asked for; the caller's pointer stays. */
EVP_PKEY* b2i_PrivateKey(const unsigned char** in, long length);
/* Public and private blobs are distinct kinds; PEM_R_EXPECTING_PUBLIC_KEY_BLOB and its private
   counterpart exist for the wrong one. */
EVP_PKEY* b2i_PublicKey(const unsigned char** in, long length);
EVP_PKEY* b2i_PrivateKey_bio(BIO* in);
EVP_PKEY* b2i_PublicKey_bio(BIO* in);
/* The blob's length, or -1. */
int i2b_PrivateKey_bio(BIO* out, EVP_PKEY* pk);
/* Writes the public half alone, under the same result rule as the private form, so compare with -1
   rather than test for zero. */
int i2b_PublicKey_bio(BIO* out, EVP_PKEY* pk);
/* cb is a pass-phrase callback (buffer, size, 1 when encrypting, u) that
   returns the length; without one the PEM library's default asks. */
EVP_PKEY* b2i_PVK_bio(BIO* in, int (*cb)(char* buf, int size, int rwflag, void* u), void* u);
/* enclevel: 0 not encrypted, 1 a 40-bit RC4 key, other values 128 bits.
   The bytes written, or -1. */
int i2b_PVK_bio(BIO* out, EVP_PKEY* pk, int enclevel, int (*cb)(char* buf, int size, int rwflag, void* u), void* u);

#ifdef __cplusplus
}
#endif

#endif
