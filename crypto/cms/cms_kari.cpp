// Key-agreement recipients: an ephemeral key with the recipient key's
// parameters, a key-encryption key derived from the shared secret, and the
// content key wrapped with a key-wrap cipher. The key type's encoding
// method fills in the derivation settings and the originator's key.
#include "crypto/asn1/item.h"
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/cms/cms_kari";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// Type value of an ASN.1 choice for which no alternative has been selected yet.
constexpr int unset_choice = -1;
// Size in bytes of the stack buffer for the key-encryption key; kek_cipher refuses a wrap cipher
// with a longer key.
constexpr size_t max_kek_length = 64;

// Guards the key-agreement arm of ri->d, which may only be read when the type matches. func lets
// the error name the calling function.
bool is_kari(const CMS_RecipientInfo* ri, int func) {
  if (ri->type == CMS_RECIPINFO_AGREE) return true;
  raise(func, CMS_R_NOT_KEY_AGREEMENT);
  return false;
}

// Derives the key-encryption key and runs the wrap cipher over in. The
// derivation context is used up on every path.
bool kek_cipher(unsigned char** pout, size_t* poutlen, const unsigned char* in, size_t inlen,
                CMS_KeyAgreeRecipientInfo* kari, int enc) {
  unsigned char kek[max_kek_length];
  // The wrap cipher decides how many bytes to derive, 16 for AES-128 wrap and 32 for AES-256 wrap,
  // so wrap_ctx must have its cipher before this call.
  size_t keklen = static_cast<size_t>(EVP_CIPHER_CTX_key_length(kari->wrap_ctx));
  unsigned char* out = nullptr;
  int outlen = 0;
  // The order matters: the length is checked before the derivation writes into kek, and the key is
  // set before the cipher runs. The update with a null output only asks for the size. Wrapping a
  // 32-byte content key with AES gives 40 bytes, and unwrapping those 40 gives 32 again.
  bool ok = keklen <= sizeof kek && kari->pkey_ctx != nullptr &&
            EVP_PKEY_derive(kari->pkey_ctx, kek, &keklen) > 0 &&
            EVP_CipherInit_ex(kari->wrap_ctx, nullptr, nullptr, kek, nullptr, enc) > 0 &&
            EVP_CipherUpdate(kari->wrap_ctx, nullptr, &outlen, in, static_cast<int>(inlen)) > 0 &&
            outlen > 0;
  if (ok) {
    out = static_cast<unsigned char*>(
        CRYPTO_malloc(static_cast<size_t>(outlen), source_path, __LINE__));
    ok = out != nullptr &&
         EVP_CipherUpdate(kari->wrap_ctx, out, &outlen, in, static_cast<int>(inlen)) > 0;
  }
  if (ok) {
    *pout = out;
    *poutlen = static_cast<size_t>(outlen);
  } else if (out != nullptr) {
    cms_release_secret(out, static_cast<size_t>(outlen));
  }
  // The whole array is wiped and not just keklen bytes, because the derivation may have changed
  // keklen.
  TOLVANE_cleanse(kek, sizeof kek);
  // The reset takes the wrap permission with it.
  EVP_CIPHER_CTX_reset(kari->wrap_ctx);
  // Without this flag EVP refuses wrap-mode ciphers, so the next initialisation of this context
  // would fail.
  EVP_CIPHER_CTX_set_flags(kari->wrap_ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  // Dropping the derivation context limits it to one use. Later callers see the null and fail
  // until CMS_RecipientInfo_kari_set0_pkey installs another.
  EVP_PKEY_CTX_free(kari->pkey_ctx);
  kari->pkey_ctx = nullptr;
  return ok;
}

// Picks a wrap at least as strong as the content key's length: up to 16 bytes takes AES-128, up to
// 24 AES-192, anything longer AES-256. Triple DES has a 24-byte key too, so it is tested first to
// get its own wrap and not AES-192.
const EVP_CIPHER* wrap_cipher_for(const EVP_CIPHER* content_cipher) {
  if (EVP_CIPHER_type(content_cipher) == NID_des_ede3_cbc) return EVP_des_ede3_wrap();
  const int keylen = EVP_CIPHER_key_length(content_cipher);
  if (keylen <= 16) return EVP_aes_128_wrap();
  if (keylen <= 24) return EVP_aes_192_wrap();
  return EVP_aes_256_wrap();
}

// A cipher already chosen in the context, which CMS_RecipientInfo_kari_get0_ctx exposes, is kept,
// but only if it is a wrap mode. Otherwise the content cipher decides, and having neither is a
// failure.
bool set_up_wrap(CMS_KeyAgreeRecipientInfo* kari, const EVP_CIPHER* content_cipher) {
  const EVP_CIPHER* chosen = EVP_CIPHER_CTX_cipher(kari->wrap_ctx);
  if (chosen != nullptr) return (EVP_CIPHER_flags(chosen) & EVP_CIPH_MODE) == EVP_CIPH_WRAP_MODE;
  if (content_cipher == nullptr) return false;
  // Selects the cipher only. The key is not known until kek_cipher has derived it.
  return EVP_EncryptInit_ex(kari->wrap_ctx, wrap_cipher_for(content_cipher), nullptr, nullptr,
                            nullptr) > 0;
}

// Names the recipient by subject key identifier when CMS_USE_KEYID is set, and by issuer and
// serial number otherwise. The new identifier is attached to rid before it is filled, so a failure
// leaves it owned by rid.
bool set_recipient_id(CMS_KeyAgreeRecipientIdentifier* rid, X509* recip, unsigned int flags) {
  if (flags & CMS_USE_KEYID) {
    auto* rkid = asn1::make<CMS_RecipientKeyIdentifier>(CMS_RecipientKeyIdentifier_item());
    if (rkid == nullptr) return false;
    rid->d.rKeyId = rkid;
    rid->type = CMS_REK_KEYIDENTIFIER;
    return cms_set1_keyid(&rkid->subjectKeyIdentifier, recip) != 0;
  }
  rid->type = CMS_REK_ISSUER_SERIAL;
  return cms_set1_ias(&rid->d.issuerAndSerialNumber, recip) != 0;
}

// A derivation context over a fresh key with the recipient key's curve or
// group.
EVP_PKEY_CTX* ephemeral_context(EVP_PKEY* recipient_key) {
  // The recipient key serves only as the source of parameters; the key generated from it is a new
  // pair.
  EVP_PKEY_CTX* gen = EVP_PKEY_CTX_new(recipient_key, nullptr);
  EVP_PKEY* ephemeral = nullptr;
  const bool made =
      gen != nullptr && EVP_PKEY_keygen_init(gen) > 0 && EVP_PKEY_keygen(gen, &ephemeral) > 0;
  EVP_PKEY_CTX_free(gen);
  if (!made) return nullptr;
  EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(ephemeral, nullptr);
  // The derivation context holds its own reference to the ephemeral key, so the local one is given
  // up whether or not that context was created.
  EVP_PKEY_free(ephemeral);
  if (derive != nullptr && EVP_PKEY_derive_init(derive) > 0) return derive;
  EVP_PKEY_CTX_free(derive);
  return nullptr;
}

}  // namespace

