// The records of the name constraints extension: subtrees of general names
// that a CA permits or excludes below it.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/x509v3.h"

namespace {

// Describes both records to the ASN.1 engine as tables of offsets, items and tags, from which the
// new and free functions below work. A GENERAL_SUBTREE is nested in NAME_CONSTRAINTS through its
// item function. An absent minimum or maximum is a null pointer, and nc_match relies on that:
// either one present makes it answer subtree_minmax.
constexpr ASN1_TEMPLATE general_subtree_fields[] = {
    asn1::field(offsetof(GENERAL_SUBTREE, base), "base", GENERAL_NAME_item),
    asn1::field(offsetof(GENERAL_SUBTREE, minimum), "minimum", ASN1_INTEGER_item).implicit_tag(0).optional(),
    asn1::field(offsetof(GENERAL_SUBTREE, maximum), "maximum", ASN1_INTEGER_item).implicit_tag(1).optional(),
};
constexpr ASN1_ITEM general_subtree_item =
    asn1::sequence<GENERAL_SUBTREE>("GENERAL_SUBTREE", general_subtree_fields);

// Both lists are optional and hold the same type, so only the tags 0 and 1 tell a lone permitted
// list from a lone excluded one.
constexpr ASN1_TEMPLATE name_constraints_fields[] = {
    asn1::field(offsetof(NAME_CONSTRAINTS, permittedSubtrees), "permittedSubtrees", GENERAL_SUBTREE_item)
        .implicit_tag(0)
        .sequence_of()
        .optional(),
    asn1::field(offsetof(NAME_CONSTRAINTS, excludedSubtrees), "excludedSubtrees", GENERAL_SUBTREE_item)
        .implicit_tag(1)
        .sequence_of()
        .optional(),
};
constexpr ASN1_ITEM name_constraints_item =
    asn1::sequence<NAME_CONSTRAINTS>("NAME_CONSTRAINTS", name_constraints_fields);

}  // namespace

extern "C" const ASN1_ITEM* GENERAL_SUBTREE_item(void) { return &general_subtree_item; }
// The base is not optional, and v2i_NAME_CONSTRAINTS counts on it being there: it fills sub->base
// without allocating it.
extern "C" GENERAL_SUBTREE* GENERAL_SUBTREE_new(void) { return asn1::make<GENERAL_SUBTREE>(&general_subtree_item); }
extern "C" void GENERAL_SUBTREE_free(GENERAL_SUBTREE* a) { asn1::release(a, &general_subtree_item); }

extern "C" const ASN1_ITEM* NAME_CONSTRAINTS_item(void) { return &name_constraints_item; }
extern "C" NAME_CONSTRAINTS* NAME_CONSTRAINTS_new(void) {
  return asn1::make<NAME_CONSTRAINTS>(&name_constraints_item);
}
extern "C" void NAME_CONSTRAINTS_free(NAME_CONSTRAINTS* a) { asn1::release(a, &name_constraints_item); }
