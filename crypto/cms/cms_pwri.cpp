// Password recipients (RFC 3211): PBKDF2 derives the key-encryption key
// from the password, and the content key is wrapped by the RFC 3211 key
// wrap with a block cipher in CBC mode.
#include <cstring>
#include <memory>

#include "crypto/asn1/item.h"
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/rand.h"

namespace {

// Adds password recipients to enveloped data and turns the content key into its wrapped form and
// back. CMS_add0_recipient_password builds the record: it picks a block cipher with a fresh IV,
// packs that choice into the key-encryption algorithm, adds the PBKDF2 parameters and attaches the
// password. Later cms_RecipientInfo_pwri_crypt rebuilds a cipher context from the stored fields,
// keys it from the password and calls kek_wrap_key or kek_unwrap_key. Both directions read the
// same record, so a change in how parameters are stored must be matched in password_kek_context.
constexpr const char source_path[] = "crypto/cms/cms_pwri";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

constexpr size_t max_wrapped_key = 255;  // the block's length byte
// The check and length bytes sit in the first 7 bytes of the block.
constexpr size_t min_unwrap_length = 8;

struct cipher_ctx_free {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx_ptr = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free>;

struct algor_free {
  void operator()(X509_ALGOR* a) const { X509_ALGOR_free(a); }
};
using algor_ptr = std::unique_ptr<X509_ALGOR, algor_free>;

// Drops the output length: the callers pass whole blocks with padding off, so output is as long as
// input. They also rely on working in place, with out equal to in.
bool update(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  int outl = 0;
  return EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(len)) > 0;
}

// The AlgorithmIdentifier of the key-encryption cipher with a fresh IV.
X509_ALGOR* kek_cipher_identifier(const EVP_CIPHER* kekciph) {
  cipher_ctx_ptr ctx(EVP_CIPHER_CTX_new());
  if (ctx == nullptr) {
    raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Selects the cipher alone, because the IV length has to be known before an IV can be drawn. No
  // key is needed to write the identifier.
  if (EVP_EncryptInit_ex(ctx.get(), kekciph, nullptr, nullptr, nullptr) <= 0) {
    raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_EVP_LIB);
    return nullptr;
  }
  algor_ptr alg(X509_ALGOR_new());
  if (alg == nullptr) {
    raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  const int ivlen = EVP_CIPHER_CTX_iv_length(ctx.get());
  // A cipher without an IV gets no parameter at all.
  if (ivlen > 0) {
    unsigned char iv[EVP_MAX_IV_LENGTH];
    if (RAND_bytes(iv, ivlen) <= 0) return nullptr;
    if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv) <= 0) {
      raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_EVP_LIB);
      return nullptr;
    }
    alg->parameter = ASN1_TYPE_new();
    if (alg->parameter == nullptr) {
      raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
    // Encodes the IV from the context, so the IV must have been loaded into it by the call above.
    if (EVP_CIPHER_param_to_asn1(ctx.get(), alg->parameter) <= 0) {
      raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR);
      return nullptr;
    }
  }
  alg->algorithm = OBJ_nid2obj(EVP_CIPHER_CTX_nid(ctx.get()));
  return alg.release();
}

// id-alg-PWRI-KEK with the cipher's identifier as its SEQUENCE parameter.
bool set_pwri_kek(X509_ALGOR* kea, X509_ALGOR* cipher_alg) {
  ASN1_TYPE* param = ASN1_TYPE_new();
  ASN1_STRING* packed =
      param != nullptr ? ASN1_item_pack(cipher_alg, X509_ALGOR_item(), nullptr) : nullptr;
  if (packed == nullptr) {
    ASN1_TYPE_free(param);
    return false;
  }
  // param owns packed from here on. The allocations are finished before the old values of kea are
  // freed, so a failure above leaves kea as it was.
  ASN1_TYPE_set(param, V_ASN1_SEQUENCE, packed);
  ASN1_OBJECT_free(kea->algorithm);
  ASN1_TYPE_free(kea->parameter);
  kea->algorithm = OBJ_nid2obj(NID_id_alg_PWRI_KEK);
  kea->parameter = param;
  return true;
}

