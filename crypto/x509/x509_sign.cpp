// Signing and verifying certificates through the item signing engine.
#include "crypto/x509/x509_local.h"

extern "C" int X509_verify(X509* a, EVP_PKEY* r) {
  if (X509_ALGOR_cmp(&a->sig_alg, &a->cert_info.signature) != 0) return 0;
  return ASN1_item_verify(X509_CINF_item(), &a->sig_alg, &a->signature, &a->cert_info, r);
}

// The saved encoding would be signed otherwise, not the changed content.
extern "C" int X509_sign(X509* x, EVP_PKEY* pkey, const EVP_MD* md) {
  x->cert_info.enc.modified = 1;
  return ASN1_item_sign(X509_CINF_item(), &x->cert_info.signature, &x->sig_alg, &x->signature, &x->cert_info,
                        pkey, md);
}

extern "C" int X509_sign_ctx(X509* x, EVP_MD_CTX* ctx) {
  x->cert_info.enc.modified = 1;
  return ASN1_item_sign_ctx(X509_CINF_item(), &x->cert_info.signature, &x->sig_alg, &x->signature,
                            &x->cert_info, ctx);
}
