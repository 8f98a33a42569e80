// Key-encryption-key recipients: a symmetric key known to both sides wraps
// the content key with the AES key wrap of RFC 3394.
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/aes.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/cms/cms_kek";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

struct wrap_algorithm {
  int nid;
  size_t keylen;
};
// Searched both ways, by algorithm for the key length in bytes and by length for the algorithm.
// The lengths must stay distinct, or wrap_nid_for_length would return just the first match.
constexpr wrap_algorithm wrap_algorithms[] = {
    {NID_id_aes128_wrap, 16},
    {NID_id_aes192_wrap, 24},
    {NID_id_aes256_wrap, 32},
};

// The key length a wrap algorithm takes; 0 for any other algorithm.
size_t wrap_key_length(int nid) {
  for (const wrap_algorithm& w : wrap_algorithms)
    if (w.nid == nid) return w.keylen;
  return 0;
}

int wrap_nid_for_length(size_t keylen) {
  for (const wrap_algorithm& w : wrap_algorithms)
    if (w.keylen == keylen) return w.nid;
  return NID_undef;
}

// Wipes the key schedule however the operation ends.
struct aes_schedule {
  AES_KEY key;
  ~aes_schedule() { TOLVANE_cleanse(&key, sizeof key); }
};

}  // namespace

// Adds a recipient that shares a symmetric key. The key, id, date and other-attribute arguments
// are taken over only after the last step that is checked for failure, so on a null return the
// caller still owns them. otherType is stored only together with otherTypeId. The returned
// recipient belongs to cms.
extern "C" CMS_RecipientInfo* CMS_add0_recipient_key(
    CMS_ContentInfo* cms, int nid, unsigned char* key, size_t keylen, unsigned char* id,
    size_t idlen, ASN1_GENERALIZEDTIME* date, ASN1_OBJECT* otherTypeId, ASN1_TYPE* otherType) {
  CMS_EnvelopedData* env = cms_get0_enveloped(cms);
  if (env == nullptr) return nullptr;
  // Without an algorithm the key length picks one: 24 bytes gives AES-192 wrap, while 20 bytes
  // matches nothing and is refused. With an algorithm given, the length must be exactly the one it
  // takes.
  if (nid == NID_undef) {
    nid = wrap_nid_for_length(keylen);
    if (nid == NID_undef) {
      raise(CMS_F_CMS_ADD0_RECIPIENT_KEY, CMS_R_INVALID_KEY_LENGTH);
      return nullptr;
    }
  } else {
    const size_t expected = wrap_key_length(nid);
    if (expected == 0) {
      raise(CMS_F_CMS_ADD0_RECIPIENT_KEY, CMS_R_UNSUPPORTED_KEK_ALGORITHM);
      return nullptr;
    }
    if (keylen != expected) {
      raise(CMS_F_CMS_ADD0_RECIPIENT_KEY, CMS_R_INVALID_KEY_LENGTH);
      return nullptr;
    }
  }
  auto* ri = asn1::make<CMS_RecipientInfo>(CMS_RecipientInfo_item());
  CMS_KEKRecipientInfo* kekri = nullptr;
  bool ok = ri != nullptr;
  if (ok) {
    kekri = asn1::make<CMS_KEKRecipientInfo>(CMS_KEKRecipientInfo_item());
    ri->d.kekri = kekri;
    // The type is set together with the pointer so that the release on the failure path knows
    // which alternative ri holds.
    ri->type = CMS_RECIPINFO_KEK;
    ok = kekri != nullptr;
  }
  if (ok && otherTypeId != nullptr) {
    kekri->kekid->other = asn1::make<CMS_OtherKeyAttribute>(CMS_OtherKeyAttribute_item());
    ok = kekri->kekid->other != nullptr;
  }
  if (ok) {
    if (env->recipientInfos == nullptr) env->recipientInfos = sk_CMS_RecipientInfo_new_null();
    // The push comes last among the steps that can fail. In the failure branch ri is therefore
    // never in the list, and releasing it leaves no dangling entry.
    ok = env->recipientInfos != nullptr && sk_CMS_RecipientInfo_push(env->recipientInfos, ri) > 0;
  }
  if (!ok) {
    raise(CMS_F_CMS_ADD0_RECIPIENT_KEY, ERR_R_MALLOC_FAILURE);
    asn1::release(ri, CMS_RecipientInfo_item());
    return nullptr;
  }
  kekri->version = 4;
  kekri->key = key;
  kekri->keylen = keylen;
  ASN1_STRING_set0(kekri->kekid->keyIdentifier, id, static_cast<int>(idlen));
  kekri->kekid->date = date;
  if (kekri->kekid->other != nullptr) {
    kekri->kekid->other->keyAttrId = otherTypeId;
    kekri->kekid->other->keyAttr = otherType;
  }
  // The algorithm identifier is written with its parameters left out, as the AES key wrap
  // identifiers require.
  X509_ALGOR_set0(kekri->keyEncryptionAlgorithm, OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr);
  return ri;
}

