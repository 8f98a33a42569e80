// The cipher chain of enveloped and encrypted data, and encrypted data
// keyed by the caller. On decryption a missing or unusable content key is
// replaced by a random one, so that it shows only as undecryptable content,
// like a wrong key would.
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/cms/cms_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/rand.h"

namespace {

// Turns an encrypted-content record into a cipher BIO, for enveloped data and for data encrypted
// under a caller's key. The record's cipher field selects the direction: set means encrypt, null
// means decrypt. cms_EncryptedContent_init stores cipher and key, and
// cms_EncryptedContent_init_bio later uses them to choose the algorithm, settle the key and its
// length, and key the context. On encryption it then writes the parameters back into the record.
constexpr const char source_path[] = "crypto/cms/cms_enc";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// Clears the caller's pointer as well, so a second call does nothing.
void release_key(unsigned char*& key, size_t len) {
  if (key == nullptr) return;
  TOLVANE_cleanse(key, len);
  CRYPTO_free(key, source_path, __LINE__);
  key = nullptr;
}

// Chooses the cipher and sets the parameters: a fresh IV on encryption,
// the received ones on decryption.
bool set_up_cipher(CMS_EncryptedContentInfo* ec, const EVP_CIPHER* cipher, EVP_CIPHER_CTX* ctx,
                   unsigned char* iv) {
  const bool enc = cipher != nullptr;
  if (!enc) {
    cipher = EVP_get_cipherbyobj(ec->contentEncryptionAlgorithm->algorithm);
    if (cipher == nullptr) {
      raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, CMS_R_UNKNOWN_CIPHER);
      return false;
    }
  }
  // This first call binds the cipher and direction alone. Key and IV lengths can then be read from
  // the context, and the key follows in a second call.
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc ? 1 : 0) <= 0) {
    raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, CMS_R_CIPHER_INITIALISATION_ERROR);
    return false;
  }
  if (enc) {
    X509_ALGOR* alg = ec->contentEncryptionAlgorithm;
    ASN1_OBJECT_free(alg->algorithm);
    alg->algorithm = OBJ_nid2obj(EVP_CIPHER_type(EVP_CIPHER_CTX_cipher(ctx)));
    const int ivlen = EVP_CIPHER_CTX_iv_length(ctx);
    // A cipher without an IV succeeds here without drawing random bytes.
    return ivlen <= 0 || RAND_bytes(iv, ivlen) > 0;
  }
  if (EVP_CIPHER_asn1_to_param(ctx, ec->contentEncryptionAlgorithm->parameter) <= 0) {
    raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR);
    return false;
  }
  return true;
}

// Must run after the context has received its IV, because the parameters are encoded from the
// context.
bool write_parameters(CMS_EncryptedContentInfo* ec, EVP_CIPHER_CTX* ctx) {
  X509_ALGOR* alg = ec->contentEncryptionAlgorithm;
  ASN1_TYPE_free(alg->parameter);
  alg->parameter = ASN1_TYPE_new();
  if (alg->parameter == nullptr) {
    raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, ERR_R_MALLOC_FAILURE);
    return false;
  }
  if (EVP_CIPHER_param_to_asn1(ctx, alg->parameter) <= 0) {
    raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR);
    return false;
  }
  // A cipher that wrote no parameters leaves the type undefined, and the field is then dropped so
  // that it is absent from the encoding.
  if (alg->parameter->type == V_ASN1_UNDEF) {
    ASN1_TYPE_free(alg->parameter);
    alg->parameter = nullptr;
  }
  return true;
}

}  // namespace

