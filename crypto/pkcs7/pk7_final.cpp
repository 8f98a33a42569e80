// Finishing a message once its content has passed the writing chain:
// signer infos signed over the chain's digests, the digest of digested
// data stored, and the content taken from the chain's memory BIO.
#include "crypto/err/err_raise.h"
#include "crypto/pkcs7/pk7_local.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"

namespace {

// Completes a PKCS7 message after its content has run through the BIO chain. PKCS7_dataFinal picks
// the content string and signers by message type, signs for the signers that have a private key,
// stores the digest of digested data, and last puts the collected content into the message. A
// signer with authenticated attributes is signed over those attributes, one without them directly
// over the content digest. All content must be written before the call, because the digests are
// read from the chain's filters. A failure ends the work at once and leaves earlier changes in the
// message.
constexpr const char source_path[] = "crypto/pkcs7/pk7_final";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

const EVP_MD* digest_of(const X509_ALGOR* alg) {
  return EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(alg->algorithm)));
}

// Stores the content digest as an attribute and then signs the attributes, so the signature covers
// the content only through that digest. Time and digest must both be in place before
// PKCS7_SIGNER_INFO_sign, which encodes the set as it finds it.
bool do_pkcs7_signed_attrib(PKCS7_SIGNER_INFO* si, EVP_MD_CTX* mctx) {
  if (PKCS7_get_signed_attribute(si, NID_signingTime) == nullptr) {
    ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
    // The signer info takes over the time only when adding succeeds, so a failed add leaves it to
    // be freed here.
    if (now == nullptr || !PKCS7_add0_attrib_signing_time(si, now)) {
      ASN1_TIME_free(now);
      raise(PKCS7_F_DO_PKCS7_SIGNED_ATTRIB, ERR_R_MALLOC_FAILURE);
      return false;
    }
  }
  unsigned char md_data[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  if (!EVP_DigestFinal_ex(mctx, md_data, &md_len)) {
    raise(PKCS7_F_DO_PKCS7_SIGNED_ATTRIB, ERR_R_EVP_LIB);
    return false;
  }
  if (!PKCS7_add1_attrib_digest(si, md_data, static_cast<int>(md_len))) {
    raise(PKCS7_F_DO_PKCS7_SIGNED_ATTRIB, ERR_R_MALLOC_FAILURE);
    return false;
  }
  return PKCS7_SIGNER_INFO_sign(si) > 0;
}

// Each signer's digest comes from the chain's filter, copied so that
// signers sharing a digest share one filter.
bool sign_signer(PKCS7_SIGNER_INFO* si, BIO* bio, EVP_MD_CTX* scratch) {
  EVP_MD_CTX* mdc = nullptr;
  if (PKCS7_find_digest(&mdc, bio, OBJ_obj2nid(si->digest_alg->algorithm)) == nullptr) return false;
  if (!EVP_MD_CTX_copy_ex(scratch, mdc)) return false;
  // A null attribute stack counts as -1, so it takes the direct path below just like an empty one.
  if (sk_X509_ATTRIBUTE_num(si->auth_attr) > 0) return do_pkcs7_signed_attrib(si, scratch);
  const int size = EVP_PKEY_size(si->pkey);
  if (size <= 0) return false;
  auto* sig = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(size), source_path, __LINE__));
  if (sig == nullptr) return false;
  unsigned int siglen = 0;
  if (!EVP_SignFinal(scratch, sig, &siglen, si->pkey)) {
    CRYPTO_free(sig, source_path, __LINE__);
    raise(PKCS7_F_PKCS7_DATAFINAL, ERR_R_EVP_LIB);
    return false;
  }
  // The string takes over sig, which must not be freed after this. EVP_PKEY_size gave only the
  // upper limit; siglen is the length really written.
  ASN1_STRING_set0(si->enc_digest, sig, static_cast<int>(siglen));
  return true;
}