// The key-encryption context keyed from the password, or null.
EVP_CIPHER_CTX* password_kek_context(CMS_PasswordRecipientInfo* pwri, int en_de) {
  X509_ALGOR* kea = pwri->keyEncryptionAlgorithm;
  if (kea == nullptr || OBJ_obj2nid(kea->algorithm) != NID_id_alg_PWRI_KEK) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM);
    return nullptr;
  }
  algor_ptr kekalg(
      static_cast<X509_ALGOR*>(ASN1_TYPE_unpack_sequence(X509_ALGOR_item(), kea->parameter)));
  if (kekalg == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER);
    return nullptr;
  }
  const EVP_CIPHER* kekcipher = EVP_get_cipherbyobj(kekalg->algorithm);
  if (kekcipher == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_UNKNOWN_CIPHER);
    return nullptr;
  }
  cipher_ctx_ptr ctx(EVP_CIPHER_CTX_new());
  if (ctx == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The cipher goes in first, without key or IV, since the padding switch, the parameters and the
  // key derivation below act on a chosen cipher.
  if (EVP_CipherInit_ex(ctx.get(), kekcipher, nullptr, nullptr, nullptr, en_de) <= 0)
    return nullptr;
  // Wrapped data is already whole blocks. Padding would make decryption hold back the last block,
  // which the plain updates in kek_unwrap_key would then miss.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // Loads the stored IV; kek_unwrap_key returns to it when it restarts the cipher for the inner
  // pass.
  if (EVP_CIPHER_asn1_to_param(ctx.get(), kekalg->parameter) <= 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR);
    return nullptr;
  }
  // The field is optional in the record, but without it no key exists.
  X509_ALGOR* kda = pwri->keyDerivationAlgorithm;
  if (kda == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_NO_KEY);
    return nullptr;
  }
  // A context the derivation did not key must not go on to wrap.
  if (EVP_PBE_CipherInit(kda->algorithm, reinterpret_cast<const char*>(pwri->pass),
                         static_cast<int>(pwri->passlen), kda->parameter, ctx.get(), en_de) <= 0) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, ERR_R_EVP_LIB);
    return nullptr;
  }
  return ctx.release();
}

}  // namespace

// Lays out a length byte, three check bytes, the key and random filler, then encrypts the whole
// twice. A null out only reports the size. With 16-byte blocks a 16-byte key needs (16 + 4 + 15) /
// 16 * 16 = 32 bytes, 12 of them filler, and a 32-byte key needs 48.
int kek_wrap_key(unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen,
                 EVP_CIPHER_CTX* ctx) {
  const size_t blocklen = static_cast<size_t>(EVP_CIPHER_CTX_block_size(ctx));
  // The check bytes complement the key's first three bytes.
  if (blocklen == 0 || inlen > max_wrapped_key || inlen < 3) return 0;
  const size_t olen = (inlen + 4 + blocklen - 1) / blocklen * blocklen;
  // Unwrapping needs two blocks to recover the chaining value. An 8-byte key with 16-byte blocks
  // rounds up to only 16 and is refused.
  if (olen < 2 * blocklen) return 0;
  if (out == nullptr) {
    *outlen = olen;
    return 1;
  }
  out[0] = static_cast<unsigned char>(inlen);
  out[1] = static_cast<unsigned char>(in[0] ^ 0xFF);
  out[2] = static_cast<unsigned char>(in[1] ^ 0xFF);
  out[3] = static_cast<unsigned char>(in[2] ^ 0xFF);
  memcpy(out + 4, in, inlen);
  // No filler is drawn when the key fills the blocks exactly, as 28 bytes do with 16-byte blocks:
  // 28 + 4 = 32.
  if (olen > inlen + 4 && RAND_bytes(out + 4 + inlen, static_cast<int>(olen - 4 - inlen)) <= 0)
    return 0;
  // The second pass chains on from the last block of the first.
  if (!update(ctx, out, out, olen) || !update(ctx, out, out, olen)) return 0;
  *outlen = olen;
  return 1;
}

