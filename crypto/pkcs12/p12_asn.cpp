// The PKCS12 record, its MAC data and the authenticated safe's list of
// content infos.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/pkcs12/p12_local.h"

namespace {

// Describes three ASN.1 structures as constant tables and builds the usual new, free, decode and
// encode functions on them. Each table row ties a struct member, by offset, to the item that codes
// it, and the rows stand in encoding order. The generic asn1 helpers do the work, so changing a
// row changes decoding, encoding and freeing together. The optional mac is left out when
// PKCS12_create gets a mac_iter of -1.
constexpr ASN1_TEMPLATE pkcs12_fields[] = {
    asn1::field(offsetof(PKCS12, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS12, authsafes), "authsafes", PKCS7_item),
    asn1::field(offsetof(PKCS12, mac), "mac", PKCS12_MAC_DATA_item).optional(),
};
constexpr ASN1_ITEM pkcs12_item = asn1::sequence<PKCS12>("PKCS12", pkcs12_fields);

// iter is optional, so code that reads a decoded record must be ready for it to be missing.
constexpr ASN1_TEMPLATE mac_data_fields[] = {
    asn1::field(offsetof(PKCS12_MAC_DATA, dinfo), "dinfo", X509_SIG_item),
    asn1::field(offsetof(PKCS12_MAC_DATA, salt), "salt", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(PKCS12_MAC_DATA, iter), "iter", ASN1_INTEGER_item).optional(),
};
constexpr ASN1_ITEM mac_data_item = asn1::sequence<PKCS12_MAC_DATA>("PKCS12_MAC_DATA", mac_data_fields);

// The offset is 0 because the list is the whole value, not a member of an enclosing struct.
constexpr ASN1_TEMPLATE authsafes_field = asn1::field(0, "PKCS12_AUTHSAFES", PKCS7_item).sequence_of();
constexpr ASN1_ITEM authsafes_item = asn1::item_template("PKCS12_AUTHSAFES", &authsafes_field);

}  // namespace

// The tables are local to this file; other code reaches them through accessors such as this one.
extern "C" const ASN1_ITEM* PKCS12_item(void) { return &pkcs12_item; }
extern "C" PKCS12* PKCS12_new(void) { return asn1::make<PKCS12>(&pkcs12_item); }
extern "C" void PKCS12_free(PKCS12* a) { asn1::release(a, &pkcs12_item); }
// As usual for d2i functions, *in is moved past the bytes consumed, so callers keep their own copy
// of the start.
extern "C" PKCS12* d2i_PKCS12(PKCS12** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pkcs12_item);
}
extern "C" int i2d_PKCS12(PKCS12* a, unsigned char** out) { return asn1::i2d(a, out, &pkcs12_item); }
extern "C" PKCS12* d2i_PKCS12_bio(BIO* bp, PKCS12** p12) {
  return static_cast<PKCS12*>(ASN1_item_d2i_bio(&pkcs12_item, bp, p12));
}
extern "C" int i2d_PKCS12_bio(BIO* bp, PKCS12* p12) { return ASN1_item_i2d_bio(&pkcs12_item, bp, p12); }

extern "C" const ASN1_ITEM* PKCS12_MAC_DATA_item(void) { return &mac_data_item; }
extern "C" PKCS12_MAC_DATA* PKCS12_MAC_DATA_new(void) { return asn1::make<PKCS12_MAC_DATA>(&mac_data_item); }
extern "C" void PKCS12_MAC_DATA_free(PKCS12_MAC_DATA* a) { asn1::release(a, &mac_data_item); }
extern "C" PKCS12_MAC_DATA* d2i_PKCS12_MAC_DATA(PKCS12_MAC_DATA** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &mac_data_item);
}
extern "C" int i2d_PKCS12_MAC_DATA(PKCS12_MAC_DATA* a, unsigned char** out) {
  return asn1::i2d(a, out, &mac_data_item);
}

// There are no new or free functions for this item, since its value is an ordinary
// STACK_OF(PKCS7).
extern "C" const ASN1_ITEM* PKCS12_AUTHSAFES_item(void) { return &authsafes_item; }
