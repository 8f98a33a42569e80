/* Cryptographic Message Syntax (RFC 5652) messages, with the receipt
 * structures of RFC 2634: records, content access, signed, digested and
 * encrypted data. */
#ifndef TOLVANE_CMS_H
#define TOLVANE_CMS_H

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/pem.h"
#include "tolvane/types.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the interface to CMS messages as opaque records, so a caller holds pointers and reaches
   the contents through calls. A message is built or decoded into one content record, to which
   signers, certificates or recipients are then attached. Content passes through a BIO chain that
   is opened for the message and closed by a finishing call, which is when digests and signatures
   can be completed. The front ends near the end wrap that sequence in single calls, while the
   finer calls let a caller step between building, keying and finishing. Parsing, S/MIME and PEM
   routines carry the same record in and out. */
typedef struct CMS_ContentInfo_st CMS_ContentInfo;
typedef struct CMS_SignerInfo_st CMS_SignerInfo;
typedef struct CMS_CertificateChoices CMS_CertificateChoices;
typedef struct CMS_RevocationInfoChoice_st CMS_RevocationInfoChoice;
typedef struct CMS_RecipientInfo_st CMS_RecipientInfo;
typedef struct CMS_ReceiptRequest_st CMS_ReceiptRequest;
typedef struct CMS_Receipt_st CMS_Receipt;
typedef struct CMS_RecipientEncryptedKey_st CMS_RecipientEncryptedKey;
typedef struct CMS_OtherKeyAttribute_st CMS_OtherKeyAttribute;

/* The stack types declared here are what later STACK_OF(...) returns rely on for these record
   types. A list of another record type in this header, such as CMS_Receipt, would need its own
   line here first. */
DEFINE_STACK_OF(CMS_SignerInfo);
DEFINE_STACK_OF(CMS_CertificateChoices);
DEFINE_STACK_OF(CMS_RecipientEncryptedKey);
DEFINE_STACK_OF(CMS_RecipientInfo);
DEFINE_STACK_OF(CMS_RevocationInfoChoice);

/* Recipient-info kinds. */
#define CMS_RECIPINFO_NONE -1
/* The values 0 to 4 follow the RecipientInfo CHOICE of RFC 5652: key transport is the untagged
   first alternative, and the other four carry context tags 1 to 4. A code should therefore not be
   renumbered on its own. The "none" value is -1 so that it cannot collide with key transport,
   which is 0, and a plain truth test on the kind would take key transport for false. */
#define CMS_RECIPINFO_TRANS 0
#define CMS_RECIPINFO_AGREE 1
#define CMS_RECIPINFO_KEK 2
#define CMS_RECIPINFO_PASS 3
#define CMS_RECIPINFO_OTHER 4

/* Signer identifier kinds. */
#define CMS_SIGNERINFO_ISSUER_SERIAL 0
/* RFC 5652 lets a signer be named either by issuer and serial number or by subject key identifier,
   never both. The second form works only for a certificate that has a key identifier, which is the
   case behind CMS_R_CERTIFICATE_HAS_NO_KEYID. */
#define CMS_SIGNERINFO_KEYIDENTIFIER 1

/* Flags of the building and checking operations. */
#define CMS_TEXT 0x1
#define CMS_NOCERTS 0x2
#define CMS_NO_CONTENT_VERIFY 0x4
#define CMS_NO_ATTR_VERIFY 0x8
/* This is a two-bit mask: 0x4 | 0x8 = 0xc. A test such as flags & CMS_NOSIGS is non-zero when just
   one of the two bits is set, so code that means "both" has to compare the masked result with
   CMS_NOSIGS. */
#define CMS_NOSIGS (CMS_NO_CONTENT_VERIFY | CMS_NO_ATTR_VERIFY)
#define CMS_NOINTERN 0x10
#define CMS_NO_SIGNER_CERT_VERIFY 0x20
/* Shares the value 0x20 with CMS_NO_SIGNER_CERT_VERIFY, so the two names are one flag and cannot
   be set or tested apart. It leaves the content and attribute bits (0x4 and 0x8) alone. */
#define CMS_NOVERIFY 0x20
#define CMS_DETACHED 0x40
#define CMS_BINARY 0x80
#define CMS_NOATTR 0x100
#define CMS_NOSMIMECAP 0x200
#define CMS_NOOLDMIMETYPE 0x400
#define CMS_CRLFEOL 0x800
#define CMS_STREAM 0x1000
#define CMS_NOCRL 0x2000
/* Leaves the structure unfinished, so that signers or recipients can still be added or adjusted.
   The caller then has to complete it, for example with CMS_final, before it is written out. */
#define CMS_PARTIAL 0x4000
#define CMS_REUSE_DIGEST 0x8000
#define CMS_USE_KEYID 0x10000
#define CMS_DEBUG_DECRYPT 0x20000
/* Goes with the calls that return an EVP_PKEY_CTX: the key operation is held back so that the
   caller can set parameters, such as a padding mode, on that context before the signature or
   encrypted key is made. */
