// The records of the proxy certificate information extension.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/x509v3.h"

namespace {

// Describes PROXY_POLICY and the extension that nests it as ASN.1 field tables. The policy and the
// path length may be absent and are then null, which i2r_pci tests for; the language and
// proxyPolicy are required.
constexpr ASN1_TEMPLATE proxy_policy_fields[] = {
    asn1::field(offsetof(PROXY_POLICY, policyLanguage), "policyLanguage", ASN1_OBJECT_item),
    asn1::field(offsetof(PROXY_POLICY, policy), "policy", ASN1_OCTET_STRING_item).optional(),
};
constexpr ASN1_ITEM proxy_policy_item = asn1::sequence<PROXY_POLICY>("PROXY_POLICY", proxy_policy_fields);
// Field tables take a function that returns the nested item, not its address.
const ASN1_ITEM* proxy_policy_accessor() { return &proxy_policy_item; }

constexpr ASN1_TEMPLATE pci_fields[] = {
    asn1::field(offsetof(PROXY_CERT_INFO_EXTENSION, pcPathLengthConstraint), "pcPathLengthConstraint",
                ASN1_INTEGER_item)
        .optional(),
    asn1::field(offsetof(PROXY_CERT_INFO_EXTENSION, proxyPolicy), "proxyPolicy", proxy_policy_accessor),
};
constexpr ASN1_ITEM pci_item =
    asn1::sequence<PROXY_CERT_INFO_EXTENSION>("PROXY_CERT_INFO_EXTENSION", pci_fields);

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(PROXY_POLICY, proxy_policy_item)
QZ_ASN1_RECORD_OPERATIONS(PROXY_CERT_INFO_EXTENSION, pci_item)
