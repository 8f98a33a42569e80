// Signing a value over its DER encoding: through an item and a digest-sign
// context (with the key method's own hook first), or through an encoder
// function in the older form.
#include "crypto/asn1/ameth_local.h"
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/asn1_object_record.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Signs the DER encoding of a value and stores the result in a bit string, first filling in up to
// two algorithm identifiers so that the encoding can include them. ASN1_item_sign builds a
// digest-sign context from the key and hands it to ASN1_item_sign_ctx, where the key method's hook
// may finish the job or leave the rest to the common path. ASN1_sign does the same work with an
// encoder function and EVP_SignFinal. A result of 0 means failure; otherwise it is the signature's
// length in bytes.
constexpr const char source_path[] = "crypto/asn1/a_sign";

constexpr int nid_dsa_with_sha1 = 113;

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

// The signature takes over the bytes; all their bits count.
void store_signature(ASN1_BIT_STRING* signature, unsigned char* bytes, size_t len) {
  ASN1_STRING_set0(signature, bytes, static_cast<int>(len));
  // The low three flag bits hold the number of unused bits. Setting them to zero along with the
  // flag stops the encoder from deriving a count from trailing zero bits in the signature.
  signature->flags &= ~0x07L;
  signature->flags |= ASN1_STRING_FLAG_BITS_LEFT;
}