#define CMS_KEY_PARAM 0x40000
/* The highest flag in use, bit 19. A new flag can start at 0x100000; the lower bits are all taken,
   and the flags above 0x8000 would be lost if the word were stored in 16 bits. */
#define CMS_ASCIICRLF 0x80000

/* Records and their coding. */
const ASN1_ITEM* CMS_ContentInfo_item(void);
CMS_ContentInfo* CMS_ContentInfo_new(void);
void CMS_ContentInfo_free(CMS_ContentInfo* cms);
/* Follows the usual d2i convention: on success *in is moved past the bytes consumed, so a caller
   that must free or reread the buffer keeps its own copy of the start pointer. */
CMS_ContentInfo* d2i_CMS_ContentInfo(CMS_ContentInfo** a, const unsigned char** in, long len);
/* By the i2d convention a null out only returns the encoded length. With a caller's buffer, *out
   is moved past the bytes written, so the start has to be remembered separately. */
int i2d_CMS_ContentInfo(CMS_ContentInfo* a, unsigned char** out);
int CMS_ContentInfo_print_ctx(BIO* out, CMS_ContentInfo* x, int indent, const ASN1_PCTX* pctx);
const ASN1_OBJECT* CMS_get0_type(const CMS_ContentInfo* cms);
CMS_ContentInfo* d2i_CMS_bio(BIO* bp, CMS_ContentInfo** cms);
int i2d_CMS_bio(BIO* bp, CMS_ContentInfo* cms);
CMS_ContentInfo* PEM_read_bio_CMS(BIO* bp, CMS_ContentInfo** x, pem_password_cb* cb, void* u);
int PEM_write_bio_CMS(BIO* bp, CMS_ContentInfo* x);

/* The receipt-request operations name the record by its tag: an interface
 * slot is named like the record, and in the interface's C++ view that
 * member would change the meaning of the record's name. */
const ASN1_ITEM* CMS_ReceiptRequest_item(void);
/* The struct tag and the typedef CMS_ReceiptRequest name the same type, so pointers from here pass
   to code written with either spelling without a cast. */
struct CMS_ReceiptRequest_st* CMS_ReceiptRequest_new(void);
void CMS_ReceiptRequest_free(struct CMS_ReceiptRequest_st* a);
struct CMS_ReceiptRequest_st* d2i_CMS_ReceiptRequest(struct CMS_ReceiptRequest_st** a,
                                                     const unsigned char** in, long len);
int i2d_CMS_ReceiptRequest(struct CMS_ReceiptRequest_st* a, unsigned char** out);

/* Signed and unsigned attributes of a signer info. */
int CMS_signed_get_attr_count(const CMS_SignerInfo* si);
/* lastpos is the index after which the search starts: -1 begins at the first attribute, and
   passing back an index just returned goes on to the next match. Starting at 0 would skip the
   attribute at index 0. */
int CMS_signed_get_attr_by_NID(const CMS_SignerInfo* si, int nid, int lastpos);
int CMS_signed_get_attr_by_OBJ(const CMS_SignerInfo* si, const ASN1_OBJECT* obj, int lastpos);
X509_ATTRIBUTE* CMS_signed_get_attr(const CMS_SignerInfo* si, int loc);
X509_ATTRIBUTE* CMS_signed_delete_attr(CMS_SignerInfo* si, int loc);
/* The signature of a signer info with signed attributes is computed over their DER encoding.
   Adding or deleting one therefore has to happen before CMS_SignerInfo_sign; afterwards the old
   signature no longer matches. */
int CMS_signed_add1_attr(CMS_SignerInfo* si, X509_ATTRIBUTE* attr);
int CMS_signed_add1_attr_by_OBJ(CMS_SignerInfo* si, const ASN1_OBJECT* obj, int type,
                                const void* bytes, int len);
int CMS_signed_add1_attr_by_NID(CMS_SignerInfo* si, int nid, int type, const void* bytes, int len);
int CMS_signed_add1_attr_by_txt(CMS_SignerInfo* si, const char* attrname, int type,
                                const void* bytes, int len);
void* CMS_signed_get0_data_by_OBJ(CMS_SignerInfo* si, const ASN1_OBJECT* oid, int lastpos,
                                  int type);
int CMS_unsigned_get_attr_count(const CMS_SignerInfo* si);
int CMS_unsigned_get_attr_by_NID(const CMS_SignerInfo* si, int nid, int lastpos);
int CMS_unsigned_get_attr_by_OBJ(const CMS_SignerInfo* si, const ASN1_OBJECT* obj, int lastpos);
X509_ATTRIBUTE* CMS_unsigned_get_attr(const CMS_SignerInfo* si, int loc);
X509_ATTRIBUTE* CMS_unsigned_delete_attr(CMS_SignerInfo* si, int loc);
/* Unsigned attributes lie outside the signature, so they can be added after signing, as a
   countersignature is. For the same reason a valid signature says nothing about their contents. */