// Undoes the two passes of kek_wrap_key, outer one first. ctx must be keyed for decryption and
// still stand at its initial IV, and out needs room for up to inlen - 4 bytes.
int kek_unwrap_key(unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen,
                   EVP_CIPHER_CTX* ctx) {
  const size_t blocklen = static_cast<size_t>(EVP_CIPHER_CTX_block_size(ctx));
  // Refuses lengths that wrapping cannot produce: with 16-byte blocks 32 is accepted, while 16 and
  // 40 are not.
  if (blocklen == 0 || inlen < 2 * blocklen || inlen % blocklen != 0 || inlen < min_unwrap_length)
    return 0;
  auto* tmp = static_cast<unsigned char*>(CRYPTO_malloc(inlen, source_path, __LINE__));
  if (tmp == nullptr) {
    raise(CMS_F_KEK_UNWRAP_KEY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The last block decrypts right from the one before it; decrypting it
  // again leaves the chaining value the second pass started from.
  bool ok = update(ctx, tmp + inlen - 2 * blocklen, in + inlen - 2 * blocklen, 2 * blocklen) &&
            update(ctx, tmp, tmp + inlen - blocklen, blocklen) &&
            update(ctx, tmp, in, inlen - blocklen) &&
            EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, nullptr, -1) > 0 &&
            update(ctx, tmp, tmp, inlen);
  // A byte XORed with its complement gives 0xFF, so the AND is 0xFF only when the three pairs all
  // match; random bytes pass about once in 2^24. The length byte is then bounded before the copy:
  // for inlen 32 a length of 28 passes and 29 fails.
  ok = ok && ((tmp[1] ^ tmp[4]) & (tmp[2] ^ tmp[5]) & (tmp[3] ^ tmp[6])) == 0xFF &&
       static_cast<size_t>(tmp[0]) + 4 <= inlen;
  if (ok) {
    *outlen = tmp[0];
    memcpy(out, tmp + 4, tmp[0]);
  }
  // tmp can hold the clear key whether or not the checks passed, so it is wiped on both paths.
  TOLVANE_cleanse(tmp, inlen);
  CRYPTO_free(tmp, source_path, __LINE__);
  return ok ? 1 : 0;
}

extern "C" int CMS_RecipientInfo_set0_password(CMS_RecipientInfo* ri, unsigned char* pass,
                                               long passlen) {
  if (ri->type != CMS_RECIPINFO_PASS) {
    raise(CMS_F_CMS_RECIPIENTINFO_SET0_PASSWORD, CMS_R_NOT_PWRI);
    return 0;
  }
  CMS_PasswordRecipientInfo* pwri = ri->d.pwri;
  // A negative length means a zero-terminated password. With a null pass the stored length is 0,
  // whatever passlen says.
  if (pass != nullptr && passlen < 0)
    passlen = static_cast<long>(strlen(reinterpret_cast<char*>(pass)));
  // The pointer is stored, not a copy, so the caller must not free the password after success.
  pwri->pass = pass;
  pwri->passlen = pass != nullptr ? static_cast<size_t>(passlen) : 0;
  return 1;
}

extern "C" CMS_RecipientInfo* CMS_add0_recipient_password(CMS_ContentInfo* cms, int iter,
                                                          int wrap_nid, int, unsigned char* pass,
                                                          long passlen, const EVP_CIPHER* kekciph) {
  CMS_EnvelopedData* env = cms_get0_enveloped(cms);
  if (env == nullptr) return nullptr;
  // Zero or a negative value picks the one wrap scheme accepted below.
  if (wrap_nid <= 0) wrap_nid = NID_id_alg_PWRI_KEK;
  if (kekciph == nullptr) kekciph = env->encryptedContentInfo->cipher;
  if (kekciph == nullptr) {
    raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, CMS_R_NO_CIPHER);
    return nullptr;
  }
  if (wrap_nid != NID_id_alg_PWRI_KEK) {
    raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM);
    return nullptr;
  }
  algor_ptr cipher_alg(kek_cipher_identifier(kekciph));
  if (cipher_alg == nullptr) return nullptr;
  auto* ri = asn1::make<CMS_RecipientInfo>(CMS_RecipientInfo_item());
  CMS_PasswordRecipientInfo* pwri = nullptr;
  if (ri != nullptr) {
    pwri = asn1::make<CMS_PasswordRecipientInfo>(CMS_PasswordRecipientInfo_item());
    // Linked and typed before pwri is tested, so that releasing ri after a later failure covers
    // the inner record too.
    ri->d.pwri = pwri;
    ri->type = CMS_RECIPINFO_PASS;
  }
  bool ok = pwri != nullptr && set_pwri_kek(pwri->keyEncryptionAlgorithm, cipher_alg.get());
  if (!ok) raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_MALLOC_FAILURE);
  if (ok) {
    // Only the iteration count is chosen here; salt, pseudorandom function and key length are left
    // to PKCS5_pbkdf2_set.
    pwri->keyDerivationAlgorithm = PKCS5_pbkdf2_set(iter, nullptr, 0, -1, -1);
    ok = pwri->keyDerivationAlgorithm != nullptr;
  }
  if (ok) {
    if (env->recipientInfos == nullptr) env->recipientInfos = sk_CMS_RecipientInfo_new_null();
    // The push is the last step that can fail. Once it succeeds the stack holds ri, and releasing
    // ri then would leave a dangling entry.
    ok = env->recipientInfos != nullptr && sk_CMS_RecipientInfo_push(env->recipientInfos, ri) > 0;
    if (!ok) raise(CMS_F_CMS_ADD0_RECIPIENT_PASSWORD, ERR_R_MALLOC_FAILURE);
  }
  if (!ok) {
    asn1::release(ri, CMS_RecipientInfo_item());
    return nullptr;
  }
  // Attached only now, so a null result means the password was not taken and still belongs to the
  // caller.
  CMS_RecipientInfo_set0_password(ri, pass, passlen);
  pwri->version = 0;
  return ri;
}

