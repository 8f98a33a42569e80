// Enveloped data: creating it, its recipient list, key-transport
// recipients for certificates, the recipient dispatchers, the version
// rules and the chain that encrypts the content key for every recipient.
#include "crypto/asn1/item.h"
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

// Creates enveloped data, keeps its recipient list and moves the content key in and out of the
// recipients' records. When encrypting, recipients are added first. cms_EnvelopedData_init_bio
// then generates the content key, has each recipient encrypt it, sets the version and wipes the
// key. When decrypting, a recipient must recover the key into the shared encrypted-content record
// before the chain is built, since the chain takes it from there. Key-transport recipients are
// handled here, and the dispatchers pass the other kinds on.
constexpr const char source_path[] = "crypto/cms/cms_env";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// Dereferences ameth and its control without checks, so callers must test has_pkey_ctrl first.
int pkey_ctrl(EVP_PKEY* pkey, int op, long arg, void* data) {
  return frame::invoke_callback(pkey->ameth->pkey_ctrl, pkey, op, arg, data);
}

bool has_pkey_ctrl(const EVP_PKEY* pkey) {
  return pkey->ameth != nullptr && pkey->ameth->pkey_ctrl != nullptr;
}

// Content already in place is reused if it is enveloped data and is an error otherwise. The record
// is attached to cms only once it is complete.
CMS_EnvelopedData* enveloped_data_init(CMS_ContentInfo* cms) {
  if (cms->d.other != nullptr) return cms_get0_enveloped(cms);
  auto* env = asn1::make<CMS_EnvelopedData>(CMS_EnvelopedData_item());
  if (env == nullptr) {
    raise(CMS_F_CMS_ENVELOPED_DATA_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  env->version = 0;
  env->encryptedContentInfo->contentType = OBJ_nid2obj(NID_pkcs7_data);
  ASN1_OBJECT_free(cms->contentType);
  cms->contentType = OBJ_nid2obj(NID_pkcs7_envelopedData);
  cms->d.envelopedData = env;
  return env;
}

// The list owns ri only when this returns true.
bool push_recipient(CMS_EnvelopedData* env, CMS_RecipientInfo* ri) {
  if (env->recipientInfos == nullptr) env->recipientInfos = sk_CMS_RecipientInfo_new_null();
  return env->recipientInfos != nullptr && sk_CMS_RecipientInfo_push(env->recipientInfos, ri) > 0;
}

// The key-transport record for a certificate; false leaves the recipient
// info for the caller to free.
bool ktri_init(CMS_RecipientInfo* ri, X509* recip, EVP_PKEY* pk, unsigned int flags) {
  auto* ktri = asn1::make<CMS_KeyTransRecipientInfo>(CMS_KeyTransRecipientInfo_item());
  if (ktri == nullptr) return false;
  // Attached at once, so that releasing the recipient info after a later failure can reach it.
  ri->d.ktri = ktri;
  ri->type = CMS_RECIPINFO_TRANS;
  int idtype = CMS_SIGNERINFO_ISSUER_SERIAL;
  // Version 0 goes with issuer and serial number, version 2 with a key identifier. set_version
  // reads this value later.
  ktri->version = 0;
  if (flags & CMS_USE_KEYID) {
    ktri->version = 2;
    idtype = CMS_SIGNERINFO_KEYIDENTIFIER;
  }
  if (!cms_set1_SignerIdentifier(ktri->rid, recip, idtype)) return false;
  // The record holds its own references, so the caller may free the certificate after adding the
  // recipient.
  X509_up_ref(recip);
  EVP_PKEY_up_ref(pk);
  ktri->recipient = recip;
  ktri->pkey = pk;
  // With this flag the context is made now, so that the caller can fetch it with
  // CMS_RecipientInfo_get0_pkey_ctx and adjust it before encryption. The key method's envelope
  // control is then put off until ktri_encrypt.
  if (flags & CMS_KEY_PARAM) {
    ktri->pkey_ctx = EVP_PKEY_CTX_new(pk, nullptr);
    return ktri->pkey_ctx != nullptr && EVP_PKEY_encrypt_init(ktri->pkey_ctx) > 0;
  }
  return cms_env_asn1_ctrl(ri, cms_env_encrypting) != 0;
}

int ktri_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  if (ri->type != CMS_RECIPINFO_TRANS) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_ENCRYPT, CMS_R_NOT_KEY_TRANSPORT);
    return 0;
  }
  CMS_KeyTransRecipientInfo* ktri = ri->d.ktri;
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  unsigned char* ek = nullptr;
  int ret = 0;
  bool ready;
  // An existing context means the envelope control has not run yet, so it runs now. Otherwise
  // ktri_init already ran it and only the context is missing.
  if (ktri->pkey_ctx != nullptr) {
    ready = cms_env_asn1_ctrl(ri, cms_env_encrypting) != 0;
  } else {
    ktri->pkey_ctx = EVP_PKEY_CTX_new(ktri->pkey, nullptr);
    ready = ktri->pkey_ctx != nullptr && EVP_PKEY_encrypt_init(ktri->pkey_ctx) > 0;
  }
  size_t eklen = 0;
  if (!ready) {
  } else if (EVP_PKEY_CTX_ctrl(ktri->pkey_ctx, -1, EVP_PKEY_OP_ENCRYPT, EVP_PKEY_CTRL_CMS_ENCRYPT,
                               0, ri) <= 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_ENCRYPT, CMS_R_CTRL_ERROR);
  } else if (EVP_PKEY_encrypt(ktri->pkey_ctx, nullptr, &eklen, ec->key, ec->keylen) > 0) {
    ek = static_cast<unsigned char*>(CRYPTO_malloc(eklen, source_path, __LINE__));
    if (ek == nullptr) {
      raise(CMS_F_CMS_RECIPIENTINFO_KTRI_ENCRYPT, ERR_R_MALLOC_FAILURE);
    } else if (EVP_PKEY_encrypt(ktri->pkey_ctx, ek, &eklen, ec->key, ec->keylen) > 0) {
      // The string takes ownership of the buffer, so the pointer is cleared to keep the free below
      // from touching it.
      ASN1_STRING_set0(ktri->encryptedKey, ek, static_cast<int>(eklen));
      ek = nullptr;
      ret = 1;
    }
  }
  // The context serves one operation and is dropped on success and failure alike.
  EVP_PKEY_CTX_free(ktri->pkey_ctx);
  ktri->pkey_ctx = nullptr;
  CRYPTO_free(ek, source_path, __LINE__);
  return ret;
}