int CMS_unsigned_add1_attr(CMS_SignerInfo* si, X509_ATTRIBUTE* attr);
int CMS_unsigned_add1_attr_by_OBJ(CMS_SignerInfo* si, const ASN1_OBJECT* obj, int type,
                                  const void* bytes, int len);
int CMS_unsigned_add1_attr_by_NID(CMS_SignerInfo* si, int nid, int type, const void* bytes,
                                  int len);
int CMS_unsigned_add1_attr_by_txt(CMS_SignerInfo* si, const char* attrname, int type,
                                  const void* bytes, int len);
void* CMS_unsigned_get0_data_by_OBJ(CMS_SignerInfo* si, ASN1_OBJECT* oid, int lastpos, int type);

/* The key-derivation input of key agreement. */
int CMS_SharedInfo_encode(unsigned char** pder, X509_ALGOR* kekalg, ASN1_OCTET_STRING* ukm,
                          int keylen);

/* Content, certificate and revocation sets, processing chains. */
ASN1_OCTET_STRING** CMS_get0_content(CMS_ContentInfo* cms);
const ASN1_OBJECT* CMS_get0_eContentType(CMS_ContentInfo* cms);
int CMS_set1_eContentType(CMS_ContentInfo* cms, const ASN1_OBJECT* oid);
int CMS_is_detached(CMS_ContentInfo* cms);
/* Detached means that the encapsulated content is left out of the encoding, which RFC 5652 allows.
   The receiver must then get the same bytes another way, which is why the verifying and decrypting
   calls take a separate dcont. */
int CMS_set_detached(CMS_ContentInfo* cms, int detached);
int CMS_stream(unsigned char*** boundary, CMS_ContentInfo* cms);
/* Opens the chain through which the content is written or read. All of the content has to go
   through it before the same chain is given to CMS_dataFinal, since digests are gathered as the
   bytes pass. */
BIO* CMS_dataInit(CMS_ContentInfo* cms, BIO* icont);
int CMS_dataFinal(CMS_ContentInfo* cms, BIO* bio);
CMS_CertificateChoices* CMS_add0_CertificateChoices(CMS_ContentInfo* cms);
CMS_RevocationInfoChoice* CMS_add0_RevocationInfoChoice(CMS_ContentInfo* cms);
/* The add0 and add1 forms differ in ownership by the usual convention: add0 takes over the
   caller's reference on success, while add1 takes a reference of its own and the caller still
   frees the certificate. Mixing them up leads to a double free or a leak. */
int CMS_add0_cert(CMS_ContentInfo* cms, X509* cert);
int CMS_add1_cert(CMS_ContentInfo* cms, X509* cert);
int CMS_add0_crl(CMS_ContentInfo* cms, X509_CRL* crl);
int CMS_add1_crl(CMS_ContentInfo* cms, X509_CRL* crl);
/* The get1 form gives the caller a list of its own, to be released together with the references in
   it. */
STACK_OF(X509) * CMS_get1_certs(CMS_ContentInfo* cms);
STACK_OF(X509_CRL) * CMS_get1_crls(CMS_ContentInfo* cms);

/* Encrypted data. */
int CMS_EncryptedData_set1_key(CMS_ContentInfo* cms, const EVP_CIPHER* ciph,
                               const unsigned char* key, size_t keylen);

/* Signed data and signer infos. */
int CMS_SignedData_init(CMS_ContentInfo* cms);
/* Call once for each signer. The private key has to belong to the certificate passed with it, as
   CMS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE reflects. */
CMS_SignerInfo* CMS_add1_signer(CMS_ContentInfo* cms, X509* signer, EVP_PKEY* pk, const EVP_MD* md,
                                unsigned int flags);
int CMS_SignerInfo_sign(CMS_SignerInfo* si);
/* Checks the signature over the signed attributes, not the content itself. The link to the content
   is the message-digest attribute, which CMS_SignerInfo_verify_content compares, so a signer with
   signed attributes needs both checks. */
int CMS_SignerInfo_verify(CMS_SignerInfo* si);
/* chain must be the one the content has already been read through, because the digest compared
   here is taken from it. */
int CMS_SignerInfo_verify_content(CMS_SignerInfo* si, BIO* chain);
STACK_OF(CMS_SignerInfo) * CMS_get0_SignerInfos(CMS_ContentInfo* cms);
/* Signer certificates are known only once they have been matched to the signer infos, by a
   verification or by CMS_set1_signers_certs, so this is called after one of those. */
