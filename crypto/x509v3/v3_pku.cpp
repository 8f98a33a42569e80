// The private key usage period: when the subject's private key may sign.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Describes the period as an ASN.1 sequence and renders it as one line of text. Both fields have
// the same type and either may be absent, so the implicit tags 0 and 1 are what tells a lone time
// apart as start or end. The item built from the templates drives allocation, release, decoding
// and encoding, and the method record at the end hands it and the printer to the generic extension
// code.
constexpr ASN1_TEMPLATE pkey_usage_period_fields[] = {
    asn1::field(offsetof(PKEY_USAGE_PERIOD, notBefore), "notBefore", ASN1_GENERALIZEDTIME_item)
        .implicit_tag(0)
        .optional(),
    asn1::field(offsetof(PKEY_USAGE_PERIOD, notAfter), "notAfter", ASN1_GENERALIZEDTIME_item)
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM pkey_usage_period_item =
    asn1::sequence<PKEY_USAGE_PERIOD>("PKEY_USAGE_PERIOD", pkey_usage_period_fields);

int i2r_PKEY_USAGE_PERIOD(const X509V3_EXT_METHOD* /*method*/, void* ext, BIO* out, int indent) {
  const auto* usage = static_cast<const PKEY_USAGE_PERIOD*>(ext);
  BIO_printf(out, "%*s", indent, "");
  if (usage->notBefore != nullptr) {
    BIO_write(out, "Not Before: ", 12);
    ASN1_GENERALIZEDTIME_print(out, usage->notBefore);
    // The separator needs both times: with notAfter alone the text starts at "Not After: ", and
    // with neither only the indent is written.
    if (usage->notAfter != nullptr) BIO_write(out, ", ", 2);
  }
  if (usage->notAfter != nullptr) {
    BIO_write(out, "Not After: ", 11);
    ASN1_GENERALIZEDTIME_print(out, usage->notAfter);
  }
  // Results of the writes are not looked at, so the caller sees success here in every case.
  return 1;
}

}  // namespace

extern "C" const ASN1_ITEM* PKEY_USAGE_PERIOD_item(void) { return &pkey_usage_period_item; }
extern "C" PKEY_USAGE_PERIOD* PKEY_USAGE_PERIOD_new(void) {
  return asn1::make<PKEY_USAGE_PERIOD>(&pkey_usage_period_item);
}
extern "C" void PKEY_USAGE_PERIOD_free(PKEY_USAGE_PERIOD* a) { asn1::release(a, &pkey_usage_period_item); }
extern "C" PKEY_USAGE_PERIOD* d2i_PKEY_USAGE_PERIOD(PKEY_USAGE_PERIOD** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pkey_usage_period_item);
}
extern "C" int i2d_PKEY_USAGE_PERIOD(PKEY_USAGE_PERIOD* a, unsigned char** out) {
  return asn1::i2d(a, out, &pkey_usage_period_item);
}

extern "C" const X509V3_EXT_METHOD v3_pkey_usage_period = {
    NID_X509v3_Private_Key_Usage_Period, 0, PKEY_USAGE_PERIOD_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, i2r_PKEY_USAGE_PERIOD, nullptr, nullptr,
};