// Recovers the content key with the private key set by CMS_RecipientInfo_set0_pkey and stores it
// in the shared record. The stored key is replaced only on success.
int ktri_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  CMS_KeyTransRecipientInfo* ktri = ri->d.ktri;
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  if (ktri->pkey == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_DECRYPT, CMS_R_NO_PRIVATE_KEY);
    return 0;
  }
  // Without a certificate every recipient is tried: a key of the wrong
  // length must not pass for the content key.
  size_t required = 0;
  if (ec->no_cert && !ec->debug) {
    const EVP_CIPHER* cipher = EVP_get_cipherbyobj(ec->contentEncryptionAlgorithm->algorithm);
    if (cipher == nullptr) {
      raise(CMS_F_CMS_RECIPIENTINFO_KTRI_DECRYPT, CMS_R_UNKNOWN_CIPHER);
      return 0;
    }
    // Zero means no length check. For a cipher with a 32-byte key, a decryption that yields 16
    // bytes is rejected below.
    required = static_cast<size_t>(EVP_CIPHER_key_length(cipher));
  }
  ktri->pkey_ctx = EVP_PKEY_CTX_new(ktri->pkey, nullptr);
  if (ktri->pkey_ctx == nullptr) return 0;
  unsigned char* ek = nullptr;
  size_t eklen = 0;
  int ret = 0;
  if (EVP_PKEY_decrypt_init(ktri->pkey_ctx) <= 0 || !cms_env_asn1_ctrl(ri, cms_env_decrypting)) {
  } else if (EVP_PKEY_CTX_ctrl(ktri->pkey_ctx, -1, EVP_PKEY_OP_DECRYPT, EVP_PKEY_CTRL_CMS_DECRYPT,
                               0, ri) <= 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_DECRYPT, CMS_R_CTRL_ERROR);
  } else if (EVP_PKEY_decrypt(ktri->pkey_ctx, nullptr, &eklen, ktri->encryptedKey->data,
                              static_cast<size_t>(ktri->encryptedKey->length)) > 0) {
    // At least one byte is requested, so that a reported size of zero is not mistaken for a failed
    // allocation.
    ek = static_cast<unsigned char*>(CRYPTO_malloc(eklen == 0 ? 1 : eklen, source_path, __LINE__));
    if (ek == nullptr) {
      raise(CMS_F_CMS_RECIPIENTINFO_KTRI_DECRYPT, ERR_R_MALLOC_FAILURE);
    } else if (EVP_PKEY_decrypt(ktri->pkey_ctx, ek, &eklen, ktri->encryptedKey->data,
                                static_cast<size_t>(ktri->encryptedKey->length)) <= 0 ||
               eklen == 0 || (required != 0 && eklen != required)) {
      // A failed decryption, an empty key and a key of the wrong length all report the same error.
      raise(CMS_F_CMS_RECIPIENTINFO_KTRI_DECRYPT, CMS_R_CMS_LIB);
    } else {
      // The record now owns the buffer; clearing ek keeps it from being wiped below.
      cms_set0_content_key(ec, ek, eklen);
      ek = nullptr;
      ret = 1;
    }
  }
  EVP_PKEY_CTX_free(ktri->pkey_ctx);
  ktri->pkey_ctx = nullptr;
  // The buffer may hold decrypted key bytes even on failure, so it is wiped and not merely freed.
  if (ek != nullptr) cms_release_secret(ek, eklen);
  return ret;
}