// Turns ri into a key-agreement recipient with a single encrypted-key entry. On failure the parts
// already attached stay in ri and are released along with it.
int cms_RecipientInfo_kari_init(CMS_RecipientInfo* ri, X509* recip, EVP_PKEY* pk,
                                unsigned int flags) {
  auto* kari = asn1::make<CMS_KeyAgreeRecipientInfo>(CMS_KeyAgreeRecipientInfo_item());
  if (kari == nullptr) return 0;
  ri->d.kari = kari;
  ri->type = CMS_RECIPINFO_AGREE;
  kari->version = 3;
  auto* rek = asn1::make<CMS_RecipientEncryptedKey>(CMS_RecipientEncryptedKey_item());
  if (rek == nullptr) return 0;
  if (kari->recipientEncryptedKeys == nullptr)
    kari->recipientEncryptedKeys = sk_CMS_RecipientEncryptedKey_new_null();
  if (kari->recipientEncryptedKeys == nullptr ||
      sk_CMS_RecipientEncryptedKey_push(kari->recipientEncryptedKeys, rek) <= 0) {
    // Until the push succeeds the entry belongs to this function; after it, the list owns the
    // entry and no later failure may free it directly.
    asn1::release(rek, CMS_RecipientEncryptedKey_item());
    return 0;
  }
  if (!set_recipient_id(rek->rid, recip, flags)) return 0;
  kari->pkey_ctx = ephemeral_context(pk);
  if (kari->pkey_ctx == nullptr) return 0;
  // The entry keeps its own reference, so the caller's pk is unaffected when the recipient is
  // freed.
  EVP_PKEY_up_ref(pk);
  rek->pkey = pk;
  return 1;
}