// Copies the key but keeps only the pointer to the cipher. A null key leaves the choice to
// cms_EncryptedContent_init_bio, and a null cipher prepares for decryption, leaving the received
// content type as it is.
int cms_EncryptedContent_init(CMS_EncryptedContentInfo* ec, const EVP_CIPHER* cipher,
                              const unsigned char* key, size_t keylen) {
  ec->cipher = cipher;
  if (key != nullptr) {
    ec->key = static_cast<unsigned char*>(CRYPTO_malloc(keylen, source_path, __LINE__));
    if (ec->key == nullptr) {
      raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    memcpy(ec->key, key, keylen);
  }
  ec->keylen = keylen;
  if (cipher != nullptr) {
    ASN1_OBJECT_free(ec->contentType);
    ec->contentType = OBJ_nid2obj(NID_pkcs7_data);
  }
  return 1;
}

BIO* cms_EncryptedContent_init_bio(CMS_EncryptedContentInfo* ec) {
  BIO* b = BIO_new(BIO_f_cipher());
  if (b == nullptr) {
    raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  EVP_CIPHER_CTX* ctx = nullptr;
  BIO_get_cipher_ctx(b, &ctx);
  const EVP_CIPHER* cipher = ec->cipher;
  const bool enc = cipher != nullptr;
  // A caller's key is used once: the record decrypts next time.
  const bool keep_key = enc && ec->key == nullptr;
  // The local cipher and enc were read before this, so the current call still encrypts.
  if (enc && ec->key != nullptr) ec->cipher = nullptr;
  unsigned char iv[EVP_MAX_IV_LENGTH];
  unsigned char* random_key = nullptr;
  size_t random_len = 0;
  bool ok = set_up_cipher(ec, cipher, ctx, iv);
  // On decryption a random key is drawn even when a key is present, so a replacement is ready if
  // the key's length is refused below.
  if (ok && (!enc || ec->key == nullptr)) {
    random_len = static_cast<size_t>(EVP_CIPHER_CTX_key_length(ctx));
    random_key = static_cast<unsigned char*>(
        CRYPTO_malloc(random_len == 0 ? 1 : random_len, source_path, __LINE__));
    if (random_key == nullptr) {
      raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, ERR_R_MALLOC_FAILURE);
      ok = false;
    } else if (EVP_CIPHER_CTX_rand_key(ctx, random_key) <= 0) {
      ok = false;
    }
  }
  if (ok) {
    // The record takes over the random key, and clearing the local pointer keeps the final release
    // from freeing it too.
    if (ec->key == nullptr) {
      ec->key = random_key;
      ec->keylen = random_len;
      random_key = nullptr;
      // Empties the error queue, including errors left by earlier attempts to recover the key.
      if (!enc) ERR_clear_error();
    }
    const size_t ctx_keylen = static_cast<size_t>(EVP_CIPHER_CTX_key_length(ctx));
    // A cipher with variable key length can accept the new length. With a fixed 32-byte cipher a
    // 16-byte key is refused: encryption fails, while decryption without debug goes on with the
    // 32-byte random key, which already fits the context.
    if (ec->keylen != ctx_keylen &&
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(ec->keylen)) <= 0) {
      if (enc || ec->debug) {
        raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, CMS_R_INVALID_KEY_LENGTH);
        ok = false;
      } else {
        release_key(ec->key, ec->keylen);
        ec->key = random_key;
        ec->keylen = random_len;
        random_key = nullptr;
        ERR_clear_error();
      }
    }
  }
  // The IV is null on decryption because the received parameters have already set it.
  if (ok &&
      EVP_CipherInit_ex(ctx, nullptr, nullptr, ec->key, enc ? iv : nullptr, enc ? 1 : 0) <= 0) {
    raise(CMS_F_CMS_ENCRYPTEDCONTENT_INIT_BIO, CMS_R_CIPHER_INITIALISATION_ERROR);
    ok = false;
  }
  if (ok && enc) ok = write_parameters(ec, ctx);
  // Only a key generated for encryption outlives this call, since the recipients still have to
  // encrypt it. In other cases the context is already keyed and the record's copy is wiped.
  if (!(ok && keep_key)) release_key(ec->key, ec->keylen);
  release_key(random_key, random_len);
  if (ok) return b;
  BIO_free(b);
  return nullptr;
}

BIO* cms_EncryptedData_init_bio(CMS_ContentInfo* cms) {
  CMS_EncryptedData* enc = cms->d.encryptedData;
  // Must be decided before the BIO is made, because that call clears the cipher when the caller
  // supplied the key.
  if (enc->encryptedContentInfo->cipher != nullptr && enc->unprotectedAttrs != nullptr)
    enc->version = 2;
  return cms_EncryptedContent_init_bio(enc->encryptedContentInfo);
}

// With a cipher this gives cms a new encrypted-data record for encryption. Without one, cms must
// already hold encrypted data, and only the key is set for decryption. The key is used up by one
// BIO, so it must be set again before the next.
extern "C" int CMS_EncryptedData_set1_key(CMS_ContentInfo* cms, const EVP_CIPHER* ciph,
                                          const unsigned char* key, size_t keylen) {
  if (key == nullptr || keylen == 0) {
    raise(CMS_F_CMS_ENCRYPTEDDATA_SET1_KEY, CMS_R_NO_KEY);
    return 0;
  }
  if (ciph != nullptr) {
    auto* data = asn1::make<CMS_EncryptedData>(CMS_EncryptedData_item());
    if (data == nullptr) {
      raise(CMS_F_CMS_ENCRYPTEDDATA_SET1_KEY, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    ASN1_OBJECT_free(cms->contentType);
    cms->contentType = OBJ_nid2obj(NID_pkcs7_encryptedData);
    cms->d.encryptedData = data;
    data->version = 0;
  } else if (OBJ_obj2nid(cms->contentType) != NID_pkcs7_encryptedData) {
    raise(CMS_F_CMS_ENCRYPTEDDATA_SET1_KEY, CMS_R_NOT_ENCRYPTED_DATA);
    return 0;
  }
  return cms_EncryptedContent_init(cms->d.encryptedData->encryptedContentInfo, ciph, key, keylen);
}