// The older form names the digest's signature algorithm with a NULL
// parameter (none for DSA with SHA-1).
bool set_legacy_algor(X509_ALGOR* a, const EVP_MD* type) {
  const int sig_nid = EVP_MD_pkey_type(type);
  if (sig_nid == nid_dsa_with_sha1) {
    ASN1_TYPE_free(a->parameter);
    a->parameter = nullptr;
  } else if (a->parameter == nullptr || a->parameter->type != V_ASN1_NULL) {
    ASN1_TYPE_free(a->parameter);
    a->parameter = ASN1_TYPE_new();
    if (a->parameter == nullptr) return false;
    a->parameter->type = V_ASN1_NULL;
  }
  ASN1_OBJECT_free(a->algorithm);
  a->algorithm = OBJ_nid2obj(sig_nid);
  if (a->algorithm == nullptr) {
    raise(ASN1_F_ASN1_SIGN, ASN1_R_UNKNOWN_OBJECT_TYPE);
    return false;
  }
  // A NID can have an object without an encoded identifier, which could not be written as DER.
  if (a->algorithm->length == 0) {
    raise(ASN1_F_ASN1_SIGN, ASN1_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int ASN1_sign(i2d_of_void* i2d, X509_ALGOR* algor1, X509_ALGOR* algor2,
                         ASN1_BIT_STRING* signature, char* data, EVP_PKEY* pkey, const EVP_MD* type) {
  unsigned char* buf_in = nullptr;
  unsigned char* buf_out = nullptr;
  int inl = 0;
  unsigned int outl = 0;
  int outll = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    raise(ASN1_F_ASN1_SIGN, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  // Done before encoding, since the identifiers may be fields of data itself; a null one is
  // skipped.
  for (X509_ALGOR* a : {algor1, algor2}) {
    if (a != nullptr && !set_legacy_algor(a, type)) goto err;
  }
  // With no output pointer the encoder only reports the length; the second call writes the bytes.
  inl = frame::invoke_callback(i2d, static_cast<void*>(data), static_cast<unsigned char**>(nullptr));
  if (inl <= 0) {
    raise(ASN1_F_ASN1_SIGN, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  outll = EVP_PKEY_size(pkey);
  buf_in = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(inl), source_path, __LINE__));
  buf_out = outll > 0 ? static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(outll), source_path, __LINE__))
                      : nullptr;
  if (buf_in == nullptr || buf_out == nullptr) {
    raise(ASN1_F_ASN1_SIGN, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  {
    // The encoder moves the pointer it is given, so a copy keeps buf_in at the start.
    unsigned char* p = buf_in;
    frame::invoke_callback(i2d, static_cast<void*>(data), &p);
  }
  if (!EVP_DigestInit_ex(ctx, type, nullptr) || !EVP_DigestUpdate(ctx, buf_in, static_cast<size_t>(inl)) ||
      !EVP_SignFinal(ctx, buf_out, &outl, pkey)) {
    outl = 0;
    raise(ASN1_F_ASN1_SIGN, ERR_R_EVP_LIB);
    goto err;
  }
  store_signature(signature, buf_out, outl);
  // The signature owns the buffer now, so the cleanup below must not free it.
  buf_out = nullptr;
err:
  EVP_MD_CTX_free(ctx);
  // Reached on success too. A negative length would turn into a huge size_t, hence the clamp to
  // zero before wiping.
  CRYPTO_clear_free(buf_in, static_cast<size_t>(inl > 0 ? inl : 0), source_path, __LINE__);
  CRYPTO_clear_free(buf_out, static_cast<size_t>(outll > 0 ? outll : 0), source_path, __LINE__);
  return static_cast<int>(outl);
}

// Owns the context for one signature; when the set-up fails it returns 0 without adding an error
// of its own.
extern "C" int ASN1_item_sign(const ASN1_ITEM* it, X509_ALGOR* algor1, X509_ALGOR* algor2,
                              ASN1_BIT_STRING* signature, void* asn, EVP_PKEY* pkey, const EVP_MD* type) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    raise(ASN1_F_ASN1_ITEM_SIGN, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int rv = 0;
  if (EVP_DigestSignInit(ctx, nullptr, type, nullptr, pkey))
    rv = ASN1_item_sign_ctx(it, algor1, algor2, signature, asn, ctx);
  EVP_MD_CTX_free(ctx);
  return rv;
}

// Takes the key and digest from the context, which the caller must have initialised and still owns
// afterwards.
extern "C" int ASN1_item_sign_ctx(const ASN1_ITEM* it, X509_ALGOR* algor1, X509_ALGOR* algor2,
                                  ASN1_BIT_STRING* signature, void* asn, EVP_MD_CTX* ctx) {
  unsigned char* buf_in = nullptr;
  unsigned char* buf_out = nullptr;
  int inl = 0;
  size_t outl = 0;
  int outll = 0;
  const EVP_MD* type = EVP_MD_CTX_md(ctx);
  EVP_PKEY_CTX* pctx = EVP_MD_CTX_pkey_ctx(ctx);
  EVP_PKEY* pkey = pctx != nullptr ? EVP_PKEY_CTX_get0_pkey(pctx) : nullptr;
  const EVP_PKEY_ASN1_METHOD* ameth = pkey != nullptr ? EVP_PKEY_get0_asn1(pkey) : nullptr;
  // With no hook this stays 2, the value that asks the common path to set the algorithms.
  int rv = 2;
  if (pkey == nullptr) {
    raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ASN1_R_CONTEXT_NOT_INITIALISED);
    goto err;
  }
  if (ameth == nullptr) {
    raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ASN1_R_DIGEST_AND_KEY_TYPE_NOT_SUPPORTED);
    goto err;
  }
  if (ameth->item_sign != nullptr) {
    rv = frame::invoke_callback(ameth->item_sign, ctx, it, asn, algor1, algor2, signature);
    // The hook has stored the signature itself, and no buffer exists yet that needs freeing.
    if (rv == 1) return signature->length;
    if (rv <= 0) {
      raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ERR_R_EVP_LIB);
      goto err;
    }
  }
  // On other positive values, such as 3, the algorithms are left to the hook, and only encoding
  // and signing remain.
  if (rv == 2) {
    int signid = 0;
    if (type == nullptr) {
      raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ASN1_R_CONTEXT_NOT_INITIALISED);
      goto err;
    }
    if (!OBJ_find_sigid_by_algs(&signid, EVP_MD_type(type), ameth->pkey_id)) {
      raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ASN1_R_DIGEST_AND_KEY_TYPE_NOT_SUPPORTED);
      goto err;
    }
    const int paramtype = (ameth->pkey_flags & ASN1_PKEY_SIGPARAM_NULL) ? V_ASN1_NULL : V_ASN1_UNDEF;
    if (algor1 != nullptr) X509_ALGOR_set0(algor1, OBJ_nid2obj(signid), paramtype, nullptr);
    if (algor2 != nullptr) X509_ALGOR_set0(algor2, OBJ_nid2obj(signid), paramtype, nullptr);
  }
  inl = ASN1_item_i2d(static_cast<ASN1_VALUE*>(asn), &buf_in, it);
  if (inl <= 0) {
    raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  outll = EVP_PKEY_size(pkey);
  buf_out = outll > 0 ? static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(outll), source_path, __LINE__))
                      : nullptr;
  if (buf_out == nullptr) {
    raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  // Goes in as the buffer's capacity and comes back as the length used, which can be shorter.
  outl = static_cast<size_t>(outll);
  if (!EVP_DigestSign(ctx, buf_out, &outl, buf_in, static_cast<size_t>(inl))) {
    outl = 0;
    raise(ASN1_F_ASN1_ITEM_SIGN_CTX, ERR_R_EVP_LIB);
    goto err;
  }
  store_signature(signature, buf_out, outl);
  buf_out = nullptr;
err:
  CRYPTO_clear_free(buf_in, static_cast<size_t>(inl > 0 ? inl : 0), source_path, __LINE__);
  CRYPTO_clear_free(buf_out, static_cast<size_t>(outll > 0 ? outll : 0), source_path, __LINE__);
  return static_cast<int>(outl);
}
