// The CMS records as the item engine lays them out, and the steps that the
// family's files share.
#pragma once

#include <cstdint>

#include "tolvane/cms.h"

// Operations no interface slot names.
extern "C" {
// Declares the message records as plain structs, and the functions that pass them between the
// sources. A content info holds an object identifier and a union, and the identifier decides which
// member may be read; a type field beside a union plays the same part for certificates, revocation
// data, signer identifiers and recipients. Some fields, such as contexts, clear keys and flags,
// are working state carried between calls and not message content. The item functions describe the
// records to the engine, so a struct and its item have to change together.
int CMS_si_check_attributes(const CMS_SignerInfo* si);
}

extern "C" {

typedef struct CMS_IssuerAndSerialNumber_st {
  X509_NAME* issuer;
  ASN1_INTEGER* serialNumber;
} CMS_IssuerAndSerialNumber;

// The type selects the member: CMS_SIGNERINFO_ISSUER_SERIAL goes with issuerAndSerialNumber and
// CMS_SIGNERINFO_KEYIDENTIFIER with subjectKeyIdentifier. Key transport recipients use the same
// record for their rid.
typedef struct CMS_SignerIdentifier_st {
  int32_t type;
  union {
    CMS_IssuerAndSerialNumber* issuerAndSerialNumber;
    ASN1_OCTET_STRING* subjectKeyIdentifier;
  } d;
} CMS_SignerIdentifier;

typedef struct CMS_EncapsulatedContentInfo_st {
  ASN1_OBJECT* eContentType;
  // Null means detached content, which is what CMS_is_detached tests. When present, its string
  // flags tell whether the bytes are still to be collected from the chain or streamed.
  ASN1_OCTET_STRING* eContent;
  // signed_data_init sets this to 1, cms_SignedData_init_bio calls set_versions only while it is
  // nonzero, and cms_SignedData_final clears it, so completed signed data keeps its versions when
  // processed again.
  int32_t partial;  // versions still to be computed
} CMS_EncapsulatedContentInfo;

// One signer: the message fields come first, then the state for signing or verifying.
// CMS_add1_signer takes its own references on the certificate and the key before storing them
// here.
struct CMS_SignerInfo_st {
  int32_t version;
  CMS_SignerIdentifier* sid;
  X509_ALGOR* digestAlgorithm;
  // Null and empty differ. With null, the signature covers the content digest directly; otherwise
  // the content digest goes into a messageDigest attribute and the signature covers the encoded
  // attributes.
  STACK_OF(X509_ATTRIBUTE) * signedAttrs;
  X509_ALGOR* signatureAlgorithm;
  ASN1_OCTET_STRING* signature;
  STACK_OF(X509_ATTRIBUTE) * unsignedAttrs;
  X509* signer;
  // Must be set before use: content_sign fails without it and CMS_SignerInfo_verify returns -1.
  EVP_PKEY* pkey;
  // Kept for the life of the signer info and reset after signing or verifying. CMS_add1_signer
  // allocates it, and CMS_SignerInfo_verify creates one when it is null.
  EVP_MD_CTX* md_ctx;
  // If a digest-sign or digest-verify setup filled this, resetting md_ctx ends the context and the
  // pointer has to be nulled with it; one from EVP_PKEY_CTX_new has to be freed explicitly.
  EVP_PKEY_CTX* pkey_ctx;  // owned by md_ctx or by the operation that made it
};

typedef struct CMS_OtherCertificateFormat_st {
  ASN1_OBJECT* otherCertFormat;
  ASN1_TYPE* otherCert;
} CMS_OtherCertificateFormat;

struct CMS_CertificateChoices {
  // set_versions reads this as a bare number: 2 raises the signed data version to at least 3, 3 to
  // at least 4 and 4 to at least 5. Renumbering the alternatives would change the versions
  // written.
  int32_t type;
  union {
    X509* certificate;
    ASN1_STRING* extendedCertificate;
    ASN1_STRING* v1AttrCert;
    ASN1_STRING* v2AttrCert;
    CMS_OtherCertificateFormat* other;
  } d;
};

typedef struct CMS_OtherRevocationInfoFormat_st {
  ASN1_OBJECT* otherRevInfoFormat;
  ASN1_TYPE* otherRevInfo;
} CMS_OtherRevocationInfoFormat;

struct CMS_RevocationInfoChoice_st {
  // The value 1 makes set_versions raise the signed data version to at least 5.
  int32_t type;
  union {
    X509_CRL* crl;
    CMS_OtherRevocationInfoFormat* other;
  } d;
};

// digestAlgorithms drives the processing chain, which gets one digest BIO per entry, so a signer's
// digest has to be listed before the chain is built. fill_signer adds a missing entry and skips
// one already there.
typedef struct CMS_SignedData_st {
  int32_t version;
  STACK_OF(X509_ALGOR) * digestAlgorithms;
  CMS_EncapsulatedContentInfo* encapContentInfo;
  STACK_OF(CMS_CertificateChoices) * certificates;
  STACK_OF(CMS_RevocationInfoChoice) * crls;
  STACK_OF(CMS_SignerInfo) * signerInfos;
} CMS_SignedData;

typedef struct CMS_OriginatorInfo_st {
  STACK_OF(CMS_CertificateChoices) * certificates;
  STACK_OF(CMS_RevocationInfoChoice) * crls;
} CMS_OriginatorInfo;

typedef struct CMS_EncryptedContentInfo_st {
  ASN1_OBJECT* contentType;
  X509_ALGOR* contentEncryptionAlgorithm;
  ASN1_OCTET_STRING* encryptedContent;
  // CMS_add0_recipient_password wraps with this cipher when its caller names none, and fails when
  // this is null too.
  const EVP_CIPHER* cipher;  // set while encrypting; not owned
  // The content key in the clear. A password recipient wraps it when encrypting; when decrypting,
  // the unwrapped key is handed to cms_set0_content_key together with this record.
  unsigned char* key;        // owned, wiped when released
  size_t keylen;
  int32_t debug;    // report decryption failures rather than hide them
  int32_t no_cert;  // decrypting without a recipient certificate
} CMS_EncryptedContentInfo;

typedef struct CMS_EnvelopedData_st {
  int32_t version;
  CMS_OriginatorInfo* originatorInfo;
  STACK_OF(CMS_RecipientInfo) * recipientInfos;
  CMS_EncryptedContentInfo* encryptedContentInfo;
  STACK_OF(X509_ATTRIBUTE) * unprotectedAttrs;
} CMS_EnvelopedData;

typedef struct CMS_KeyTransRecipientInfo_st {
  int32_t version;
  CMS_SignerIdentifier* rid;
  X509_ALGOR* keyEncryptionAlgorithm;
  ASN1_OCTET_STRING* encryptedKey;
  X509* recipient;
  EVP_PKEY* pkey;
  EVP_PKEY_CTX* pkey_ctx;
} CMS_KeyTransRecipientInfo;

typedef struct CMS_OriginatorPublicKey_st {
  X509_ALGOR* algorithm;
  ASN1_BIT_STRING* publicKey;
} CMS_OriginatorPublicKey;

typedef struct CMS_OriginatorIdentifierOrKey_st {
  int32_t type;
  union {
    CMS_IssuerAndSerialNumber* issuerAndSerialNumber;
    ASN1_OCTET_STRING* subjectKeyIdentifier;
    CMS_OriginatorPublicKey* originatorKey;
  } d;
} CMS_OriginatorIdentifierOrKey;

struct CMS_OtherKeyAttribute_st {
  ASN1_OBJECT* keyAttrId;
  ASN1_TYPE* keyAttr;
};

typedef struct CMS_RecipientKeyIdentifier_st {
  ASN1_OCTET_STRING* subjectKeyIdentifier;
  ASN1_GENERALIZEDTIME* date;
  CMS_OtherKeyAttribute* other;
} CMS_RecipientKeyIdentifier;

typedef struct CMS_KeyAgreeRecipientIdentifier_st {
  int32_t type;
  union {
    CMS_IssuerAndSerialNumber* issuerAndSerialNumber;
    CMS_RecipientKeyIdentifier* rKeyId;
  } d;
} CMS_KeyAgreeRecipientIdentifier;

struct CMS_RecipientEncryptedKey_st {
  CMS_KeyAgreeRecipientIdentifier* rid;
  ASN1_OCTET_STRING* encryptedKey;
  EVP_PKEY* pkey;
};

typedef struct CMS_KeyAgreeRecipientInfo_st {
  int32_t version;
  CMS_OriginatorIdentifierOrKey* originator;
  ASN1_OCTET_STRING* ukm;
  X509_ALGOR* keyEncryptionAlgorithm;
  STACK_OF(CMS_RecipientEncryptedKey) * recipientEncryptedKeys;
  EVP_PKEY_CTX* pkey_ctx;
  EVP_CIPHER_CTX* wrap_ctx;
} CMS_KeyAgreeRecipientInfo;

typedef struct CMS_KEKIdentifier_st {
  ASN1_OCTET_STRING* keyIdentifier;
  ASN1_GENERALIZEDTIME* date;
  CMS_OtherKeyAttribute* other;
} CMS_KEKIdentifier;

typedef struct CMS_KEKRecipientInfo_st {
  int32_t version;
  CMS_KEKIdentifier* kekid;
  X509_ALGOR* keyEncryptionAlgorithm;
  ASN1_OCTET_STRING* encryptedKey;
  unsigned char* key;  // owned, wiped when released
  size_t keylen;
} CMS_KEKRecipientInfo;

// CMS_RecipientInfo_set0_password has to attach the password before cms_RecipientInfo_pwri_crypt
// runs, which otherwise fails with CMS_R_NO_PASSWORD.
typedef struct CMS_PasswordRecipientInfo_st {
  int32_t version;
  X509_ALGOR* keyDerivationAlgorithm;
  // Nested: the algorithm is id-alg-PWRI-KEK, and its parameter is a packed second
  // AlgorithmIdentifier that names the block cipher and carries its IV.
  X509_ALGOR* keyEncryptionAlgorithm;
  ASN1_OCTET_STRING* encryptedKey;
  unsigned char* pass;  // owned, wiped when released
  size_t passlen;
} CMS_PasswordRecipientInfo;

typedef struct CMS_OtherRecipientInfo_st {
  ASN1_OBJECT* oriType;
  ASN1_TYPE* oriValue;
} CMS_OtherRecipientInfo;

// The type must be tested before a member of d is read, as CMS_RecipientInfo_set0_password does
// for CMS_RECIPINFO_PASS.
struct CMS_RecipientInfo_st {
  int32_t type;
  union {
    CMS_KeyTransRecipientInfo* ktri;
    CMS_KeyAgreeRecipientInfo* kari;
    CMS_KEKRecipientInfo* kekri;
    CMS_PasswordRecipientInfo* pwri;
    CMS_OtherRecipientInfo* ori;
  } d;
};

typedef struct CMS_DigestedData_st {
  int32_t version;
  X509_ALGOR* digestAlgorithm;
  CMS_EncapsulatedContentInfo* encapContentInfo;
  ASN1_OCTET_STRING* digest;
} CMS_DigestedData;

typedef struct CMS_EncryptedData_st {
  int32_t version;
  CMS_EncryptedContentInfo* encryptedContentInfo;
  STACK_OF(X509_ATTRIBUTE) * unprotectedAttrs;
} CMS_EncryptedData;

typedef struct CMS_AuthenticatedData_st {
  int32_t version;
  CMS_OriginatorInfo* originatorInfo;
  STACK_OF(CMS_RecipientInfo) * recipientInfos;
  X509_ALGOR* macAlgorithm;
  X509_ALGOR* digestAlgorithm;
  CMS_EncapsulatedContentInfo* encapContentInfo;
  STACK_OF(X509_ATTRIBUTE) * authAttrs;
  ASN1_OCTET_STRING* mac;
  STACK_OF(X509_ATTRIBUTE) * unauthAttrs;
} CMS_AuthenticatedData;

typedef struct CMS_CompressedData_st {
  int32_t version;
  X509_ALGOR* compressionAlgorithm;
  CMS_EncapsulatedContentInfo* encapContentInfo;
} CMS_CompressedData;

// The pointers in d share storage, which lets signed_data_init test d.other to learn whether
// content of whatever type is present. Readers choose the member by contentType, so the two have
// to be changed together.
struct CMS_ContentInfo_st {
  ASN1_OBJECT* contentType;
  union {
    ASN1_OCTET_STRING* data;
    CMS_SignedData* signedData;
    CMS_EnvelopedData* envelopedData;
    CMS_DigestedData* digestedData;
    CMS_EncryptedData* encryptedData;
    CMS_AuthenticatedData* authenticatedData;
    CMS_CompressedData* compressedData;
    // Holds content of a type without a record here. CMS_get0_content still serves it when the
    // value is an octet string.
    ASN1_TYPE* other;
    void* otherData;
  } d;
};

typedef struct CMS_ReceiptsFrom_st {
  int32_t type;
  union {
    int32_t allOrFirstTier;
    STACK_OF(GENERAL_NAMES) * receiptList;
  } d;
} CMS_ReceiptsFrom;

struct CMS_ReceiptRequest_st {
  ASN1_OCTET_STRING* signedContentIdentifier;
  CMS_ReceiptsFrom* receiptsFrom;
  STACK_OF(GENERAL_NAMES) * receiptsTo;
};

struct CMS_Receipt_st {
  int32_t version;
  ASN1_OBJECT* contentType;
  ASN1_OCTET_STRING* signedContentIdentifier;
  ASN1_OCTET_STRING* originatorSignatureValue;
};

typedef struct CMS_SharedInfo_st {
  X509_ALGOR* keyInfo;
  ASN1_OCTET_STRING* entityUInfo;
  ASN1_OCTET_STRING* suppPubInfo;
} CMS_SharedInfo;

// Items of the records that the family's files build.
const ASN1_ITEM* CMS_SignedData_item(void);
const ASN1_ITEM* CMS_SignerInfo_item(void);
const ASN1_ITEM* CMS_SignerIdentifier_item(void);
const ASN1_ITEM* CMS_IssuerAndSerialNumber_item(void);
const ASN1_ITEM* CMS_CertificateChoices_item(void);
const ASN1_ITEM* CMS_RevocationInfoChoice_item(void);
const ASN1_ITEM* CMS_EncapsulatedContentInfo_item(void);
const ASN1_ITEM* CMS_EncryptedContentInfo_item(void);
const ASN1_ITEM* CMS_EnvelopedData_item(void);
const ASN1_ITEM* CMS_OriginatorInfo_item(void);
const ASN1_ITEM* CMS_RecipientInfo_item(void);
const ASN1_ITEM* CMS_KeyTransRecipientInfo_item(void);
const ASN1_ITEM* CMS_KeyAgreeRecipientInfo_item(void);
const ASN1_ITEM* CMS_OriginatorIdentifierOrKey_item(void);
const ASN1_ITEM* CMS_OriginatorPublicKey_item(void);
const ASN1_ITEM* CMS_RecipientEncryptedKey_item(void);
const ASN1_ITEM* CMS_KeyAgreeRecipientIdentifier_item(void);
const ASN1_ITEM* CMS_RecipientKeyIdentifier_item(void);
const ASN1_ITEM* CMS_OtherKeyAttribute_item(void);
const ASN1_ITEM* CMS_KEKRecipientInfo_item(void);
const ASN1_ITEM* CMS_KEKIdentifier_item(void);
const ASN1_ITEM* CMS_PasswordRecipientInfo_item(void);
const ASN1_ITEM* CMS_OtherRecipientInfo_item(void);
const ASN1_ITEM* CMS_DigestedData_item(void);
const ASN1_ITEM* CMS_EncryptedData_item(void);
const ASN1_ITEM* CMS_Receipt_item(void);
const ASN1_ITEM* CMS_ReceiptsFrom_item(void);
const ASN1_ITEM* CMS_SharedInfo_item(void);
// Signing and verifying encode the signed attributes through separate items: CMS_SignerInfo_sign
// uses this one and CMS_SignerInfo_verify the next.
const ASN1_ITEM* CMS_Attributes_Sign_item(void);
const ASN1_ITEM* CMS_Attributes_Verify_item(void);
}

