// The digest-info pair: a digest and the algorithm that made it.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "tolvane/x509.h"

namespace {

constexpr ASN1_TEMPLATE sig_fields[] = {
    asn1::field(offsetof(X509_SIG, algor), "algor", X509_ALGOR_item),
    asn1::field(offsetof(X509_SIG, digest), "digest", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM sig_item = asn1::sequence<X509_SIG>("X509_SIG", sig_fields);

}  // namespace

extern "C" const ASN1_ITEM* X509_SIG_item(void) { return &sig_item; }
extern "C" X509_SIG* X509_SIG_new(void) { return asn1::make<X509_SIG>(&sig_item); }
extern "C" void X509_SIG_free(X509_SIG* a) { asn1::release(a, &sig_item); }
extern "C" X509_SIG* d2i_X509_SIG(X509_SIG** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &sig_item);
}
extern "C" int i2d_X509_SIG(X509_SIG* a, unsigned char** out) { return asn1::i2d(a, out, &sig_item); }

extern "C" void X509_SIG_get0(const X509_SIG* sig, const X509_ALGOR** palg,
                              const ASN1_OCTET_STRING** pdigest) {
  if (palg != nullptr) *palg = sig->algor;
  if (pdigest != nullptr) *pdigest = sig->digest;
}

extern "C" void X509_SIG_getm(X509_SIG* sig, X509_ALGOR** palg, ASN1_OCTET_STRING** pdigest) {
  if (palg != nullptr) *palg = sig->algor;
  if (pdigest != nullptr) *pdigest = sig->digest;
}