// Selects the wrap cipher, runs the key method's control, then derives and wraps. The cipher comes
// first so that the control already finds it in the recipient's context.
int cms_RecipientInfo_kari_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_KARI_ENCRYPT)) return 0;
  CMS_KeyAgreeRecipientInfo* kari = ri->d.kari;
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  if (!set_up_wrap(kari, ec->cipher)) return 0;
  // With no originator chosen, an empty public-key alternative is prepared as the place for the
  // ephemeral public key. An originator that was set earlier is left alone.
  if (kari->originator->type == unset_choice) {
    auto* opk = asn1::make<CMS_OriginatorPublicKey>(CMS_OriginatorPublicKey_item());
    if (opk == nullptr) return 0;
    kari->originator->type = 2;
    kari->originator->d.originatorKey = opk;
  }
  if (!cms_env_asn1_ctrl(ri, cms_env_encrypting)) return 0;
  for (int i = 0; i < sk_CMS_RecipientEncryptedKey_num(kari->recipientEncryptedKeys); ++i) {
    CMS_RecipientEncryptedKey* rek =
        sk_CMS_RecipientEncryptedKey_value(kari->recipientEncryptedKeys, i);
    unsigned char* enckey = nullptr;
    size_t enckeylen = 0;
    // The peer is the recipient's public key, set against the ephemeral private key. kek_cipher
    // uses up pkey_ctx, so one context serves one entry, matching the single entry that
    // cms_RecipientInfo_kari_init adds.
    if (kari->pkey_ctx == nullptr || EVP_PKEY_derive_set_peer(kari->pkey_ctx, rek->pkey) <= 0 ||
        !kek_cipher(&enckey, &enckeylen, ec->key, ec->keylen, kari, 1))
      return 0;
    // The string takes over the wrapped key, so enckey must not be freed here.
    ASN1_STRING_set0(rek->encryptedKey, enckey, static_cast<int>(enckeylen));
  }
  return 1;
}

// Needs the recipient's private key installed through CMS_RecipientInfo_kari_set0_pkey beforehand,
// and again before each further attempt, since kek_cipher frees the context even when it fails.
extern "C" int CMS_RecipientInfo_kari_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri,
                                              CMS_RecipientEncryptedKey* rek) {
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_DECRYPT)) return 0;
  if (!cms_env_asn1_ctrl(ri, cms_env_decrypting)) return 0;
  unsigned char* cek = nullptr;
  size_t ceklen = 0;
  if (!kek_cipher(&cek, &ceklen, rek->encryptedKey->data,
                  static_cast<size_t>(rek->encryptedKey->length), ri->d.kari, 0))
    return 0;
  // Ownership of cek moves to the encrypted content info, which uses it to decrypt the content.
  cms_set0_content_key(cms->d.envelopedData->encryptedContentInfo, cek, ceklen);
  return 1;
}

// Either output may be null if unwanted. The pointers belong to ri, and the user keying material
// is optional in the format, so *pukm can be null.
extern "C" int CMS_RecipientInfo_kari_get0_alg(CMS_RecipientInfo* ri, X509_ALGOR** palg,
                                               ASN1_OCTET_STRING** pukm) {
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_KARI_GET0_ALG)) return 0;
  if (palg != nullptr) *palg = ri->d.kari->keyEncryptionAlgorithm;
  if (pukm != nullptr) *pukm = ri->d.kari->ukm;
  return 1;
}

extern "C" STACK_OF(CMS_RecipientEncryptedKey) *
    CMS_RecipientInfo_kari_get0_reks(CMS_RecipientInfo* ri) {
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_KARI_GET0_REKS)) return nullptr;
  return ri->d.kari->recipientEncryptedKeys;
}

extern "C" int CMS_RecipientInfo_kari_get0_orig_id(CMS_RecipientInfo* ri, X509_ALGOR** pubalg,
                                                   ASN1_BIT_STRING** pubkey,
                                                   ASN1_OCTET_STRING** keyid, X509_NAME** issuer,
                                                   ASN1_INTEGER** sno) {
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_KARI_GET0_ORIG_ID)) return 0;
  // Clearing everything first means that just the fields of the alternative in use are set: issuer
  // and serial for 0, key identifier for 1, algorithm and public key for 2. With no alternative
  // selected the result is 0 and the outputs stay null.
  if (pubalg != nullptr) *pubalg = nullptr;
  if (pubkey != nullptr) *pubkey = nullptr;
  if (keyid != nullptr) *keyid = nullptr;
  if (issuer != nullptr) *issuer = nullptr;
  if (sno != nullptr) *sno = nullptr;
  CMS_OriginatorIdentifierOrKey* oik = ri->d.kari->originator;
  switch (oik->type) {
    case 0:
      if (issuer != nullptr) *issuer = oik->d.issuerAndSerialNumber->issuer;
      if (sno != nullptr) *sno = oik->d.issuerAndSerialNumber->serialNumber;
      return 1;
    case 1:
      if (keyid != nullptr) *keyid = oik->d.subjectKeyIdentifier;
      return 1;
    case 2:
      if (pubalg != nullptr) *pubalg = oik->d.originatorKey->algorithm;
      if (pubkey != nullptr) *pubkey = oik->d.originatorKey->publicKey;
      return 1;
    default:
      return 0;
  }
}