STACK_OF(X509) * CMS_get0_signers(CMS_ContentInfo* cms);
int CMS_set1_signers_certs(CMS_ContentInfo* cms, STACK_OF(X509) * certs, unsigned int flags);
void CMS_SignerInfo_set1_signer_cert(CMS_SignerInfo* si, X509* signer);
void CMS_SignerInfo_get0_algs(CMS_SignerInfo* si, EVP_PKEY** pk, X509** signer, X509_ALGOR** pdig,
                              X509_ALGOR** psig);
/* Only one form of identifier is present in a signer info: either the key identifier, or the
   issuer together with the serial number. A caller has to check which outputs were filled before
   using them. */
int CMS_SignerInfo_get0_signer_id(CMS_SignerInfo* si, ASN1_OCTET_STRING** keyid, X509_NAME** issuer,
                                  ASN1_INTEGER** sno);
/* Compares in the manner of strcmp: 0 means that the certificate matches, so the result must not
   be read as a success flag. */
int CMS_SignerInfo_cert_cmp(CMS_SignerInfo* si, X509* cert);
EVP_PKEY_CTX* CMS_SignerInfo_get0_pkey_ctx(CMS_SignerInfo* si);
EVP_MD_CTX* CMS_SignerInfo_get0_md_ctx(CMS_SignerInfo* si);
ASN1_OCTET_STRING* CMS_SignerInfo_get0_signature(CMS_SignerInfo* si);
/* Capabilities are a signed attribute and go in before signing. S/MIME lists them in order of
   preference, so the order of algs carries meaning. */
int CMS_add_smimecap(CMS_SignerInfo* si, STACK_OF(X509_ALGOR) * algs);
/* Takes the address of the list pointer so that the list can be created on first use; start with a
   null pointer and pass the same variable for each algorithm. */
int CMS_add_simple_smimecap(STACK_OF(X509_ALGOR) * *algs, int algnid, int keysize);
int CMS_add_standard_smimecap(STACK_OF(X509_ALGOR) * *smcap);

int ERR_load_CMS_strings(void);

/* Error function codes. */
#define CMS_F_CHECK_CONTENT 99
/* Function codes and reason codes are numbered separately and overlap: 100 is this function and
   also CMS_R_CERTIFICATE_VERIFY_ERROR. A bare number means something only once it is known which
   of the two it is. */
