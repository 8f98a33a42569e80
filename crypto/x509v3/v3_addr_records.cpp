// The records of the IP address delegation extension and their coding.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/x509v3/v3_addr_local.h"
#include "tolvane/x509v3.h"

namespace {

// Maps the nested address records to and from ASN.1 through constant tables. The tables run from
// the innermost record outwards: a field table feeds an item, and the accessor returning that item
// is what the next table out refers to. The readers that interpret decoded values depend on the
// type members that the two choices fill in.
constexpr ASN1_TEMPLATE range_fields[] = {
    asn1::field(offsetof(IPAddressRange, min), "min", ASN1_BIT_STRING_item),
    asn1::field(offsetof(IPAddressRange, max), "max", ASN1_BIT_STRING_item),
};
constexpr ASN1_ITEM range_item = asn1::sequence<IPAddressRange>("IPAddressRange", range_fields);
const ASN1_ITEM* range_accessor() { return &range_item; }

// No extra tags are needed: a prefix is a BIT STRING and a range a SEQUENCE, so the universal tag
// tells them apart.
constexpr ASN1_TEMPLATE or_range_alternatives[] = {
    asn1::field(offsetof(IPAddressOrRange, u.addressPrefix), "u.addressPrefix", ASN1_BIT_STRING_item),
    asn1::field(offsetof(IPAddressOrRange, u.addressRange), "u.addressRange", range_accessor),
};
// The type member says which part of u is live, and extract_min_max switches on it before reading
// u.
constexpr ASN1_ITEM or_range_item =
    asn1::choice<IPAddressOrRange>("IPAddressOrRange", offsetof(IPAddressOrRange, type), or_range_alternatives);
const ASN1_ITEM* or_range_accessor() { return &or_range_item; }

constexpr ASN1_TEMPLATE choice_alternatives[] = {
    asn1::field(offsetof(IPAddressChoice, u.inherit), "u.inherit", ASN1_NULL_item),
    asn1::field(offsetof(IPAddressChoice, u.addressesOrRanges), "u.addressesOrRanges", or_range_accessor)
        .sequence_of(),
};
constexpr ASN1_ITEM choice_item =
    asn1::choice<IPAddressChoice>("IPAddressChoice", offsetof(IPAddressChoice, type), choice_alternatives);
const ASN1_ITEM* choice_accessor() { return &choice_item; }

constexpr ASN1_TEMPLATE family_fields[] = {
    asn1::field(offsetof(IPAddressFamily, addressFamily), "addressFamily", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(IPAddressFamily, ipAddressChoice), "ipAddressChoice", choice_accessor),
};
constexpr ASN1_ITEM family_item = asn1::sequence<IPAddressFamily>("IPAddressFamily", family_fields);
const ASN1_ITEM* family_accessor() { return &family_item; }

// Offset 0, because the value is the stack of families itself and not a member of a record.
constexpr ASN1_TEMPLATE blocks_field = asn1::field(0, "IPAddrBlocks", family_accessor).sequence_of();
constexpr ASN1_ITEM blocks_item = asn1::item_template("IPAddrBlocks", &blocks_field);

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(IPAddressRange, range_item)
QZ_ASN1_RECORD_OPERATIONS(IPAddressOrRange, or_range_item)
QZ_ASN1_RECORD_OPERATIONS(IPAddressChoice, choice_item)
QZ_ASN1_RECORD_OPERATIONS(IPAddressFamily, family_item)

const ASN1_ITEM* IPAddrBlocks_item(void) { return &blocks_item; }