void raise_version(int32_t& version, int32_t at_least) {
  if (version < at_least) version = at_least;
}

// Picks the version from the contents, testing the highest first. One recipient named by issuer
// and serial number gives 0, one named by key identifier gives 2, and a password recipient gives
// 3. A version already at 3 or above is never lowered.
void set_version(CMS_EnvelopedData* env) {
  if (env->version >= 4) return;
  if (env->originatorInfo != nullptr) {
    STACK_OF(CMS_CertificateChoices)* certs = env->originatorInfo->certificates;
    for (int i = 0; i < sk_CMS_CertificateChoices_num(certs); ++i) {
      const int type = sk_CMS_CertificateChoices_value(certs, i)->type;
      if (type == 4) {
        env->version = 4;
        return;
      }
      // The scan goes on after type 3, because a later entry of type 4 still lifts the version to
      // 4.
      if (type == 3) raise_version(env->version, 3);
    }
    STACK_OF(CMS_RevocationInfoChoice)* crls = env->originatorInfo->crls;
    for (int i = 0; i < sk_CMS_RevocationInfoChoice_num(crls); ++i) {
      if (sk_CMS_RevocationInfoChoice_value(crls, i)->type == 1) {
        env->version = 4;
        return;
      }
    }
  }
  if (env->version >= 3) return;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(env->recipientInfos); ++i) {
    CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(env->recipientInfos, i);
    if (ri->type == CMS_RECIPINFO_PASS || ri->type == CMS_RECIPINFO_OTHER) {
      env->version = 3;
      return;
    }
    // No early return here: a later password or other recipient can still raise the version to 3.
    if (ri->type != CMS_RECIPINFO_TRANS || ri->d.ktri->version != 0) env->version = 2;
  }
  if (env->originatorInfo != nullptr || env->unprotectedAttrs != nullptr) env->version = 2;
  // Values below 3 that are not 2 fall back to 0, so a stored 1 does not survive.
  if (env->version != 2) env->version = 0;
}

}  // namespace