#define CMS_F_CMS_ADD0_RECIPIENT_KEY 100
#define CMS_F_CMS_ADD1_RECIPIENT_CERT 101
#define CMS_F_CMS_ADD1_SIGNER 102
#define CMS_F_CMS_ADD1_SIGNINGTIME 103
#define CMS_F_CMS_COMPRESS 104
#define CMS_F_CMS_COMPRESSEDDATA_CREATE 105
#define CMS_F_CMS_COMPRESSEDDATA_INIT_BIO 106
#define CMS_F_CMS_COPY_CONTENT 107
#define CMS_F_CMS_COPY_MESSAGEDIGEST 108
#define CMS_F_CMS_DATA 109
#define CMS_F_CMS_DATAFINAL 110
#define CMS_F_CMS_DATAINIT 111
#define CMS_F_CMS_DECRYPT 112
#define CMS_F_CMS_DECRYPT_SET1_KEY 113
#define CMS_F_CMS_DECRYPT_SET1_PKEY 114
#define CMS_F_CMS_DIGESTALGORITHM_FIND_CTX 115
#define CMS_F_CMS_DIGESTALGORITHM_INIT_BIO 116
#define CMS_F_CMS_DIGESTEDDATA_DO_FINAL 117
#define CMS_F_CMS_DIGEST_VERIFY 118
#define CMS_F_CMS_ENCRYPT 119
#define CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO 120
#define CMS_F_CMS_ENCRYPTEDDATA_DECRYPT 121
#define CMS_F_CMS_ENCRYPTEDDATA_ENCRYPT 122
#define CMS_F_CMS_ENCRYPTEDDATA_SET1_KEY 123
#define CMS_F_CMS_ENVELOPEDDATA_CREATE 124
#define CMS_F_CMS_ENVELOPEDDATA_INIT_BIO 125
#define CMS_F_CMS_ENVELOPED_DATA_INIT 126
#define CMS_F_CMS_FINAL 127
#define CMS_F_CMS_GET0_CERTIFICATE_CHOICES 128
#define CMS_F_CMS_GET0_CONTENT 129
#define CMS_F_CMS_GET0_ECONTENT_TYPE 130
#define CMS_F_CMS_GET0_ENVELOPED 131
#define CMS_F_CMS_GET0_REVOCATION_CHOICES 132
#define CMS_F_CMS_GET0_SIGNED 133
#define CMS_F_CMS_RECIPIENTINFO_DECRYPT 134
#define CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT 135
#define CMS_F_CMS_RECIPIENTINFO_KEKRI_ENCRYPT 136
#define CMS_F_CMS_RECIPIENTINFO_KEKRI_GET0_ID 137
#define CMS_F_CMS_RECIPIENTINFO_KEKRI_ID_CMP 138
#define CMS_F_CMS_RECIPIENTINFO_KTRI_CERT_CMP 139
#define CMS_F_CMS_RECIPIENTINFO_KTRI_DECRYPT 140
#define CMS_F_CMS_RECIPIENTINFO_KTRI_ENCRYPT 141
#define CMS_F_CMS_RECIPIENTINFO_KTRI_GET0_ALGS 142
#define CMS_F_CMS_RECIPIENTINFO_KTRI_GET0_SIGNER_ID 143
#define CMS_F_CMS_RECIPIENTINFO_SET0_KEY 144
#define CMS_F_CMS_RECIPIENTINFO_SET0_PKEY 145
#define CMS_F_CMS_SET1_SIGNERIDENTIFIER 146
#define CMS_F_CMS_SET_DETACHED 147
#define CMS_F_CMS_SIGN 148
#define CMS_F_CMS_SIGNED_DATA_INIT 149
#define CMS_F_CMS_SIGNERINFO_CONTENT_SIGN 150
#define CMS_F_CMS_SIGNERINFO_SIGN 151
#define CMS_F_CMS_SIGNERINFO_VERIFY 152
#define CMS_F_CMS_SIGNERINFO_VERIFY_CERT 153
#define CMS_F_CMS_SIGNERINFO_VERIFY_CONTENT 154
#define CMS_F_CMS_STREAM 155
#define CMS_F_CMS_UNCOMPRESS 156
#define CMS_F_CMS_VERIFY 157
#define CMS_F_CMS_ADD1_RECEIPTREQUEST 158
#define CMS_F_CMS_RECEIPTREQUEST_CREATE0 159
#define CMS_F_CMS_RECEIPT_VERIFY 160
#define CMS_F_CMS_ENCODE_RECEIPT 161
#define CMS_F_CMS_MSGSIGDIGEST_ADD1 162
#define CMS_F_CMS_SIGN_RECEIPT 163
#define CMS_F_CMS_ADD0_CERT 164
#define CMS_F_CMS_ADD0_RECIPIENT_PASSWORD 165
#define CMS_F_CMS_DECRYPT_SET1_PASSWORD 166
#define CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT 167
#define CMS_F_CMS_RECIPIENTINFO_SET0_PASSWORD 168
#define CMS_F_CMS_RECIPIENTINFO_ENCRYPT 169
#define CMS_F_CMS_SD_ASN1_CTRL 170
#define CMS_F_CMS_ENV_ASN1_CTRL 171
#define CMS_F_CMS_RECIPIENTINFO_KARI_GET0_REKS 172
#define CMS_F_CMS_RECIPIENTINFO_KARI_GET0_ORIG_ID 173
#define CMS_F_CMS_RECIPIENTINFO_KARI_ORIG_ID_CMP 174
#define CMS_F_CMS_RECIPIENTINFO_KARI_GET0_ALG 175
#define CMS_F_CMS_SET1_IAS 176
#define CMS_F_CMS_SET1_KEYID 177
#define CMS_F_CMS_RECIPIENTINFO_KARI_ENCRYPT 178
#define CMS_F_CMS_ENCRYPTEDCONTENT_INIT 179
#define CMS_F_KEK_UNWRAP_KEY 180
/* The sequence jumps from 180 to 183 here, so a table indexed by these codes must allow for the
   two numbers that have no name. */
#define CMS_F_CMS_SI_CHECK_ATTRIBUTES 183

