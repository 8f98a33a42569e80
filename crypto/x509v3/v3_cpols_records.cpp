// The records of the certificate policies extension and their coding.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Describes the certificate policies extension to the ASN.1 engine as constant tables, built from
// the innermost record outwards: notice reference, user notice, qualifier, policy, list of
// policies. Each template ties a structure member, by its offset, to the item that codes it. An
// outer template reaches an inner record through a small accessor function, so a record must be
// declared before the one that holds it. The macro lines at the end pair the public type names
// with these items.
constexpr ASN1_TEMPLATE noticeref_fields[] = {
    asn1::field(offsetof(NOTICEREF, organization), "organization", DISPLAYTEXT_item),
    asn1::field(offsetof(NOTICEREF, noticenos), "noticenos", ASN1_INTEGER_item).sequence_of(),
};
constexpr ASN1_ITEM noticeref_item = asn1::sequence<NOTICEREF>("NOTICEREF", noticeref_fields);
const ASN1_ITEM* noticeref_accessor() { return &noticeref_item; }

// Both parts may be absent and are then null, which is why print_notice tests each one before
// reading it.
constexpr ASN1_TEMPLATE usernotice_fields[] = {
    asn1::field(offsetof(USERNOTICE, noticeref), "noticeref", noticeref_accessor).optional(),
    asn1::field(offsetof(USERNOTICE, exptext), "exptext", DISPLAYTEXT_item).optional(),
};
constexpr ASN1_ITEM usernotice_item = asn1::sequence<USERNOTICE>("USERNOTICE", usernotice_fields);
const ASN1_ITEM* usernotice_accessor() { return &usernotice_item; }

// The qualifier's value is chosen by its identifier, not by a tag.
constexpr ASN1_ADB_TABLE qualifier_rows[] = {
    {NID_Policy_Qualifier_CPS,
     asn1::field(offsetof(POLICYQUALINFO, d.cpsuri), "d.cpsuri", ASN1_IA5STRING_item)},
    {NID_Policy_Qualifier_User_Notice,
     asn1::field(offsetof(POLICYQUALINFO, d.usernotice), "d.usernotice", usernotice_accessor)},
};
// An identifier with no row above is decoded as ANY into d.other, so a policy with an unfamiliar
// qualifier can still be read.
constexpr ASN1_TEMPLATE qualifier_default = asn1::field(offsetof(POLICYQUALINFO, d.other), "d.other", ASN1_ANY_item);
// The offset of pqualid names the selector: its NID is looked up in the rows, and the default
// serves when none matches.
constexpr ASN1_ADB qualifier_adb = asn1::adb(offsetof(POLICYQUALINFO, pqualid), qualifier_rows, &qualifier_default);
const ASN1_ITEM* qualifier_adb_item() { return asn1::adb_item(&qualifier_adb); }

// The identifier has to come first: the second field cannot choose its type until pqualid is
// decoded.
constexpr ASN1_TEMPLATE qualinfo_fields[] = {
    asn1::field(offsetof(POLICYQUALINFO, pqualid), "pqualid", ASN1_OBJECT_item),
    asn1::adb_field("POLICYQUALINFO", qualifier_adb_item),
};
constexpr ASN1_ITEM qualinfo_item = asn1::sequence<POLICYQUALINFO>("POLICYQUALINFO", qualinfo_fields);
const ASN1_ITEM* qualinfo_accessor() { return &qualinfo_item; }

// Without a qualifiers field the member stays null rather than becoming an empty list.
constexpr ASN1_TEMPLATE policyinfo_fields[] = {
    asn1::field(offsetof(POLICYINFO, policyid), "policyid", ASN1_OBJECT_item),
    asn1::field(offsetof(POLICYINFO, qualifiers), "qualifiers", qualinfo_accessor).sequence_of().optional(),
};
constexpr ASN1_ITEM policyinfo_item = asn1::sequence<POLICYINFO>("POLICYINFO", policyinfo_fields);
const ASN1_ITEM* policyinfo_accessor() { return &policyinfo_item; }

// Offset 0 because there is no enclosing structure: the decoded value is the stack itself.
constexpr ASN1_TEMPLATE certpols_field = asn1::field(0, "CERTIFICATEPOLICIES", policyinfo_accessor).sequence_of();
constexpr ASN1_ITEM certpols_item = asn1::item_template("CERTIFICATEPOLICIES", &certpols_field);

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(CERTIFICATEPOLICIES, certpols_item)
QZ_ASN1_RECORD_OPERATIONS(POLICYINFO, policyinfo_item)
QZ_ASN1_RECORD_OPERATIONS(POLICYQUALINFO, qualinfo_item)
QZ_ASN1_RECORD_OPERATIONS(USERNOTICE, usernotice_item)
QZ_ASN1_RECORD_OPERATIONS(NOTICEREF, noticeref_item)