void cms_release_secret(unsigned char*& secret, size_t len) {
  if (secret == nullptr) return;
  TOLVANE_cleanse(secret, len);
  CRYPTO_free(secret, source_path, __LINE__);
  secret = nullptr;
}

// Takes ownership of key. The old key is wiped with its old length, so this must come before the
// fields are overwritten.
void cms_set0_content_key(CMS_EncryptedContentInfo* ec, unsigned char* key, size_t keylen) {
  cms_release_secret(ec->key, ec->keylen);
  ec->key = key;
  ec->keylen = keylen;
}

CMS_EnvelopedData* cms_get0_enveloped(CMS_ContentInfo* cms) {
  if (OBJ_obj2nid(cms->contentType) != NID_pkcs7_envelopedData) {
    raise(CMS_F_CMS_GET0_ENVELOPED, CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA);
    return nullptr;
  }
  return cms->d.envelopedData;
}

// Key transport is the default, both for a key method without a control and for one that does not
// answer the query.
int cms_pkey_get_ri_type(EVP_PKEY* pk) {
  if (has_pkey_ctrl(pk)) {
    int type = CMS_RECIPINFO_TRANS;
    if (pkey_ctrl(pk, ASN1_PKEY_CTRL_CMS_RI_TYPE, 0, &type) > 0) return type;
  }
  return CMS_RECIPINFO_TRANS;
}