// The content string drops its inner data when the message is detached.
ASN1_OCTET_STRING* inner_string(PKCS7* p7, PKCS7* contents) {
  ASN1_OCTET_STRING* os = pkcs7_content_octet_string(contents);
  if (contents != nullptr && PKCS7_type_is_data(contents) && p7->detached) {
    ASN1_OCTET_STRING_free(os);
    contents->d.data = nullptr;
    os = nullptr;
  }
  return os;
}

ASN1_OCTET_STRING** enc_string(PKCS7_ENC_CONTENT* enc) {
  if (enc == nullptr) return nullptr;
  if (enc->enc_data == nullptr) enc->enc_data = ASN1_OCTET_STRING_new();
  if (enc->enc_data == nullptr) {
    raise(PKCS7_F_PKCS7_DATAFINAL, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  return &enc->enc_data;
}

// The content written through the chain becomes the content string. A
// memory BIO that owns its buffer hands it over; one that reads bytes it
// does not own (the string's own, when a received message is signed once
// more) leaves the string as it is, or copies foreign bytes.
bool store_content(ASN1_OCTET_STRING* os, BIO* bio) {
  BIO* mem = BIO_find_type(bio, BIO_TYPE_MEM);
  if (mem == nullptr) {
    raise(PKCS7_F_PKCS7_DATAFINAL, PKCS7_R_UNABLE_TO_FIND_MEM_BIO);
    return false;
  }
  if (BIO_test_flags(mem, BIO_FLAGS_MEM_RDONLY)) {
    char* data = nullptr;
    const long len = BIO_get_mem_data(mem, &data);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The upper bound is inclusive, so an empty string is recognised too: with os->data at 1000
    // and length 0, bytes at 1000 passes both tests. With length 5, the addresses 1000 to 1005
    // count as the string's own.
    if (os->data != nullptr && bytes >= os->data && bytes <= os->data + os->length) return true;
    return ASN1_STRING_set(os, data, static_cast<int>(len)) != 0;
  }
  BUF_MEM* bm = nullptr;
  BIO_get_mem_ptr(mem, &bm);
  if (bm == nullptr) return false;
  // The read-only mark keeps the BIO from freeing the buffer that the string takes over below, so
  // the bytes do not end up with two owners. With an end-of-file return of 0, a reader that runs
  // out of data sees the end and not a request to retry.
  BIO_set_flags(mem, BIO_FLAGS_MEM_RDONLY);
  BIO_set_mem_eof_return(mem, 0);
  ASN1_STRING_set0(os, bm->data, static_cast<int>(bm->length));
  return true;
}

}  // namespace

extern "C" int PKCS7_SIGNER_INFO_sign(PKCS7_SIGNER_INFO* si) {
  const EVP_MD* md = digest_of(si->digest_alg);
  if (md == nullptr) return 0;
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) {
    raise(PKCS7_F_PKCS7_SIGNER_INFO_SIGN, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  unsigned char* abuf = nullptr;
  int alen = 0;
  size_t siglen = 0;
  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestSignInit(mctx, &pctx, md, nullptr, si->pkey) <= 0) goto done;
  // The key type is called twice, with 0 before signing and with 1 once the signature exists, and
  // can refuse either time. pctx belongs to mctx and is freed with it.
  if (EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_SIGN, EVP_PKEY_CTRL_PKCS7_SIGN, 0, si) <= 0) {
    raise(PKCS7_F_PKCS7_SIGNER_INFO_SIGN, PKCS7_R_CTRL_ERROR);
    goto done;
  }
  alen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &abuf, PKCS7_ATTR_SIGN_item());
  if (abuf == nullptr || alen <= 0) goto done;
  if (EVP_DigestSignUpdate(mctx, abuf, static_cast<size_t>(alen)) <= 0) goto done;
  CRYPTO_free(abuf, source_path, __LINE__);
  // The cleanup at done frees abuf on every path, so a failing size query would free the encoding
  // twice without this.
  abuf = nullptr;
  // With a null buffer this only reports the largest size; the second call writes the signature
  // and sets siglen to its actual length.
  if (EVP_DigestSignFinal(mctx, nullptr, &siglen) <= 0) goto done;
  abuf = static_cast<unsigned char*>(CRYPTO_malloc(siglen, source_path, __LINE__));
  if (abuf == nullptr || EVP_DigestSignFinal(mctx, abuf, &siglen) <= 0) goto done;
  if (EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_SIGN, EVP_PKEY_CTRL_PKCS7_SIGN, 1, si) <= 0) {
    raise(PKCS7_F_PKCS7_SIGNER_INFO_SIGN, PKCS7_R_CTRL_ERROR);
    goto done;
  }
  ASN1_STRING_set0(si->enc_digest, abuf, static_cast<int>(siglen));
  abuf = nullptr;
  ret = 1;