/* Error reasons. */
#define CMS_R_ADD_SIGNER_ERROR 99
#define CMS_R_CERTIFICATE_VERIFY_ERROR 100
#define CMS_R_CIPHER_INITIALISATION_ERROR 101
#define CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR 102
#define CMS_R_CMS_DATAFINAL_ERROR 103
#define CMS_R_CMS_LIB 104
#define CMS_R_CONTENT_NOT_FOUND 105
#define CMS_R_CONTENT_TYPE_NOT_COMPRESSED_DATA 106
#define CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA 107
#define CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA 108
#define CMS_R_CONTENT_VERIFY_ERROR 109
#define CMS_R_CTRL_ERROR 110
#define CMS_R_CTRL_FAILURE 111
#define CMS_R_DECRYPT_ERROR 112
#define CMS_R_ERROR_GETTING_PUBLIC_KEY 113
#define CMS_R_ERROR_READING_MESSAGEDIGEST_ATTRIBUTE 114
#define CMS_R_ERROR_SETTING_KEY 115
#define CMS_R_ERROR_SETTING_RECIPIENTINFO 116
#define CMS_R_INVALID_ENCRYPTED_KEY_LENGTH 117
#define CMS_R_INVALID_KEY_LENGTH 118
#define CMS_R_MD_BIO_INIT_ERROR 119
#define CMS_R_MESSAGEDIGEST_ATTRIBUTE_WRONG_LENGTH 120
#define CMS_R_MESSAGEDIGEST_WRONG_LENGTH 121
#define CMS_R_NOT_ENCRYPTED_DATA 122
#define CMS_R_NOT_KEK 123
#define CMS_R_NOT_KEY_TRANSPORT 124
#define CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE 125
#define CMS_R_NO_CIPHER 126
#define CMS_R_NO_CONTENT 127
#define CMS_R_NO_DEFAULT_DIGEST 128
#define CMS_R_NO_DIGEST_SET 129
#define CMS_R_NO_KEY 130
#define CMS_R_NO_MATCHING_DIGEST 131
#define CMS_R_NO_MATCHING_RECIPIENT 132
#define CMS_R_NO_PRIVATE_KEY 133
#define CMS_R_NO_PUBLIC_KEY 134
#define CMS_R_NO_SIGNERS 135
#define CMS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE 136
#define CMS_R_RECIPIENT_ERROR 137
#define CMS_R_SIGNER_CERTIFICATE_NOT_FOUND 138
#define CMS_R_SIGNFINAL_ERROR 139
#define CMS_R_SMIME_TEXT_ERROR 140
#define CMS_R_STORE_INIT_ERROR 141
#define CMS_R_TYPE_NOT_COMPRESSED_DATA 142
#define CMS_R_TYPE_NOT_DATA 143
#define CMS_R_TYPE_NOT_DIGESTED_DATA 144
#define CMS_R_TYPE_NOT_ENCRYPTED_DATA 145
#define CMS_R_TYPE_NOT_ENVELOPED_DATA 146
#define CMS_R_UNABLE_TO_FINALIZE_CONTEXT 147
#define CMS_R_UNKNOWN_CIPHER 148
#define CMS_R_UNKNOWN_DIGEST_ALGORITHM 149
#define CMS_R_UNKNOWN_ID 150
#define CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM 151
#define CMS_R_UNSUPPORTED_CONTENT_TYPE 152
#define CMS_R_UNSUPPORTED_KEK_ALGORITHM 153
#define CMS_R_UNSUPPORTED_RECIPIENT_TYPE 154
#define CMS_R_UNSUPPORTED_RECIPIENTINFO_TYPE 155
#define CMS_R_UNSUPPORTED_TYPE 156
#define CMS_R_UNWRAP_ERROR 157
#define CMS_R_VERIFICATION_FAILURE 158
#define CMS_R_WRAP_ERROR 159
#define CMS_R_CERTIFICATE_HAS_NO_KEYID 160
#define CMS_R_ATTRIBUTE_ERROR 161
#define CMS_R_MSGSIGDIGEST_VERIFICATION_FAILURE 162
#define CMS_R_MSGSIGDIGEST_WRONG_LENGTH 163
#define CMS_R_NEED_ONE_SIGNER 164
#define CMS_R_NOT_A_SIGNED_RECEIPT 165
#define CMS_R_NO_MATCHING_SIGNATURE 166
#define CMS_R_NO_MSGSIGDIGEST 167
#define CMS_R_NO_RECEIPT_REQUEST 168
#define CMS_R_RECEIPT_DECODE_ERROR 169
#define CMS_R_CONTENTIDENTIFIER_MISMATCH 170
#define CMS_R_CONTENT_TYPE_MISMATCH 171
#define CMS_R_MSGSIGDIGEST_ERROR 172
#define CMS_R_NO_CONTENT_TYPE 173
#define CMS_R_NO_KEY_OR_CERT 174
#define CMS_R_CERTIFICATE_ALREADY_PRESENT 175
#define CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER 176
#define CMS_R_NOT_PWRI 177
#define CMS_R_NO_PASSWORD 178
#define CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM 179
#define CMS_R_UNWRAP_FAILURE 180
#define CMS_R_NOT_KEY_AGREEMENT 181

/* Recipients, receipts, front ends */

/* Enveloped data and its recipients. */
CMS_ContentInfo* CMS_EnvelopedData_create(const EVP_CIPHER* cipher);
STACK_OF(CMS_RecipientInfo) * CMS_get0_RecipientInfos(CMS_ContentInfo* cms);
int CMS_RecipientInfo_type(CMS_RecipientInfo* ri);
EVP_PKEY_CTX* CMS_RecipientInfo_get0_pkey_ctx(CMS_RecipientInfo* ri);
/* Each recipient gets its own encrypted copy of the one content key, so adding recipients does not
   encrypt the content again. */