// Lets the key's own method prepare or read the recipient info; cmd says whether this is for
// encryption or decryption. Returns 1 or 0.
int cms_env_asn1_ctrl(CMS_RecipientInfo* ri, int cmd) {
  EVP_PKEY* pkey = nullptr;
  if (ri->type == CMS_RECIPINFO_TRANS) {
    pkey = ri->d.ktri->pkey;
  } else if (ri->type == CMS_RECIPINFO_AGREE) {
    EVP_PKEY_CTX* pctx = ri->d.kari->pkey_ctx;
    if (pctx == nullptr) return 0;
    pkey = EVP_PKEY_CTX_get0_pkey(pctx);
  }
  // Also reached for recipient kinds other than key transport and key agreement, which have no key
  // to ask here.
  if (pkey == nullptr) return 0;
  // A key type without a control has nothing to adjust, which counts as success.
  if (!has_pkey_ctrl(pkey)) return 1;
  const int r = pkey_ctrl(pkey, ASN1_PKEY_CTRL_CMS_ENVELOPE, cmd, ri);
  if (r == -2) {
    raise(CMS_F_CMS_ENV_ASN1_CTRL, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
    return 0;
  }
  if (r <= 0) {
    raise(CMS_F_CMS_ENV_ASN1_CTRL, CMS_R_CTRL_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" CMS_ContentInfo* CMS_EnvelopedData_create(const EVP_CIPHER* cipher) {
  CMS_ContentInfo* cms = CMS_ContentInfo_new();
  CMS_EnvelopedData* env = cms != nullptr ? enveloped_data_init(cms) : nullptr;
  // The null key has cms_EncryptedContent_init_bio generate a random one when the chain is built.
  if (env != nullptr &&
      cms_EncryptedContent_init(env->encryptedContentInfo, cipher, nullptr, 0) != 0)
    return cms;
  CMS_ContentInfo_free(cms);
  raise(CMS_F_CMS_ENVELOPEDDATA_CREATE, ERR_R_MALLOC_FAILURE);
  return nullptr;
}

// The list still belongs to cms. Null means either the wrong content type, with an error raised,
// or a list that has not been created.
extern "C" STACK_OF(CMS_RecipientInfo) * CMS_get0_RecipientInfos(CMS_ContentInfo* cms) {
  CMS_EnvelopedData* env = cms_get0_enveloped(cms);
  return env != nullptr ? env->recipientInfos : nullptr;
}

extern "C" int CMS_RecipientInfo_type(CMS_RecipientInfo* ri) { return ri->type; }

extern "C" EVP_PKEY_CTX* CMS_RecipientInfo_get0_pkey_ctx(CMS_RecipientInfo* ri) {
  if (ri->type == CMS_RECIPINFO_TRANS) return ri->d.ktri->pkey_ctx;
  if (ri->type == CMS_RECIPINFO_AGREE) return ri->d.kari->pkey_ctx;
  return nullptr;
}

// The key type decides between key transport and key agreement. The returned recipient info
// belongs to cms and must not be freed by the caller.
extern "C" CMS_RecipientInfo* CMS_add1_recipient_cert(CMS_ContentInfo* cms, X509* recip,
                                                      unsigned int flags) {
  CMS_EnvelopedData* env = cms_get0_enveloped(cms);
  if (env == nullptr) return nullptr;
  auto* ri = asn1::make<CMS_RecipientInfo>(CMS_RecipientInfo_item());
  if (ri == nullptr) {
    raise(CMS_F_CMS_ADD1_RECIPIENT_CERT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  EVP_PKEY* pk = X509_get0_pubkey(recip);
  bool ok = false;
  if (pk == nullptr) {
    raise(CMS_F_CMS_ADD1_RECIPIENT_CERT, CMS_R_ERROR_GETTING_PUBLIC_KEY);
  } else {
    switch (cms_pkey_get_ri_type(pk)) {
      case CMS_RECIPINFO_TRANS:
        ok = ktri_init(ri, recip, pk, flags);
        break;
      case CMS_RECIPINFO_AGREE:
        ok = cms_RecipientInfo_kari_init(ri, recip, pk, flags) != 0;
        break;
      default:
        raise(CMS_F_CMS_ADD1_RECIPIENT_CERT, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
        break;
    }
    // The push comes last, so a recipient that failed to initialise never enters the list and can
    // be released here.
    if (ok && !push_recipient(env, ri)) {
      raise(CMS_F_CMS_ADD1_RECIPIENT_CERT, ERR_R_MALLOC_FAILURE);
      ok = false;
    }
  }
  if (ok) return ri;
  asn1::release(ri, CMS_RecipientInfo_item());
  return nullptr;
}

// The results stay owned by the recipient info, and a null output pointer is skipped.
extern "C" int CMS_RecipientInfo_ktri_get0_algs(CMS_RecipientInfo* ri, EVP_PKEY** pk, X509** recip,
                                                X509_ALGOR** palg) {
  if (ri->type != CMS_RECIPINFO_TRANS) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_GET0_ALGS, CMS_R_NOT_KEY_TRANSPORT);
    return 0;
  }
  if (pk != nullptr) *pk = ri->d.ktri->pkey;
  if (recip != nullptr) *recip = ri->d.ktri->recipient;
  if (palg != nullptr) *palg = ri->d.ktri->keyEncryptionAlgorithm;
  return 1;
}

extern "C" int CMS_RecipientInfo_ktri_get0_signer_id(CMS_RecipientInfo* ri,
                                                     ASN1_OCTET_STRING** keyid, X509_NAME** issuer,
                                                     ASN1_INTEGER** sno) {
  if (ri->type != CMS_RECIPINFO_TRANS) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_GET0_SIGNER_ID, CMS_R_NOT_KEY_TRANSPORT);
    return 0;
  }
  return cms_SignerIdentifier_get0_signer_id(ri->d.ktri->rid, keyid, issuer, sno);
}

extern "C" int CMS_RecipientInfo_ktri_cert_cmp(CMS_RecipientInfo* ri, X509* cert) {
  if (ri->type != CMS_RECIPINFO_TRANS) {
    raise(CMS_F_CMS_RECIPIENTINFO_KTRI_CERT_CMP, CMS_R_NOT_KEY_TRANSPORT);
    // The wrong type gives -2, since 0 from a comparison would read as a match.
    return -2;
  }
  return cms_SignerIdentifier_cert_cmp(ri->d.ktri->rid, cert);
}

// Takes over the caller's reference without adding one, and drops the key held before. On a 0
// return the caller still owns pkey.
extern "C" int CMS_RecipientInfo_set0_pkey(CMS_RecipientInfo* ri, EVP_PKEY* pkey) {
  if (ri->type != CMS_RECIPINFO_TRANS) {
    raise(CMS_F_CMS_RECIPIENTINFO_SET0_PKEY, CMS_R_NOT_KEY_TRANSPORT);
    return 0;
  }
  EVP_PKEY_free(ri->d.ktri->pkey);
  ri->d.ktri->pkey = pkey;
  return 1;
}

// Needs the plain content key in the encrypted-content record, so it belongs between the creation
// of the cipher BIO and the wiping of the key in cms_EnvelopedData_init_bio.
extern "C" int CMS_RecipientInfo_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  switch (ri->type) {
    case CMS_RECIPINFO_TRANS:
      return ktri_encrypt(cms, ri);
    case CMS_RECIPINFO_AGREE:
      return cms_RecipientInfo_kari_encrypt(cms, ri);
    case CMS_RECIPINFO_KEK:
      return cms_RecipientInfo_kekri_encrypt(cms, ri);
    case CMS_RECIPINFO_PASS:
      return cms_RecipientInfo_pwri_crypt(cms, ri, 1);
    default:
      raise(CMS_F_CMS_RECIPIENTINFO_ENCRYPT, CMS_R_UNSUPPORTED_RECIPIENT_TYPE);
      return 0;
  }
}

// Key agreement has no case here and ends in the unsupported-type error.
extern "C" int CMS_RecipientInfo_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  switch (ri->type) {
    case CMS_RECIPINFO_TRANS:
      return ktri_decrypt(cms, ri);
    case CMS_RECIPINFO_KEK:
      return cms_RecipientInfo_kekri_decrypt(cms, ri);
    case CMS_RECIPINFO_PASS:
      return cms_RecipientInfo_pwri_crypt(cms, ri, 0);
    default:
      raise(CMS_F_CMS_RECIPIENTINFO_DECRYPT, CMS_R_UNSUPPORTED_RECIPIENTINFO_TYPE);
      return 0;
  }
}

