// The records of the AS identifier delegation extension and their coding.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/x509v3.h"

namespace {

// Describes the four AS identifier structures as ASN.1 items, from the inside out: a range, an id
// or range, a choice of inherit or list, and the pair of optional choices. Outer templates reach
// the inner items through accessor functions, and the record operations at the end are made from
// the same items.
constexpr ASN1_TEMPLATE range_fields[] = {
    asn1::field(offsetof(ASRange, min), "min", ASN1_INTEGER_item),
    asn1::field(offsetof(ASRange, max), "max", ASN1_INTEGER_item),
};
constexpr ASN1_ITEM range_item = asn1::sequence<ASRange>("ASRange", range_fields);
const ASN1_ITEM* range_accessor() { return &range_item; }

// The type member holds the index of the alternative in this table, so the order must stay in step
// with ASIdOrRange_id and ASIdOrRange_range.
constexpr ASN1_TEMPLATE id_or_range_alternatives[] = {
    asn1::field(offsetof(ASIdOrRange, u.id), "u.id", ASN1_INTEGER_item),
    asn1::field(offsetof(ASIdOrRange, u.range), "u.range", range_accessor),
};
constexpr ASN1_ITEM id_or_range_item =
    asn1::choice<ASIdOrRange>("ASIdOrRange", offsetof(ASIdOrRange, type), id_or_range_alternatives);
const ASN1_ITEM* id_or_range_accessor() { return &id_or_range_item; }

constexpr ASN1_TEMPLATE choice_alternatives[] = {
    asn1::field(offsetof(ASIdentifierChoice, u.inherit), "u.inherit", ASN1_NULL_item),
    asn1::field(offsetof(ASIdentifierChoice, u.asIdsOrRanges), "u.asIdsOrRanges", id_or_range_accessor)
        .sequence_of(),
};
constexpr ASN1_ITEM choice_item =
    asn1::choice<ASIdentifierChoice>("ASIdentifierChoice", offsetof(ASIdentifierChoice, type), choice_alternatives);
const ASN1_ITEM* choice_accessor() { return &choice_item; }

// Both members have the same type and either may be missing, so only the explicit tags 0 and 1
// tell them apart.
constexpr ASN1_TEMPLATE identifiers_fields[] = {
    asn1::field(offsetof(ASIdentifiers, asnum), "asnum", choice_accessor).explicit_tag(0).optional(),
    asn1::field(offsetof(ASIdentifiers, rdi), "rdi", choice_accessor).explicit_tag(1).optional(),
};
constexpr ASN1_ITEM identifiers_item = asn1::sequence<ASIdentifiers>("ASIdentifiers", identifiers_fields);

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(ASRange, range_item)
QZ_ASN1_RECORD_OPERATIONS(ASIdOrRange, id_or_range_item)
QZ_ASN1_RECORD_OPERATIONS(ASIdentifierChoice, choice_item)
QZ_ASN1_RECORD_OPERATIONS(ASIdentifiers, identifiers_item)
