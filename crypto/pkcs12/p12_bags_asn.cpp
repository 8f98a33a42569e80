// The safe bag and inner bag records: the value's type follows the bag's
// type object.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/objects.h"

namespace {

// Tables for the two nested bag records and for the list of safe bags. In both records the type
// object selects a row, and the row says which member of the value union is in use and how it is
// coded. A certificate thus passes through two choices: NID_certBag selects value.bag, then
// NID_x509Certificate inside it selects value.x509cert. The functions at the end apply the generic
// asn1 helpers to these tables.
constexpr ASN1_ADB_TABLE bag_rows[] = {
    {NID_x509Certificate,
     asn1::field(offsetof(PKCS12_BAGS, value.x509cert), "value.x509cert", ASN1_OCTET_STRING_item).explicit_tag(0)},
    {NID_x509Crl,
     asn1::field(offsetof(PKCS12_BAGS, value.x509crl), "value.x509crl", ASN1_OCTET_STRING_item).explicit_tag(0)},
    {NID_sdsiCertificate,
     asn1::field(offsetof(PKCS12_BAGS, value.sdsicert), "value.sdsicert", ASN1_IA5STRING_item).explicit_tag(0)},
};
// A type without a row is kept as a generic value in value.other instead of failing to decode, so
// readers must check the type before touching the union.
constexpr ASN1_TEMPLATE bag_default =
    asn1::field(offsetof(PKCS12_BAGS, value.other), "value.other", ASN1_ANY_item).explicit_tag(0);
// The selector is read from the type member, so code that fills a bag by hand must set type and
// the matching union member together.
constexpr ASN1_ADB bag_adb = asn1::adb(offsetof(PKCS12_BAGS, type), bag_rows, &bag_default);
const ASN1_ITEM* bag_adb_item() { return asn1::adb_item(&bag_adb); }

// type comes first because the row for the value can be chosen only once the type is known.
constexpr ASN1_TEMPLATE bag_fields[] = {
    asn1::field(offsetof(PKCS12_BAGS, type), "type", ASN1_OBJECT_item),
    asn1::adb_field("PKCS12_BAGS", bag_adb_item),
};
constexpr ASN1_ITEM bag_item = asn1::sequence<PKCS12_BAGS>("PKCS12_BAGS", bag_fields);

// Three bag types share value.bag, and the inner record's own type tells their contents apart. A
// safeContentsBag nests a list of safe bags, so the record is recursive; naming its item by
// accessor function lets this table refer to safebag_item, which is defined further down.
constexpr ASN1_ADB_TABLE safebag_rows[] = {
    {NID_keyBag, asn1::field(offsetof(PKCS12_SAFEBAG, value.keybag), "value.keybag", PKCS8_PRIV_KEY_INFO_item)
                     .explicit_tag(0)},
    {NID_pkcs8ShroudedKeyBag,
     asn1::field(offsetof(PKCS12_SAFEBAG, value.shkeybag), "value.shkeybag", X509_SIG_item).explicit_tag(0)},
    {NID_safeContentsBag,
     asn1::field(offsetof(PKCS12_SAFEBAG, value.safes), "value.safes", PKCS12_SAFEBAG_item)
         .sequence_of()
         .explicit_tag(0)},
    {NID_certBag, asn1::field(offsetof(PKCS12_SAFEBAG, value.bag), "value.bag", PKCS12_BAGS_item).explicit_tag(0)},
    {NID_crlBag, asn1::field(offsetof(PKCS12_SAFEBAG, value.bag), "value.bag", PKCS12_BAGS_item).explicit_tag(0)},
    {NID_secretBag,
     asn1::field(offsetof(PKCS12_SAFEBAG, value.bag), "value.bag", PKCS12_BAGS_item).explicit_tag(0)},
};
constexpr ASN1_TEMPLATE safebag_default =
    asn1::field(offsetof(PKCS12_SAFEBAG, value.other), "value.other", ASN1_ANY_item).explicit_tag(0);
constexpr ASN1_ADB safebag_adb = asn1::adb(offsetof(PKCS12_SAFEBAG, type), safebag_rows, &safebag_default);
const ASN1_ITEM* safebag_adb_item() { return asn1::adb_item(&safebag_adb); }

// The attributes are an optional set: a bag without any is valid, and the attribute getters then
// have nothing to find.
constexpr ASN1_TEMPLATE safebag_fields[] = {
    asn1::field(offsetof(PKCS12_SAFEBAG, type), "type", ASN1_OBJECT_item),
    asn1::adb_field("PKCS12_SAFEBAG", safebag_adb_item),
    asn1::field(offsetof(PKCS12_SAFEBAG, attrib), "attrib", X509_ATTRIBUTE_item).set_of().optional(),
};
constexpr ASN1_ITEM safebag_item = asn1::sequence<PKCS12_SAFEBAG>("PKCS12_SAFEBAG", safebag_fields);

// Offset 0 again: the list itself is the value. This is the item that the pack and unpack
// functions for plain and encrypted contents pass on.
constexpr ASN1_TEMPLATE safebags_field =
    asn1::field(0, "PKCS12_SAFEBAGS", PKCS12_SAFEBAG_item).sequence_of();
constexpr ASN1_ITEM safebags_item = asn1::item_template("PKCS12_SAFEBAGS", &safebags_field);

}  // namespace

extern "C" const ASN1_ITEM* PKCS12_BAGS_item(void) { return &bag_item; }
extern "C" PKCS12_BAGS* PKCS12_BAGS_new(void) { return asn1::make<PKCS12_BAGS>(&bag_item); }
extern "C" void PKCS12_BAGS_free(PKCS12_BAGS* a) { asn1::release(a, &bag_item); }
extern "C" PKCS12_BAGS* d2i_PKCS12_BAGS(PKCS12_BAGS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &bag_item);
}
extern "C" int i2d_PKCS12_BAGS(PKCS12_BAGS* a, unsigned char** out) { return asn1::i2d(a, out, &bag_item); }

extern "C" const ASN1_ITEM* PKCS12_SAFEBAG_item(void) { return &safebag_item; }
extern "C" PKCS12_SAFEBAG* PKCS12_SAFEBAG_new(void) { return asn1::make<PKCS12_SAFEBAG>(&safebag_item); }
// Freeing follows the type as well, so a type changed without its value would release the wrong
// union member.
extern "C" void PKCS12_SAFEBAG_free(PKCS12_SAFEBAG* a) { asn1::release(a, &safebag_item); }
extern "C" PKCS12_SAFEBAG* d2i_PKCS12_SAFEBAG(PKCS12_SAFEBAG** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &safebag_item);
}
extern "C" int i2d_PKCS12_SAFEBAG(PKCS12_SAFEBAG* a, unsigned char** out) {
  return asn1::i2d(a, out, &safebag_item);
}

extern "C" const ASN1_ITEM* PKCS12_SAFEBAGS_item(void) { return &safebags_item; }