// Nonzero en_de wraps the content key into the recipient, zero unwraps it from there. The
// enveloped member is read without looking at the type, so the caller must already know that cms
// is enveloped data and ri a password recipient.
int cms_RecipientInfo_pwri_crypt(CMS_ContentInfo* cms, CMS_RecipientInfo* ri, int en_de) {
  CMS_EncryptedContentInfo* ec = cms->d.envelopedData->encryptedContentInfo;
  CMS_PasswordRecipientInfo* pwri = ri->d.pwri;
  if (pwri->pass == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_NO_PASSWORD);
    return 0;
  }
  cipher_ctx_ptr ctx(password_kek_context(pwri, en_de));
  if (ctx == nullptr) return 0;
  if (en_de) {
    size_t keylen = 0;
    // The size query runs no cipher, so ctx still stands at its IV for the real call.
    if (!kek_wrap_key(nullptr, &keylen, ec->key, ec->keylen, ctx.get())) return 0;
    auto* key = static_cast<unsigned char*>(CRYPTO_malloc(keylen, source_path, __LINE__));
    if (key == nullptr) return 0;
    if (!kek_wrap_key(key, &keylen, ec->key, ec->keylen, ctx.get())) {
      CRYPTO_free(key, source_path, __LINE__);
      return 0;
    }
    // The string takes over key, which is therefore not freed here.
    ASN1_STRING_set0(pwri->encryptedKey, key, static_cast<int>(keylen));
    return 1;
  }
  // The wrapped length bounds the unwrapped one, which is at least 4 bytes shorter. An empty value
  // still allocates one byte, so null can only mean lack of memory, and kek_unwrap_key then
  // rejects the length.
  const size_t wrapped_len = static_cast<size_t>(pwri->encryptedKey->length);
  auto* key = static_cast<unsigned char*>(
      CRYPTO_malloc(wrapped_len == 0 ? 1 : wrapped_len, source_path, __LINE__));
  if (key == nullptr) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  size_t keylen = 0;
  if (!kek_unwrap_key(key, &keylen, pwri->encryptedKey->data, wrapped_len, ctx.get())) {
    raise(CMS_F_CMS_RECIPIENTINFO_PWRI_CRYPT, CMS_R_UNWRAP_FAILURE);
    CRYPTO_free(key, source_path, __LINE__);
    return 0;
  }
  // Hands the buffer over to the content record, so there is no free on this path.
  cms_set0_content_key(ec, key, keylen);
  return 1;
}
