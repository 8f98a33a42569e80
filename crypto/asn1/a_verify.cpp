// Verifying a signature over a value's DER encoding: through an item (with
// the key method's own hook for algorithms without a plain digest), or
// through an encoder function in the older form.
#include "crypto/asn1/ameth_local.h"
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Re-encodes a value to DER and checks a signature over those bytes with a public key. Both entry
// points first refuse a signature with unused bits, then find the digest from the algorithm
// identifier, encode the value into a temporary buffer, verify, and leave through one clean-up
// label that frees the digest context. ASN1_item_verify also checks that the key's type fits the
// algorithm and can pass the work to the key method's item_verify. A result of 1 means the
// signature matched, and callers must treat 0 and negative values alike as not verified.
constexpr const char source_path[] = "crypto/asn1/a_verify";

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

// A BIT STRING signature with bits left over in its last byte is no
// signature of ours.
bool has_unused_bits(const ASN1_BIT_STRING* signature) {
  // The low three bits of flags carry the unused-bit count, so a count of 3 is refused and 0
  // passes.
  return signature->type == V_ASN1_BIT_STRING && (signature->flags & 0x7) != 0;
}

}  // namespace

extern "C" int ASN1_verify(i2d_of_void* i2d, X509_ALGOR* a, ASN1_BIT_STRING* signature, char* data,
                           EVP_PKEY* pkey) {
  unsigned char* buf_in = nullptr;
  int inl = 0;
  // Failures before hashing leave this -1; a failed hash or a signature that does not verify gives
  // 0.
  int ret = -1;
  const EVP_MD* type = nullptr;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    raise(ASN1_F_ASN1_VERIFY, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  // The digest is looked up under the signature algorithm's own name, so this form works only for
  // algorithms whose name is also registered as a digest.
  type = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(a->algorithm)));
  if (type == nullptr) {
    raise(ASN1_F_ASN1_VERIFY, ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM);
    goto err;
  }
  if (has_unused_bits(signature)) {
    raise(ASN1_F_ASN1_VERIFY, ASN1_R_INVALID_BIT_STRING_BITS_LEFT);
    goto err;
  }
  // The encoder runs twice: a null output asks for the length, then the second call fills a buffer
  // of that size.
  inl = frame::invoke_callback(i2d, static_cast<void*>(data), static_cast<unsigned char**>(nullptr));
  if (inl <= 0) {
    raise(ASN1_F_ASN1_VERIFY, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  buf_in = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(inl), source_path, __LINE__));
  if (buf_in == nullptr) {
    raise(ASN1_F_ASN1_VERIFY, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  {
    // The encoder may advance the pointer it is given, so it gets a copy and buf_in still marks
    // the start for hashing and freeing.
    unsigned char* p = buf_in;
    frame::invoke_callback(i2d, static_cast<void*>(data), &p);
  }
  ret = EVP_DigestInit_ex(ctx, type, nullptr) && EVP_DigestUpdate(ctx, buf_in, static_cast<size_t>(inl));
  // The encoding is wiped as well as freed, and this happens before the result is tested so that
  // both outcomes release it.
  CRYPTO_clear_free(buf_in, static_cast<size_t>(inl), source_path, __LINE__);
  buf_in = nullptr;
  if (!ret) {
    raise(ASN1_F_ASN1_VERIFY, ERR_R_EVP_LIB);
    goto err;
  }
  if (EVP_VerifyFinal(ctx, signature->data, static_cast<unsigned int>(signature->length), pkey) <= 0) {
    raise(ASN1_F_ASN1_VERIFY, ERR_R_EVP_LIB);
    ret = 0;
    goto err;
  }
  ret = 1;
err:
  EVP_MD_CTX_free(ctx);
  return ret;
}

// Returns 1 only for a verified signature; a non-positive result from the verification, or from
// the key method's hook, is passed on as it came.
extern "C" int ASN1_item_verify(const ASN1_ITEM* it, X509_ALGOR* a, ASN1_BIT_STRING* signature, void* asn,
                                EVP_PKEY* pkey) {
  if (pkey == nullptr) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ERR_R_PASSED_NULL_PARAMETER);
    return -1;
  }
  if (has_unused_bits(signature)) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ASN1_R_INVALID_BIT_STRING_BITS_LEFT);
    return -1;
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  unsigned char* buf_in = nullptr;
  int inl = 0;
  int ret = -1;
  int mdnid = 0;
  int pknid = 0;
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(pkey);
  // Splits the signature algorithm into a digest and a key type; ECDSA with SHA-256, for example,
  // gives SHA-256 and EC.
  if (!OBJ_find_sigid_algs(OBJ_obj2nid(a->algorithm), &mdnid, &pknid)) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM);
    goto err;
  }
  // No separate digest is known for the algorithm, so only the key's own method can interpret it.
  if (mdnid == NID_undef) {
    if (ameth == nullptr || ameth->item_verify == nullptr) {
      raise(ASN1_F_ASN1_ITEM_VERIFY, ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM);
      goto err;
    }
    // 2: the method has set the context up; the digest-verify below runs.
    ret = frame::invoke_callback(ameth->item_verify, ctx, it, asn, a, signature, pkey);
    if (ret != 2) goto err;
    // The hook's 2 must not survive as the result, since a later encoding failure jumps out with
    // whatever ret holds.
    ret = -1;
  } else {
    const EVP_MD* type = EVP_get_digestbyname(OBJ_nid2sn(mdnid));
    if (type == nullptr) {
      raise(ASN1_F_ASN1_ITEM_VERIFY, ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM);
      goto err;
    }
    // Without this check a key of one family could be used under an algorithm identifier that
    // names another.
    if (ameth == nullptr || EVP_PKEY_type(pknid) != ameth->pkey_id) {
      raise(ASN1_F_ASN1_ITEM_VERIFY, ASN1_R_WRONG_PUBLIC_KEY_TYPE);
      goto err;
    }
    if (!EVP_DigestVerifyInit(ctx, nullptr, type, nullptr, pkey)) {
      raise(ASN1_F_ASN1_ITEM_VERIFY, ERR_R_EVP_LIB);
      ret = 0;
      goto err;
    }
  }
  inl = ASN1_item_i2d(static_cast<ASN1_VALUE*>(asn), &buf_in, it);
  if (inl <= 0) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  if (buf_in == nullptr) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  ret = EVP_DigestVerify(ctx, signature->data, static_cast<size_t>(signature->length), buf_in,
                         static_cast<size_t>(inl));
  if (ret <= 0) {
    raise(ASN1_F_ASN1_ITEM_VERIFY, ERR_R_EVP_LIB);
    goto err;
  }
  ret = 1;
err:
  // The errors that jump here before encoding leave buf_in null and inl 0; a negative inl is
  // turned into 0 because the cast to size_t would make it huge.
  CRYPTO_clear_free(buf_in, static_cast<size_t>(inl > 0 ? inl : 0), source_path, __LINE__);
  EVP_MD_CTX_free(ctx);
  return ret;
}