done:
  CRYPTO_free(abuf, source_path, __LINE__);
  EVP_MD_CTX_free(mctx);
  return ret;
}

extern "C" int PKCS7_dataFinal(PKCS7* p7, BIO* bio) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_DATAFINAL, PKCS7_R_INVALID_NULL_POINTER);
    return 0;
  }
  if (p7->d.ptr == nullptr) {
    raise(PKCS7_F_PKCS7_DATAFINAL, PKCS7_R_NO_CONTENT);
    return 0;
  }
  EVP_MD_CTX* scratch = EVP_MD_CTX_new();
  if (scratch == nullptr) {
    raise(PKCS7_F_PKCS7_DATAFINAL, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  p7->state = 0;
  int ret = 0;
  ASN1_OCTET_STRING* os = nullptr;
  ASN1_OCTET_STRING** slot = nullptr;
  STACK_OF(PKCS7_SIGNER_INFO)* signers = nullptr;
    switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_data:
      os = p7->d.data;
      break;
    case NID_pkcs7_signedAndEnvelopedData:
      signers = p7->d.signed_and_enveloped->signer_info;
      slot = enc_string(p7->d.signed_and_enveloped->enc_data);
      if (slot == nullptr) goto done;
      os = *slot;
      break;
    case NID_pkcs7_envelopedData:
      slot = enc_string(p7->d.enveloped->enc_data);
      if (slot == nullptr) goto done;
      os = *slot;
      break;
    case NID_pkcs7_signedData:
      signers = p7->d.sign->signer_info;
      os = inner_string(p7, p7->d.sign->contents);
      break;
    case NID_pkcs7_digestData:
      os = inner_string(p7, p7->d.digest->contents);
      break;
    default:
      raise(PKCS7_F_PKCS7_DATAFINAL, PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
      goto done;
  }
  // Types without signers leave the stack null; its count is -1 and the loop does not run. A
  // signer without a private key is passed over and keeps the signature it has.
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, i);
    if (si->pkey != nullptr && !sign_signer(si, bio, scratch)) goto done;
  }
  if (PKCS7_type_is_digest(p7)) {
    EVP_MD_CTX* mdc = nullptr;
    unsigned char md_data[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    if (PKCS7_find_digest(&mdc, bio, OBJ_obj2nid(p7->d.digest->md->algorithm)) == nullptr ||
        !EVP_DigestFinal_ex(mdc, md_data, &md_len) ||
        !ASN1_OCTET_STRING_set(p7->d.digest->digest, md_data, static_cast<int>(md_len)))
      goto done;
  }
  // This has to come before the null test on os, since a detached message has no content string
  // and still succeeds.
  if (PKCS7_is_detached(p7)) {
    ret = 1;
    goto done;
  }
  if (os == nullptr) goto done;
  // A string flagged by PKCS7_stream gets its bytes from the streaming encoder, so nothing is
  // taken from the memory BIO.
  if ((os->flags & ASN1_STRING_FLAG_NDEF) != 0 || store_content(os, bio)) ret = 1;
done:
  EVP_MD_CTX_free(scratch);
  return ret;
}
