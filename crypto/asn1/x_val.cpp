// The validity period of certificates.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "tolvane/x509.h"

namespace {

constexpr ASN1_TEMPLATE val_fields[] = {
    asn1::field(offsetof(X509_VAL, notBefore), "notBefore", ASN1_TIME_item),
    asn1::field(offsetof(X509_VAL, notAfter), "notAfter", ASN1_TIME_item),
};
constexpr ASN1_ITEM val_item = asn1::sequence<X509_VAL>("X509_VAL", val_fields);

}  // namespace

extern "C" const ASN1_ITEM* X509_VAL_item(void) { return &val_item; }
extern "C" X509_VAL* X509_VAL_new(void) { return asn1::make<X509_VAL>(&val_item); }
extern "C" void X509_VAL_free(X509_VAL* a) { asn1::release(a, &val_item); }
extern "C" X509_VAL* d2i_X509_VAL(X509_VAL** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &val_item);
}
extern "C" int i2d_X509_VAL(X509_VAL* a, unsigned char** out) { return asn1::i2d(a, out, &val_item); }
