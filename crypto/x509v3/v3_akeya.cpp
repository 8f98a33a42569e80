// The authority key identifier record: key identifier, issuer names and
// serial number of the issuer's certificate, each optional.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/x509v3.h"

namespace {

// Defines the ASN.1 layout of AUTHORITY_KEYID in one item and builds the create, free, decode and
// encode functions on it. Implicit tags replace the universal ones, so 0, 1 and 2 alone tell a
// decoder which optional fields are there. On issuer the tag stands in for that of the SEQUENCE
// OF, and the names inside keep their own.
constexpr ASN1_TEMPLATE akid_fields[] = {
    asn1::field(offsetof(AUTHORITY_KEYID, keyid), "keyid", ASN1_OCTET_STRING_item).implicit_tag(0).optional(),
    asn1::field(offsetof(AUTHORITY_KEYID, issuer), "issuer", GENERAL_NAME_item)
        .sequence_of()
        .implicit_tag(1)
        .optional(),
    asn1::field(offsetof(AUTHORITY_KEYID, serial), "serial", ASN1_INTEGER_item).implicit_tag(2).optional(),
};
constexpr ASN1_ITEM akid_item = asn1::sequence<AUTHORITY_KEYID>("AUTHORITY_KEYID", akid_fields);

}  // namespace

extern "C" const ASN1_ITEM* AUTHORITY_KEYID_item(void) { return &akid_item; }
extern "C" AUTHORITY_KEYID* AUTHORITY_KEYID_new(void) { return asn1::make<AUTHORITY_KEYID>(&akid_item); }
extern "C" void AUTHORITY_KEYID_free(AUTHORITY_KEYID* a) { asn1::release(a, &akid_item); }
extern "C" AUTHORITY_KEYID* d2i_AUTHORITY_KEYID(AUTHORITY_KEYID** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &akid_item);
}
extern "C" int i2d_AUTHORITY_KEYID(AUTHORITY_KEYID* a, unsigned char** out) {
  return asn1::i2d(a, out, &akid_item);
}
