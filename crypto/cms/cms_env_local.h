// The steps that the enveloped-data, recipient, receipt and front-end files
// share.
#pragma once

#include <cstddef>

#include "crypto/cms/cms_local.h"

// Direction of a recipient's key-method control and password key wrap.
enum cms_env_command { cms_env_encrypting = 0, cms_env_decrypting = 1 };

// Enveloped data and the key-method controls of its recipients.
extern "C" BIO* cms_EnvelopedData_init_bio(CMS_ContentInfo* cms);
CMS_EnvelopedData* cms_get0_enveloped(CMS_ContentInfo* cms);
int cms_pkey_get_ri_type(EVP_PKEY* pk);
int cms_env_asn1_ctrl(CMS_RecipientInfo* ri, int cmd);
// Wipes and frees an owned secret and nulls its slot.
void cms_release_secret(unsigned char*& secret, size_t len);
// Hands a new content key to the encrypted content info, the old one wiped.
void cms_set0_content_key(CMS_EncryptedContentInfo* ec, unsigned char* key, size_t keylen);

// Key-encryption-key recipients.
int cms_RecipientInfo_kekri_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri);
int cms_RecipientInfo_kekri_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri);

// Key-agreement recipients.
int cms_RecipientInfo_kari_init(CMS_RecipientInfo* ri, X509* recip, EVP_PKEY* pk,
                                unsigned int flags);
int cms_RecipientInfo_kari_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri);

// Password recipients and the RFC 3211 key wrap, whose unwrap reads
// received bytes.
int cms_RecipientInfo_pwri_crypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri, int en_de);
int kek_wrap_key(unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen,
                 EVP_CIPHER_CTX* ctx);
int kek_unwrap_key(unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen,
                   EVP_CIPHER_CTX* ctx);

// Signed receipts.
int cms_msgSigDigest_add1(CMS_SignerInfo* dest, CMS_SignerInfo* src);
ASN1_OCTET_STRING* cms_encode_Receipt(CMS_SignerInfo* si);
int cms_Receipt_verify(CMS_ContentInfo* cms, CMS_ContentInfo* req_cms);
