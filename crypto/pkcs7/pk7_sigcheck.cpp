// Checking one signer info against the digests a reading chain gathered,
// and the same after verifying the signer's certificate.
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

// Decides whether one signer info's signature fits content that has already been read through a
// chain of digest filters. The caller must drain the chain first, because the check copies a
// filter's running hash and reads no content itself. If the signer info has authenticated
// attributes, the content hash is compared with their messageDigest and the copied context is then
// reused to hash the attributes. The entry point that also checks the certificate finds the signer
// among the message's own certificates, verifies it and ends in the same signature check.
constexpr const char source_path[] = "crypto/pkcs7/pk7_sigcheck";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

bool signed_type(const PKCS7* p7) { return PKCS7_type_is_signed(p7) || PKCS7_type_is_signedAndEnveloped(p7); }

// The digest filter of the signer: a digest-algorithm field may also hold
// the signature algorithm's OID.
EVP_MD_CTX* signer_digest(BIO* bio, int md_type) {
  for (;;) {
    bio = bio != nullptr ? BIO_find_type(bio, BIO_TYPE_MD) : nullptr;
    if (bio == nullptr) {
      raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST);
      return nullptr;
    }
    EVP_MD_CTX* mdc = nullptr;
    BIO_get_md_ctx(bio, &mdc);
    if (mdc == nullptr || EVP_MD_CTX_md(mdc) == nullptr) {
      raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, ERR_R_INTERNAL_ERROR);
      return nullptr;
    }
    // The second test serves an md_type that names a signature algorithm: sha256WithRSAEncryption
    // matches a SHA-256 filter through EVP_MD_pkey_type.
    if (EVP_MD_CTX_type(mdc) == md_type || EVP_MD_pkey_type(EVP_MD_CTX_md(mdc)) == md_type) return mdc;
    // Without this step BIO_find_type would return the same filter again and the loop would not
    // end.
    bio = BIO_next(bio);
  }
}

// With authenticated attributes the signature covers them, and their
// messageDigest must be the content's digest. 1, 0 or -1.
int digest_attributes(PKCS7_SIGNER_INFO* si, EVP_MD_CTX* scratch, int md_type) {
  unsigned char md_dat[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  if (!EVP_DigestFinal_ex(scratch, md_dat, &md_len)) return 0;
  ASN1_OCTET_STRING* message_digest = PKCS7_digest_from_attributes(si->auth_attr);
  if (message_digest == nullptr) {
    raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST);
    return 0;
  }
  // The lengths must agree first, so that the comparison stays within the attribute's bytes.
  if (message_digest->length != static_cast<int>(md_len) ||
      CRYPTO_memcmp(message_digest->data, md_dat, md_len) != 0) {
    raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, PKCS7_R_DIGEST_FAILURE);
    return -1;
  }
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(md_type));
  // The content hash is finished, so the context starts afresh for the attributes. On a return of
  // 1 it holds their still open hash, ready for EVP_VerifyFinal.
  if (md == nullptr || !EVP_DigestInit_ex(scratch, md, nullptr)) return 0;
  unsigned char* abuf = nullptr;
  const int alen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &abuf, PKCS7_ATTR_VERIFY_item());
  if (alen <= 0) {
    raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, ERR_R_ASN1_LIB);
    return -1;
  }
  const int ok = EVP_DigestUpdate(scratch, abuf, static_cast<size_t>(alen));
  CRYPTO_free(abuf, source_path, __LINE__);
  return ok ? 1 : 0;
}

}  // namespace

// Returns 1 only for a verified signature. Both 0 and -1 are failures, so callers must test for >
// 0, not for non-zero.
extern "C" int PKCS7_signatureVerify(BIO* bio, PKCS7* p7, PKCS7_SIGNER_INFO* si, X509* x509) {
  EVP_MD_CTX* scratch = EVP_MD_CTX_new();
  if (scratch == nullptr) {
    raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  const int md_type = OBJ_obj2nid(si->digest_alg->algorithm);
  EVP_MD_CTX* mdc = nullptr;
  EVP_PKEY* pkey = nullptr;
  if (!signed_type(p7)) {
    raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, PKCS7_R_WRONG_PKCS7_TYPE);
    goto done;
  }
  mdc = signer_digest(bio, md_type);
  // Working on a copy leaves the filter's own hash open for a further signer that uses the same
  // digest.
  if (mdc == nullptr || !EVP_MD_CTX_copy_ex(scratch, mdc)) goto done;
  if (sk_X509_ATTRIBUTE_num(si->auth_attr) > 0) {
    ret = digest_attributes(si, scratch, md_type);
    if (ret <= 0) goto done;
    // The 1 from digest_attributes says only that the attributes are hashed; the signature itself
    // is still undecided.
    ret = 0;
  }
  pkey = X509_get0_pubkey(x509);
  if (pkey == nullptr) {
    ret = -1;
    goto done;
  }
  if (si->enc_digest == nullptr ||
      EVP_VerifyFinal(scratch, si->enc_digest->data, static_cast<unsigned int>(si->enc_digest->length), pkey) <= 0) {
    raise(PKCS7_F_PKCS7_SIGNATUREVERIFY, PKCS7_R_SIGNATURE_FAILURE);
    ret = -1;
    goto done;
  }
  ret = 1;
done:
  EVP_MD_CTX_free(scratch);
  return ret;
}

extern "C" int PKCS7_dataVerify(X509_STORE* cert_store, X509_STORE_CTX* ctx, BIO* bio, PKCS7* p7,
                                PKCS7_SIGNER_INFO* si) {
  if (p7 == nullptr) {
    raise(PKCS7_F_PKCS7_DATAVERIFY, PKCS7_R_INVALID_NULL_POINTER);
    return 0;
  }
  if (p7->d.ptr == nullptr) {
    raise(PKCS7_F_PKCS7_DATAVERIFY, PKCS7_R_NO_CONTENT);
    return 0;
  }
  STACK_OF(X509)* certs = nullptr;
  if (PKCS7_type_is_signed(p7))
    certs = p7->d.sign->cert;
  else if (PKCS7_type_is_signedAndEnveloped(p7))
    certs = p7->d.signed_and_enveloped->cert;
  else {
    raise(PKCS7_F_PKCS7_DATAVERIFY, PKCS7_R_WRONG_PKCS7_TYPE);
    return 0;
  }
  PKCS7_ISSUER_AND_SERIAL* ias = si->issuer_and_serial;
  X509* x509 = ias != nullptr ? X509_find_by_issuer_and_serial(certs, ias->issuer, ias->serial) : nullptr;
  if (x509 == nullptr) {
    raise(PKCS7_F_PKCS7_DATAVERIFY, PKCS7_R_UNABLE_TO_FIND_CERTIFICATE);
    return 0;
  }
  if (!X509_STORE_CTX_init(ctx, cert_store, x509, certs)) {
    raise(PKCS7_F_PKCS7_DATAVERIFY, ERR_R_X509_LIB);
    return 0;
  }
  X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SMIME_SIGN);
  if (X509_verify_cert(ctx) <= 0) {
    raise(PKCS7_F_PKCS7_DATAVERIFY, ERR_R_X509_LIB);
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  // x509 is borrowed from the message's certificate list, not from ctx, so it stays valid for the
  // signature check. That check's result is passed on unchanged and can be -1.
  X509_STORE_CTX_cleanup(ctx);
  return PKCS7_signatureVerify(bio, p7, si, x509);
}
