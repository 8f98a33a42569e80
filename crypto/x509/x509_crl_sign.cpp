// Signing, digests and stream coding of CRLs.
#include "crypto/x509/x509_crl_local.h"
#include <cstring>

#include "tolvane/bio.h"
#include "tolvane/x509v3.h"

// Signs and digests CRLs and moves them through streams as DER. Both signing functions mark the
// saved encoding as modified first, because otherwise stale bytes could be signed in place of the
// current fields. Signing fills the algorithm inside the signed part as well as the outer one.
extern "C" int X509_CRL_sign(X509_CRL* x, EVP_PKEY* pkey, const EVP_MD* md) {
  x->crl.enc.modified = 1;
  return ASN1_item_sign(X509_CRL_INFO_item(), &x->crl.sig_alg, &x->sig_alg, &x->signature, &x->crl, pkey, md);
}

extern "C" int X509_CRL_sign_ctx(X509_CRL* x, EVP_MD_CTX* ctx) {
  x->crl.enc.modified = 1;
  return ASN1_item_sign_ctx(X509_CRL_INFO_item(), &x->crl.sig_alg, &x->sig_alg, &x->signature, &x->crl, ctx);
}

extern "C" int X509_CRL_digest(const X509_CRL* data, const EVP_MD* type, unsigned char* md, unsigned int* len) {
  if (type == EVP_sha1() && (data->flags & EXFLAG_SET) && !(data->flags & EXFLAG_INVALID)) {
    // The fingerprint computed when the CRL was decoded.
    if (len != nullptr) *len = sizeof data->sha1_hash;
    memcpy(md, data->sha1_hash, sizeof data->sha1_hash);
    return 1;
  }
  // Other digests, and CRLs without a usable cached fingerprint, are hashed over the DER of the
  // whole CRL, signature included.
  return ASN1_item_digest(X509_CRL_item(), type, const_cast<X509_CRL*>(data), md, len);
}

extern "C" X509_CRL* d2i_X509_CRL_bio(BIO* bp, X509_CRL** crl) {
  return static_cast<X509_CRL*>(ASN1_item_d2i_bio(X509_CRL_item(), bp, crl));
}

extern "C" int i2d_X509_CRL_bio(BIO* bp, X509_CRL* crl) { return ASN1_item_i2d_bio(X509_CRL_item(), bp, crl); }
