// The ESS signing-certificate attribute values (v1 with SHA-1 ids, v2 with
// ids under a named digest) that bind a signature to its signer.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/ts.h"

namespace {

// The entries stand in the order of encoding, and offsetof ties each to its struct member.
// Reordering them changes the DER, while reordering the struct does not.
constexpr ASN1_TEMPLATE issuer_serial_fields[] = {
    asn1::field(offsetof(ESS_ISSUER_SERIAL, issuer), "issuer", GENERAL_NAME_item).sequence_of(),
    asn1::field(offsetof(ESS_ISSUER_SERIAL, serial), "serial", ASN1_INTEGER_item),
};
constexpr ASN1_ITEM issuer_serial_record =
    asn1::sequence<ESS_ISSUER_SERIAL>("ESS_ISSUER_SERIAL", issuer_serial_fields);
// A template names a nested item through a function, so a record used inside another needs one of
// these.
const ASN1_ITEM* issuer_serial_item() { return &issuer_serial_record; }

// No field names the digest, because a v1 id is SHA-1 by definition. A null issuer_serial is left
// out of the encoding.
constexpr ASN1_TEMPLATE cert_id_fields[] = {
    asn1::field(offsetof(ESS_CERT_ID, hash), "hash", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(ESS_CERT_ID, issuer_serial), "issuer_serial", issuer_serial_item)
        .optional(),
};
constexpr ASN1_ITEM cert_id_record = asn1::sequence<ESS_CERT_ID>("ESS_CERT_ID", cert_id_fields);
const ASN1_ITEM* cert_id_item() { return &cert_id_record; }

constexpr ASN1_TEMPLATE signing_cert_fields[] = {
    asn1::field(offsetof(ESS_SIGNING_CERT, cert_ids), "cert_ids", cert_id_item).sequence_of(),
    asn1::field(offsetof(ESS_SIGNING_CERT, policy_info), "policy_info", POLICYINFO_item)
        .sequence_of()
        .optional(),
};
constexpr ASN1_ITEM signing_cert_record =
    asn1::sequence<ESS_SIGNING_CERT>("ESS_SIGNING_CERT", signing_cert_fields);

// hash_alg may be absent without ambiguity: it is a SEQUENCE and the hash after it an OCTET
// STRING, so the first tag tells the decoder which one it has. ess_lib.cpp reads a missing
// hash_alg as SHA-256.
constexpr ASN1_TEMPLATE cert_id_v2_fields[] = {
    asn1::field(offsetof(ESS_CERT_ID_V2, hash_alg), "hash_alg", X509_ALGOR_item).optional(),
    asn1::field(offsetof(ESS_CERT_ID_V2, hash), "hash", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(ESS_CERT_ID_V2, issuer_serial), "issuer_serial", issuer_serial_item)
        .optional(),
};
constexpr ASN1_ITEM cert_id_v2_record =
    asn1::sequence<ESS_CERT_ID_V2>("ESS_CERT_ID_V2", cert_id_v2_fields);
const ASN1_ITEM* cert_id_v2_item() { return &cert_id_v2_record; }

// Laid out like the v1 record, but its list must name the v2 id item, whose entries can carry a
// digest algorithm.
constexpr ASN1_TEMPLATE signing_cert_v2_fields[] = {
    asn1::field(offsetof(ESS_SIGNING_CERT_V2, cert_ids), "cert_ids", cert_id_v2_item).sequence_of(),
    asn1::field(offsetof(ESS_SIGNING_CERT_V2, policy_info), "policy_info", POLICYINFO_item)
        .sequence_of()
        .optional(),
};
constexpr ASN1_ITEM signing_cert_v2_record =
    asn1::sequence<ESS_SIGNING_CERT_V2>("ESS_SIGNING_CERT_V2", signing_cert_v2_fields);

}  // namespace

// ASN1_item_dup encodes the value and decodes it again, so the duplicate shares no memory with a.
#define QZ_ESS_RECORD(NAME, item)       \
  QZ_ASN1_RECORD_OPERATIONS(NAME, item) \
  extern "C" NAME* NAME##_dup(NAME* a) { return static_cast<NAME*>(ASN1_item_dup(&item, a)); }

QZ_ESS_RECORD(ESS_ISSUER_SERIAL, issuer_serial_record)
QZ_ESS_RECORD(ESS_CERT_ID, cert_id_record)
QZ_ESS_RECORD(ESS_SIGNING_CERT, signing_cert_record)
QZ_ESS_RECORD(ESS_CERT_ID_V2, cert_id_v2_record)
QZ_ESS_RECORD(ESS_SIGNING_CERT_V2, signing_cert_v2_record)
