// Certificates read from and written to streams as DER.
#include "crypto/x509/x509_local.h"
#include "tolvane/bio.h"

extern "C" X509* d2i_X509_bio(BIO* bp, X509** x509) {
  return static_cast<X509*>(ASN1_item_d2i_bio(X509_item(), bp, x509));
}

extern "C" int i2d_X509_bio(BIO* bp, X509* x509) { return ASN1_item_i2d_bio(X509_item(), bp, x509); }