CMS_RecipientInfo* CMS_add1_recipient_cert(CMS_ContentInfo* cms, X509* recip, unsigned int flags);
int CMS_RecipientInfo_set0_pkey(CMS_RecipientInfo* ri, EVP_PKEY* pkey);
int CMS_RecipientInfo_ktri_cert_cmp(CMS_RecipientInfo* ri, X509* cert);
int CMS_RecipientInfo_ktri_get0_algs(CMS_RecipientInfo* ri, EVP_PKEY** pk, X509** recip,
                                     X509_ALGOR** palg);
int CMS_RecipientInfo_ktri_get0_signer_id(CMS_RecipientInfo* ri, ASN1_OCTET_STRING** keyid,
                                          X509_NAME** issuer, ASN1_INTEGER** sno);
/* In a KEKIdentifier only the key identifier is mandatory; the date and the other-attribute pair
   are optional. nid names the key-wrap algorithm, which has to suit keylen: AES key wrap takes
   keys of 16, 24 or 32 bytes. */
CMS_RecipientInfo* CMS_add0_recipient_key(CMS_ContentInfo* cms, int nid, unsigned char* key,
                                          size_t keylen, unsigned char* id, size_t idlen,
                                          ASN1_GENERALIZEDTIME* date, ASN1_OBJECT* otherTypeId,
                                          ASN1_TYPE* otherType);
int CMS_RecipientInfo_kekri_get0_id(CMS_RecipientInfo* ri, X509_ALGOR** palg,
                                    ASN1_OCTET_STRING** pid, ASN1_GENERALIZEDTIME** pdate,
                                    ASN1_OBJECT** potherid, ASN1_TYPE** pothertype);
int CMS_RecipientInfo_set0_key(CMS_RecipientInfo* ri, unsigned char* key, size_t keylen);
int CMS_RecipientInfo_kekri_id_cmp(CMS_RecipientInfo* ri, const unsigned char* id, size_t idlen);
int CMS_RecipientInfo_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri);
/* Needs both records: ri holds the encrypted content key, while cms holds the content that the key
   opens. Set the recipient's private key, symmetric key or password first, then decrypt here, and
   only then read the content through CMS_dataInit. */
int CMS_RecipientInfo_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri);

/* Key-agreement recipients; a recipient encrypted key's identifier kinds. */
#define CMS_REK_ISSUER_SERIAL 0
#define CMS_REK_KEYIDENTIFIER 1
int CMS_RecipientInfo_kari_get0_alg(CMS_RecipientInfo* ri, X509_ALGOR** palg,
                                    ASN1_OCTET_STRING** pukm);
/* One key-agreement recipient info can serve several recipients, each with an encrypted key of its
   own. A reader walks this list, finds its entry with CMS_RecipientEncryptedKey_cert_cmp, sets its
   private key and passes that entry to CMS_RecipientInfo_kari_decrypt. */
STACK_OF(CMS_RecipientEncryptedKey) * CMS_RecipientInfo_kari_get0_reks(CMS_RecipientInfo* ri);
/* The originator appears in one of three forms: a public key with its algorithm, a key identifier,
   or an issuer with a serial number. Only the outputs of the form present are meaningful. */
int CMS_RecipientInfo_kari_get0_orig_id(CMS_RecipientInfo* ri, X509_ALGOR** pubalg,
                                        ASN1_BIT_STRING** pubkey, ASN1_OCTET_STRING** keyid,
                                        X509_NAME** issuer, ASN1_INTEGER** sno);
int CMS_RecipientInfo_kari_orig_id_cmp(CMS_RecipientInfo* ri, X509* cert);
/* The date and other attribute belong to the key-identifier form alone and are optional even
   there; with issuer and serial number they do not apply. */
int CMS_RecipientEncryptedKey_get0_id(CMS_RecipientEncryptedKey* rek, ASN1_OCTET_STRING** keyid,
                                      ASN1_GENERALIZEDTIME** tm, CMS_OtherKeyAttribute** other,
                                      X509_NAME** issuer, ASN1_INTEGER** sno);
int CMS_RecipientEncryptedKey_cert_cmp(CMS_RecipientEncryptedKey* rek, X509* cert);
int CMS_RecipientInfo_kari_set0_pkey(CMS_RecipientInfo* ri, EVP_PKEY* pk);
EVP_CIPHER_CTX* CMS_RecipientInfo_kari_get0_ctx(CMS_RecipientInfo* ri);
int CMS_RecipientInfo_kari_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri,
                                   CMS_RecipientEncryptedKey* rek);

/* Password recipients. */
CMS_RecipientInfo* CMS_add0_recipient_password(CMS_ContentInfo* cms, int iter, int wrap_nid,
                                               int pbe_nid, unsigned char* pass, long passlen,
                                               const EVP_CIPHER* kekciph);
int CMS_RecipientInfo_set0_password(CMS_RecipientInfo* ri, unsigned char* pass, long passlen);

