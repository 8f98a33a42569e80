// Certificates and PKCS#7 messages read from and written to streams as DER.
#include "crypto/x509/x509_local.h"
#include "tolvane/bio.h"
#include "tolvane/pkcs7.h"

extern "C" X509* d2i_X509_bio(BIO* bp, X509** x509) {
  return static_cast<X509*>(ASN1_item_d2i_bio(X509_item(), bp, x509));
}

extern "C" int i2d_X509_bio(BIO* bp, X509* x509) { return ASN1_item_i2d_bio(X509_item(), bp, x509); }

extern "C" PKCS7* d2i_PKCS7_bio(BIO* bp, PKCS7** p7) {
  return static_cast<PKCS7*>(ASN1_item_d2i_bio(PKCS7_item(), bp, p7));
}

extern "C" int i2d_PKCS7_bio(BIO* bp, PKCS7* p7) { return ASN1_item_i2d_bio(PKCS7_item(), bp, p7); }
