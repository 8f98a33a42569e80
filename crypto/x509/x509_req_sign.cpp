// Signing, verification, digests and stream coding of requests.
#include "crypto/x509/x509_crl_local.h"
#include "tolvane/bio.h"

// Signing re-encodes the to-be-signed part, so that attributes and
// extensions added after decoding are covered.
extern "C" int X509_REQ_sign(X509_REQ* x, EVP_PKEY* pkey, const EVP_MD* md) {
  x->req_info.enc.modified = 1;
  return ASN1_item_sign(X509_REQ_INFO_item(), &x->sig_alg, nullptr, x->signature, &x->req_info, pkey, md);
}

extern "C" int X509_REQ_sign_ctx(X509_REQ* x, EVP_MD_CTX* ctx) {
  x->req_info.enc.modified = 1;
  return ASN1_item_sign_ctx(X509_REQ_INFO_item(), &x->sig_alg, nullptr, x->signature, &x->req_info, ctx);
}

extern "C" int X509_REQ_verify(X509_REQ* a, EVP_PKEY* r) {
  return ASN1_item_verify(X509_REQ_INFO_item(), &a->sig_alg, a->signature, &a->req_info, r);
}

extern "C" int X509_REQ_digest(const X509_REQ* data, const EVP_MD* type, unsigned char* md, unsigned int* len) {
  return ASN1_item_digest(X509_REQ_item(), type, const_cast<X509_REQ*>(data), md, len);
}

extern "C" X509_REQ* d2i_X509_REQ_bio(BIO* bp, X509_REQ** req) {
  return static_cast<X509_REQ*>(ASN1_item_d2i_bio(X509_REQ_item(), bp, req));
}

extern "C" int i2d_X509_REQ_bio(BIO* bp, X509_REQ* req) { return ASN1_item_i2d_bio(X509_REQ_item(), bp, req); }