/* Signed receipts. */
struct CMS_ReceiptRequest_st* CMS_ReceiptRequest_create0(unsigned char* id, int idlen,
                                                         int allorfirst,
                                                         STACK_OF(GENERAL_NAMES) * receiptList,
                                                         STACK_OF(GENERAL_NAMES) * receiptsTo);
int CMS_add1_ReceiptRequest(CMS_SignerInfo* si, struct CMS_ReceiptRequest_st* rr);
int CMS_get1_ReceiptRequest(CMS_SignerInfo* si, struct CMS_ReceiptRequest_st** prr);
/* RFC 2634 makes the all-or-first-tier number and the receipt list alternatives of one CHOICE, so
   a request carries one or the other, and a caller should check the list before relying on the
   number. */
void CMS_ReceiptRequest_get0_values(struct CMS_ReceiptRequest_st* rr, ASN1_STRING** pcid,
                                    int* pallorfirst, STACK_OF(GENERAL_NAMES) * *plist,
                                    STACK_OF(GENERAL_NAMES) * *prto);

/* Front ends. */
CMS_ContentInfo* CMS_sign(X509* signcert, EVP_PKEY* pkey, STACK_OF(X509) * certs, BIO* data,
                          unsigned int flags);
/* dcont supplies the content of a detached message and out receives the content as it is read.
   Output can reach out before the final verdict is known, so use it only after the call has
   reported success. */
int CMS_verify(CMS_ContentInfo* cms, STACK_OF(X509) * certs, X509_STORE* store, BIO* dcont,
               BIO* out, unsigned int flags);
/* Takes a single signer info rather than a message, because a receipt answers the request of one
   particular signer. */
CMS_ContentInfo* CMS_sign_receipt(CMS_SignerInfo* si, X509* signcert, EVP_PKEY* pkey,
                                  STACK_OF(X509) * certs, unsigned int flags);
/* The receipt comes first and the original message second. Both have the same type, so swapped
   arguments still compile. The original must be kept by the sender, since the receipt refers back
   to its signature. */
int CMS_verify_receipt(CMS_ContentInfo* rcms, CMS_ContentInfo* ocms, STACK_OF(X509) * certs,
                       X509_STORE* store, unsigned int flags);
CMS_ContentInfo* CMS_encrypt(STACK_OF(X509) * certs, BIO* in, const EVP_CIPHER* cipher,
                             unsigned int flags);
int CMS_decrypt(CMS_ContentInfo* cms, EVP_PKEY* pk, X509* cert, BIO* dcont, BIO* out,
                unsigned int flags);
int CMS_decrypt_set1_pkey(CMS_ContentInfo* cms, EVP_PKEY* pk, X509* cert);
int CMS_decrypt_set1_key(CMS_ContentInfo* cms, unsigned char* key, size_t keylen,
                         const unsigned char* id, size_t idlen);
int CMS_decrypt_set1_password(CMS_ContentInfo* cms, unsigned char* pass, long passlen);
int CMS_final(CMS_ContentInfo* cms, BIO* data, BIO* dcont, unsigned int flags);
int CMS_data(CMS_ContentInfo* cms, BIO* out, unsigned int flags);
CMS_ContentInfo* CMS_data_create(BIO* in, unsigned int flags);
CMS_ContentInfo* CMS_digest_create(BIO* in, const EVP_MD* md, unsigned int flags);
/* Digested data involves no key: a match shows that content and digest agree, not who produced
   them. */
int CMS_digest_verify(CMS_ContentInfo* cms, BIO* dcont, BIO* out, unsigned int flags);
CMS_ContentInfo* CMS_EncryptedData_encrypt(BIO* in, const EVP_CIPHER* cipher,
                                           const unsigned char* key, size_t keylen,
                                           unsigned int flags);
int CMS_EncryptedData_decrypt(CMS_ContentInfo* cms, const unsigned char* key, size_t keylen,
                              BIO* dcont, BIO* out, unsigned int flags);
/* The library has no compression: both always fail. */
CMS_ContentInfo* CMS_compress(BIO* in, int comp_nid, unsigned int flags);
int CMS_uncompress(CMS_ContentInfo* cms, BIO* dcont, BIO* out, unsigned int flags);

/* S/MIME and streamed output. */
int SMIME_write_CMS(BIO* bio, CMS_ContentInfo* cms, BIO* data, int flags);
/* A clear-signed S/MIME message carries its content in a separate MIME part. That part comes back
   through bcont and has to be handed to CMS_verify as dcont. */
CMS_ContentInfo* SMIME_read_CMS(BIO* bio, BIO** bcont);
BIO* BIO_new_CMS(BIO* out, CMS_ContentInfo* cms);
int i2d_CMS_bio_stream(BIO* out, CMS_ContentInfo* cms, BIO* in, int flags);
int PEM_write_bio_CMS_stream(BIO* out, CMS_ContentInfo* cms, BIO* in, int flags);

#ifdef __cplusplus
}
#endif

#endif