// Each output may be null if unwanted, and those filled in point into ri. The date and the other
// attribute are optional, so they can come back null with a result of 1.
extern "C" int CMS_RecipientInfo_kekri_get0_id(CMS_RecipientInfo* ri, X509_ALGOR** palg,
                                               ASN1_OCTET_STRING** pid,
                                               ASN1_GENERALIZEDTIME** pdate, ASN1_OBJECT** potherid,
                                               ASN1_TYPE** pothertype) {
  if (ri->type != CMS_RECIPINFO_KEK) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_GET0_ID, CMS_R_NOT_KEK);
    return 0;
  }
  CMS_KEKIdentifier* rkid = ri->d.kekri->kekid;
  if (palg != nullptr) *palg = ri->d.kekri->keyEncryptionAlgorithm;
  if (pid != nullptr) *pid = rkid->keyIdentifier;
  if (pdate != nullptr) *pdate = rkid->date;
  if (potherid != nullptr) *potherid = rkid->other != nullptr ? rkid->other->keyAttrId : nullptr;
  if (pothertype != nullptr) *pothertype = rkid->other != nullptr ? rkid->other->keyAttr : nullptr;
  return 1;
}

// Stores the pointer itself, not a copy, so the buffer has to stay valid while the recipient uses
// it. No length is checked here; cms_RecipientInfo_kekri_decrypt compares it with the algorithm in
// the message.
extern "C" int CMS_RecipientInfo_set0_key(CMS_RecipientInfo* ri, unsigned char* key,
                                          size_t keylen) {
  if (ri->type != CMS_RECIPINFO_KEK) {
    raise(CMS_F_CMS_RECIPIENTINFO_SET0_KEY, CMS_R_NOT_KEK);
    return 0;
  }
  ri->d.kekri->key = key;
  ri->d.kekri->keylen = keylen;
  return 1;
}

extern "C" int CMS_RecipientInfo_kekri_id_cmp(CMS_RecipientInfo* ri, const unsigned char* id,
                                              size_t idlen) {
  if (ri->type != CMS_RECIPINFO_KEK) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_ID_CMP, CMS_R_NOT_KEK);
    // -2 separates a recipient of the wrong type from an identifier that merely differs; 0 is a
    // match.
    return -2;
  }
  // A temporary string that borrows the caller's bytes for the comparison. It lives on the stack
  // and must not be freed; the const cast is harmless because the comparison only reads.
  ASN1_OCTET_STRING tmp{};
  tmp.type = V_ASN1_OCTET_STRING;
  tmp.length = static_cast<int>(idlen);
  tmp.data = const_cast<unsigned char*>(id);
  return ASN1_OCTET_STRING_cmp(&tmp, ri->d.kekri->kekid->keyIdentifier);
}