// Content access and chains.
CMS_ContentInfo* cms_Data_create();
STACK_OF(CMS_CertificateChoices) * *cms_get0_certificate_choices(CMS_ContentInfo* cms);
STACK_OF(CMS_RevocationInfoChoice) * *cms_get0_revocation_choices(CMS_ContentInfo* cms);
int cms_set1_ias(CMS_IssuerAndSerialNumber** pias, X509* cert);
int cms_set1_keyid(ASN1_OCTET_STRING** pkeyid, X509* cert);
int cms_ias_cert_cmp(CMS_IssuerAndSerialNumber* ias, X509* cert);
int cms_keyid_cert_cmp(ASN1_OCTET_STRING* keyid, X509* cert);
BIO* cms_DigestAlgorithm_init_bio(X509_ALGOR* digestAlgorithm);
// The caller supplies mctx and afterwards finishes the digest in it, so the content must have
// passed through the chain before this call.
int cms_DigestAlgorithm_find_ctx(EVP_MD_CTX* mctx, BIO* chain, X509_ALGOR* mdalg);

// Digested data.
CMS_ContentInfo* cms_DigestedData_create(const EVP_MD* md);
BIO* cms_DigestedData_init_bio(CMS_ContentInfo* cms);
int cms_DigestedData_do_final(CMS_ContentInfo* cms, BIO* chain, int verify);

// Content encryption.
int cms_EncryptedContent_init(CMS_EncryptedContentInfo* ec, const EVP_CIPHER* cipher,
                              const unsigned char* key, size_t keylen);
BIO* cms_EncryptedContent_init_bio(CMS_EncryptedContentInfo* ec);
BIO* cms_EncryptedData_init_bio(CMS_ContentInfo* cms);

// Signed data.
CMS_SignedData* cms_get0_signed(CMS_ContentInfo* cms);
int cms_set1_SignerIdentifier(CMS_SignerIdentifier* sid, X509* cert, int type);
int cms_SignerIdentifier_get0_signer_id(CMS_SignerIdentifier* sid, ASN1_OCTET_STRING** keyid,
                                        X509_NAME** issuer, ASN1_INTEGER** sno);
int cms_SignerIdentifier_cert_cmp(CMS_SignerIdentifier* sid, X509* cert);
BIO* cms_SignedData_init_bio(CMS_ContentInfo* cms);
int cms_SignedData_final(CMS_ContentInfo* cms, BIO* chain);
int cms_add1_signingTime(CMS_SignerInfo* si, ASN1_TIME* t);