extern "C" BIO* cms_EnvelopedData_init_bio(CMS_ContentInfo* cms) {
  CMS_EnvelopedData* env = cms->d.envelopedData;
  CMS_EncryptedContentInfo* ec = env->encryptedContentInfo;
  BIO* chain = cms_EncryptedContent_init_bio(ec);
  // No cipher means decryption: the chain is ready and the recipients' records must stay as
  // received.
  if (chain == nullptr || ec->cipher == nullptr) return chain;
  bool ok = true;
  // The first recipient that fails ends the loop, and the whole chain is then discarded.
  for (int i = 0; ok && i < sk_CMS_RecipientInfo_num(env->recipientInfos); ++i) {
    if (CMS_RecipientInfo_encrypt(cms, sk_CMS_RecipientInfo_value(env->recipientInfos, i)) <= 0) {
      raise(CMS_F_CMS_ENVELOPEDDATA_INIT_BIO, CMS_R_ERROR_SETTING_RECIPIENTINFO);
      ok = false;
    }
  }
  if (ok) set_version(env);
  // Runs on failure too. The chain's context is already keyed, so the plain key is no longer
  // needed, and with the cipher cleared the next call on this record decrypts.
  ec->cipher = nullptr;
  cms_release_secret(ec->key, ec->keylen);
  ec->keylen = 0;
  if (ok) return chain;
  BIO_free(chain);
  return nullptr;
}