// Zero means the certificate matches. -2 reports a recipient of another type; -1 covers an
// originator given as a bare public key, which names no certificate.
extern "C" int CMS_RecipientInfo_kari_orig_id_cmp(CMS_RecipientInfo* ri, X509* cert) {
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_KARI_ORIG_ID_CMP)) return -2;
  CMS_OriginatorIdentifierOrKey* oik = ri->d.kari->originator;
  if (oik->type == 0) return cms_ias_cert_cmp(oik->d.issuerAndSerialNumber, cert);
  if (oik->type == 1) return cms_keyid_cert_cmp(oik->d.subjectKeyIdentifier, cert);
  return -1;
}

// Returns borrowed pointers and nulls the outputs of the form not in use. For an unknown
// identifier type it returns 0 and leaves the outputs untouched, so they may be read only after a
// 1.
extern "C" int CMS_RecipientEncryptedKey_get0_id(CMS_RecipientEncryptedKey* rek,
                                                 ASN1_OCTET_STRING** keyid,
                                                 ASN1_GENERALIZEDTIME** tm,
                                                 CMS_OtherKeyAttribute** other, X509_NAME** issuer,
                                                 ASN1_INTEGER** sno) {
  CMS_KeyAgreeRecipientIdentifier* rid = rek->rid;
  if (rid->type == CMS_REK_ISSUER_SERIAL) {
    if (issuer != nullptr) *issuer = rid->d.issuerAndSerialNumber->issuer;
    if (sno != nullptr) *sno = rid->d.issuerAndSerialNumber->serialNumber;
    if (keyid != nullptr) *keyid = nullptr;
    if (tm != nullptr) *tm = nullptr;
    if (other != nullptr) *other = nullptr;
    return 1;
  }
  if (rid->type == CMS_REK_KEYIDENTIFIER) {
    if (keyid != nullptr) *keyid = rid->d.rKeyId->subjectKeyIdentifier;
    if (tm != nullptr) *tm = rid->d.rKeyId->date;
    if (other != nullptr) *other = rid->d.rKeyId->other;
    if (issuer != nullptr) *issuer = nullptr;
    if (sno != nullptr) *sno = nullptr;
    return 1;
  }
  return 0;
}

// Zero means that cert is the one this entry was encrypted for, which lets a caller find its entry
// in the list from CMS_RecipientInfo_kari_get0_reks.
extern "C" int CMS_RecipientEncryptedKey_cert_cmp(CMS_RecipientEncryptedKey* rek, X509* cert) {
  CMS_KeyAgreeRecipientIdentifier* rid = rek->rid;
  if (rid->type == CMS_REK_ISSUER_SERIAL)
    return cms_ias_cert_cmp(rid->d.issuerAndSerialNumber, cert);
  if (rid->type == CMS_REK_KEYIDENTIFIER)
    return cms_keyid_cert_cmp(rid->d.rKeyId->subjectKeyIdentifier, cert);
  return -1;
}

extern "C" int CMS_RecipientInfo_kari_set0_pkey(CMS_RecipientInfo* ri, EVP_PKEY* pk) {
  // The derivation context lives in the key-agreement record only.
  if (!is_kari(ri, CMS_F_CMS_RECIPIENTINFO_SET0_PKEY)) return 0;
  CMS_KeyAgreeRecipientInfo* kari = ri->d.kari;
  // The old context goes first, so a failure below leaves none behind and not a stale key. A null
  // pk therefore serves to remove the key.
  EVP_PKEY_CTX_free(kari->pkey_ctx);
  kari->pkey_ctx = nullptr;
  if (pk == nullptr) return 1;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pk, nullptr);
  if (pctx == nullptr || EVP_PKEY_derive_init(pctx) <= 0) {
    EVP_PKEY_CTX_free(pctx);
    return 0;
  }
  kari->pkey_ctx = pctx;
  return 1;
}

// The context stays owned by the recipient. Any other recipient type gives null without raising an
// error.
extern "C" EVP_CIPHER_CTX* CMS_RecipientInfo_kari_get0_ctx(CMS_RecipientInfo* ri) {
  return ri->type == CMS_RECIPINFO_AGREE ? ri->d.kari->wrap_ctx : nullptr;
}
