// The OCSP records and their coding.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/ocsp/ocsp_local.h"

namespace {

// Describes the layout of the OCSP requests, responses and their parts as constant tables, from
// which the record operations at the end are generated. A field table lists the members in the
// order of their coding, with offset, name, type and tagging, and an item wraps the table as a
// sequence or a choice. An accessor returns an item so that a later table can name it as a
// member's type, which is why inner records come before the outer ones that contain them.
// Reordering rows or changing a tag changes the encoded bytes.
constexpr ASN1_TEMPLATE signature_fields[] = {
    asn1::field(offsetof(OCSP_SIGNATURE, signatureAlgorithm), "signatureAlgorithm", X509_ALGOR_item)
        .embed(),
    asn1::field(offsetof(OCSP_SIGNATURE, signature), "signature", ASN1_BIT_STRING_item),
    asn1::field(offsetof(OCSP_SIGNATURE, certs), "certs", X509_item)
        .sequence_of()
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM signature_item =
    asn1::sequence<OCSP_SIGNATURE>("OCSP_SIGNATURE", signature_fields);
// This function form lets a local item stand where shared types such as X509_ALGOR_item stand in a
// field row. Items that no other table here refers to, such as request_item, have no accessor.
const ASN1_ITEM* signature_accessor() { return &signature_item; }

// All four members are embedded: they lie inside OCSP_CERTID itself rather than behind pointers,
// so the flag has to agree with how the struct declares them.
constexpr ASN1_TEMPLATE certid_fields[] = {
    asn1::field(offsetof(OCSP_CERTID, hashAlgorithm), "hashAlgorithm", X509_ALGOR_item).embed(),
    asn1::field(offsetof(OCSP_CERTID, issuerNameHash), "issuerNameHash", ASN1_OCTET_STRING_item)
        .embed(),
    asn1::field(offsetof(OCSP_CERTID, issuerKeyHash), "issuerKeyHash", ASN1_OCTET_STRING_item)
        .embed(),
    asn1::field(offsetof(OCSP_CERTID, serialNumber), "serialNumber", ASN1_INTEGER_item).embed(),
};
constexpr ASN1_ITEM certid_item = asn1::sequence<OCSP_CERTID>("OCSP_CERTID", certid_fields);
const ASN1_ITEM* certid_accessor() { return &certid_item; }

// The certificate identifier is held by pointer here, unlike the embedded parts of OCSP_CERTID.
constexpr ASN1_TEMPLATE onereq_fields[] = {
    asn1::field(offsetof(OCSP_ONEREQ, reqCert), "reqCert", certid_accessor),
    asn1::field(offsetof(OCSP_ONEREQ, singleRequestExtensions), "singleRequestExtensions",
                X509_EXTENSION_item)
        .sequence_of()
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM onereq_item = asn1::sequence<OCSP_ONEREQ>("OCSP_ONEREQ", onereq_fields);
const ASN1_ITEM* onereq_accessor() { return &onereq_item; }

// The context tags 0, 1 and 2 let a decoder tell which optional members are present: if the first
// element is the untagged request list, both version and requestorName are absent. A general name
// is itself a choice, so its tag has to be explicit; an implicit one would overwrite the tag that
// tells the alternatives apart.
constexpr ASN1_TEMPLATE reqinfo_fields[] = {
    asn1::field(offsetof(OCSP_REQINFO, version), "version", ASN1_INTEGER_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(OCSP_REQINFO, requestorName), "requestorName", GENERAL_NAME_item)
        .explicit_tag(1)
        .optional(),
    asn1::field(offsetof(OCSP_REQINFO, requestList), "requestList", onereq_accessor).sequence_of(),
    asn1::field(offsetof(OCSP_REQINFO, requestExtensions), "requestExtensions", X509_EXTENSION_item)
        .sequence_of()
        .explicit_tag(2)
        .optional(),
};
constexpr ASN1_ITEM reqinfo_item = asn1::sequence<OCSP_REQINFO>("OCSP_REQINFO", reqinfo_fields);
const ASN1_ITEM* reqinfo_accessor() { return &reqinfo_item; }

// The signature is optional, so an unsigned request is a complete record. The part to be signed is
// kept as a member of its own.
constexpr ASN1_TEMPLATE request_fields[] = {
    asn1::field(offsetof(OCSP_REQUEST, tbsRequest), "tbsRequest", reqinfo_accessor).embed(),
    asn1::field(offsetof(OCSP_REQUEST, optionalSignature), "optionalSignature", signature_accessor)
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM request_item = asn1::sequence<OCSP_REQUEST>("OCSP_REQUEST", request_fields);

// The response is an octet string whose content is a further encoding, and responseType names the
// kind. Decoding the outer record therefore does not decode the inner one.
constexpr ASN1_TEMPLATE respbytes_fields[] = {
    asn1::field(offsetof(OCSP_RESPBYTES, responseType), "responseType", ASN1_OBJECT_item),
    asn1::field(offsetof(OCSP_RESPBYTES, response), "response", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM respbytes_item =
    asn1::sequence<OCSP_RESPBYTES>("OCSP_RESPBYTES", respbytes_fields);
const ASN1_ITEM* respbytes_accessor() { return &respbytes_item; }

// The bytes are optional because a response with an error status, such as tryLater, carries no
// body. Code that reads responseBytes has to allow for its absence.
constexpr ASN1_TEMPLATE response_fields[] = {
    asn1::field(offsetof(OCSP_RESPONSE, responseStatus), "responseStatus", ASN1_ENUMERATED_item),
    asn1::field(offsetof(OCSP_RESPONSE, responseBytes), "responseBytes", respbytes_accessor)
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM response_item = asn1::sequence<OCSP_RESPONSE>("OCSP_RESPONSE", response_fields);

// The alternatives share the storage of the value union, and the type member records which one is
// held, so value may only be read after looking at type. The tags are explicit, which a name needs
// because it is a choice itself.
constexpr ASN1_TEMPLATE respid_alternatives[] = {
    asn1::field(offsetof(OCSP_RESPID, value.byName), "value.byName", X509_NAME_item)
        .explicit_tag(1),
    asn1::field(offsetof(OCSP_RESPID, value.byKey), "value.byKey", ASN1_OCTET_STRING_item)
        .explicit_tag(2),
};
constexpr ASN1_ITEM respid_item =
    asn1::choice<OCSP_RESPID>("OCSP_RESPID", offsetof(OCSP_RESPID, type), respid_alternatives);
const ASN1_ITEM* respid_accessor() { return &respid_item; }

constexpr ASN1_TEMPLATE revokedinfo_fields[] = {
    asn1::field(offsetof(OCSP_REVOKEDINFO, revocationTime), "revocationTime",
                ASN1_GENERALIZEDTIME_item),
    asn1::field(offsetof(OCSP_REVOKEDINFO, revocationReason), "revocationReason",
                ASN1_ENUMERATED_item)
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM revokedinfo_item =
    asn1::sequence<OCSP_REVOKEDINFO>("OCSP_REVOKEDINFO", revokedinfo_fields);
const ASN1_ITEM* revokedinfo_accessor() { return &revokedinfo_item; }

// The tags are implicit here, so each replaces the type's own tag instead of wrapping it: good is
// coded as 80 00 and unknown as 82 00, while revoked starts with A1 and goes on with the fields of
// the revocation record.
constexpr ASN1_TEMPLATE certstatus_alternatives[] = {
    asn1::field(offsetof(OCSP_CERTSTATUS, value.good), "value.good", ASN1_NULL_item)
        .implicit_tag(0),
    asn1::field(offsetof(OCSP_CERTSTATUS, value.revoked), "value.revoked", revokedinfo_accessor)
        .implicit_tag(1),
    asn1::field(offsetof(OCSP_CERTSTATUS, value.unknown), "value.unknown", ASN1_NULL_item)
        .implicit_tag(2),
};
constexpr ASN1_ITEM certstatus_item = asn1::choice<OCSP_CERTSTATUS>(
    "OCSP_CERTSTATUS", offsetof(OCSP_CERTSTATUS, type), certstatus_alternatives);
const ASN1_ITEM* certstatus_accessor() { return &certstatus_item; }

// An absent nextUpdate leaves a null pointer for the reader to handle. Its tag 0 and the tag 1 of
// the extensions keep the two optional members apart when only one is present.
constexpr ASN1_TEMPLATE singleresp_fields[] = {
    asn1::field(offsetof(OCSP_SINGLERESP, certId), "certId", certid_accessor),
    asn1::field(offsetof(OCSP_SINGLERESP, certStatus), "certStatus", certstatus_accessor),
    asn1::field(offsetof(OCSP_SINGLERESP, thisUpdate), "thisUpdate", ASN1_GENERALIZEDTIME_item),
    asn1::field(offsetof(OCSP_SINGLERESP, nextUpdate), "nextUpdate", ASN1_GENERALIZEDTIME_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(OCSP_SINGLERESP, singleExtensions), "singleExtensions",
                X509_EXTENSION_item)
        .sequence_of()
        .explicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM singleresp_item =
    asn1::sequence<OCSP_SINGLERESP>("OCSP_SINGLERESP", singleresp_fields);
const ASN1_ITEM* singleresp_accessor() { return &singleresp_item; }

// The version has tag 0 and the responder identifier has tag 1 or 2, so the first tag shows
// whether the version was left out. Tag 1 can serve again for the extensions, since the untagged
// producedAt and responses stand in between.
constexpr ASN1_TEMPLATE respdata_fields[] = {
    asn1::field(offsetof(OCSP_RESPDATA, version), "version", ASN1_INTEGER_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(OCSP_RESPDATA, responderId), "responderId", respid_accessor).embed(),
    asn1::field(offsetof(OCSP_RESPDATA, producedAt), "producedAt", ASN1_GENERALIZEDTIME_item),
    asn1::field(offsetof(OCSP_RESPDATA, responses), "responses", singleresp_accessor).sequence_of(),
    asn1::field(offsetof(OCSP_RESPDATA, responseExtensions), "responseExtensions",
                X509_EXTENSION_item)
        .sequence_of()
        .explicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM respdata_item = asn1::sequence<OCSP_RESPDATA>("OCSP_RESPDATA", respdata_fields);
const ASN1_ITEM* respdata_accessor() { return &respdata_item; }

// The last three fields match those of OCSP_SIGNATURE but belong directly to this sequence;
// wrapping them in that record would add a level to the coding.
constexpr ASN1_TEMPLATE basicresp_fields[] = {
    asn1::field(offsetof(OCSP_BASICRESP, tbsResponseData), "tbsResponseData", respdata_accessor)
        .embed(),
    asn1::field(offsetof(OCSP_BASICRESP, signatureAlgorithm), "signatureAlgorithm", X509_ALGOR_item)
        .embed(),
    asn1::field(offsetof(OCSP_BASICRESP, signature), "signature", ASN1_BIT_STRING_item),
    asn1::field(offsetof(OCSP_BASICRESP, certs), "certs", X509_item)
        .sequence_of()
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM basicresp_item =
    asn1::sequence<OCSP_BASICRESP>("OCSP_BASICRESP", basicresp_fields);

// Each member is optional with its own tag, so any subset can be coded, even the empty sequence 30
// 00.
constexpr ASN1_TEMPLATE crlid_fields[] = {
    asn1::field(offsetof(OCSP_CRLID, crlUrl), "crlUrl", ASN1_IA5STRING_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(OCSP_CRLID, crlNum), "crlNum", ASN1_INTEGER_item)
        .explicit_tag(1)
        .optional(),
    asn1::field(offsetof(OCSP_CRLID, crlTime), "crlTime", ASN1_GENERALIZEDTIME_item)
        .explicit_tag(2)
        .optional(),
};
constexpr ASN1_ITEM crlid_item = asn1::sequence<OCSP_CRLID>("OCSP_CRLID", crlid_fields);

// The locator list needs no tag although it is optional: it comes last, so its absence shows as
// the end of the sequence.
constexpr ASN1_TEMPLATE serviceloc_fields[] = {
    asn1::field(offsetof(OCSP_SERVICELOC, issuer), "issuer", X509_NAME_item),
    asn1::field(offsetof(OCSP_SERVICELOC, locator), "locator", ACCESS_DESCRIPTION_item)
        .sequence_of()
        .optional(),
};
constexpr ASN1_ITEM serviceloc_item =
    asn1::sequence<OCSP_SERVICELOC>("OCSP_SERVICELOC", serviceloc_fields);

}  // namespace

// The type named here has to be the one its item was built from, as the item's offsets are those
// of that struct.
QZ_ASN1_RECORD_OPERATIONS(OCSP_SIGNATURE, signature_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_CERTID, certid_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_ONEREQ, onereq_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_REQINFO, reqinfo_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_REQUEST, request_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_RESPBYTES, respbytes_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_RESPONSE, response_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_RESPID, respid_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_REVOKEDINFO, revokedinfo_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_CERTSTATUS, certstatus_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_SINGLERESP, singleresp_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_RESPDATA, respdata_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_BASICRESP, basicresp_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_CRLID, crlid_item)
QZ_ASN1_RECORD_OPERATIONS(OCSP_SERVICELOC, serviceloc_item)

extern "C" OCSP_CERTID* OCSP_CERTID_dup(OCSP_CERTID* id) {
  // The item drives the copy, so it covers the members listed in certid_fields. The caller owns
  // the new record.
  return static_cast<OCSP_CERTID*>(ASN1_item_dup(&certid_item, id));
}