// Wraps the content key for one recipient. The type of ri is not tested, so callers must pass a
// key-encryption-key recipient, and the content key must already be set in the encrypted content
// info.
int cms_RecipientInfo_kekri_encrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  CMS_KEKRecipientInfo* kekri = ri->d.kekri;
  if (kekri->key == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_ENCRYPT, CMS_R_NO_KEY);
    return 0;
  }
  aes_schedule schedule;
  // AES takes its key size in bits, so a 32-byte key is passed as 256. A non-zero result means the
  // length is not an AES key size.
  if (AES_set_encrypt_key(kekri->key, static_cast<int>(kekri->keylen) * 8, &schedule.key) != 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_ENCRYPT, CMS_R_ERROR_SETTING_KEY);
    return 0;
  }
  // AES key wrap adds one 8-byte integrity block, so a 16-byte content key needs 24 bytes of
  // output.
  auto* wkey = static_cast<unsigned char*>(CRYPTO_malloc(ec->keylen + 8, source_path, __LINE__));
  if (wkey == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_ENCRYPT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The null argument selects the default initial value of RFC 3394, which the unwrap must use as
  // well. A content key whose length is not a multiple of 8 is refused with a result of 0 or less.
  const int wkeylen =
      AES_wrap_key(&schedule.key, nullptr, wkey, ec->key, static_cast<unsigned int>(ec->keylen));
  if (wkeylen <= 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_ENCRYPT, CMS_R_WRAP_ERROR);
    // The buffer was meant for wrapped output, not for a plain key, so an ordinary free is enough.
    CRYPTO_free(wkey, source_path, __LINE__);
    return 0;
  }
  ASN1_STRING_set0(kekri->encryptedKey, wkey, wkeylen);
  return 1;
}

int cms_RecipientInfo_kekri_decrypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri) {
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  CMS_KEKRecipientInfo* kekri = ri->d.kekri;
  if (kekri->key == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT, CMS_R_NO_KEY);
    return 0;
  }
  const int nid = OBJ_obj2nid(kekri->keyEncryptionAlgorithm->algorithm);
  // The algorithm named in the message must fit the key supplied by the caller. An unsupported
  // algorithm gives 0, which differs from 16, 24 and 32.
  if (wrap_key_length(nid) != kekri->keylen) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT, CMS_R_INVALID_KEY_LENGTH);
    return 0;
  }
  const int wrapped_len = kekri->encryptedKey->length;
  // The length comes from the message. This bound keeps the subtraction of 8 below from going
  // under zero; AES_unwrap_key still applies its own length rules.
  if (wrapped_len < 16) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT, CMS_R_INVALID_ENCRYPTED_KEY_LENGTH);
    return 0;
  }
  aes_schedule schedule;
  if (AES_set_decrypt_key(kekri->key, static_cast<int>(kekri->keylen) * 8, &schedule.key) != 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT, CMS_R_ERROR_SETTING_KEY);
    return 0;
  }
  // The integrity block disappears again: 40 wrapped bytes leave a 32-byte content key.
  const size_t ukeylen = static_cast<size_t>(wrapped_len) - 8;
  auto* ukey = static_cast<unsigned char*>(CRYPTO_malloc(ukeylen, source_path, __LINE__));
  if (ukey == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  const int got = AES_unwrap_key(&schedule.key, nullptr, ukey, kekri->encryptedKey->data,
                                 static_cast<unsigned int>(wrapped_len));
  // A wrong key or altered bytes show up here, because the recovered initial value no longer
  // matches. The buffer may have held key material by then, so it is released as a secret.
  if (got <= 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_KEKRI_DECRYPT, CMS_R_UNWRAP_ERROR);
    cms_release_secret(ukey, ukeylen);
    return 0;
  }
  // The content info takes over ukey, so it must not be freed here. The length used is the one the
  // unwrap reported.
  cms_set0_content_key(ec, ukey, static_cast<size_t>(got));
  return 1;
}
