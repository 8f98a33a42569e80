// The time-stamp records and their coding; a decoded response carries the
// decoded contents of its token.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/asn1t.h"
#include "tolvane/ts.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_asn1";

// Keeps the library code and the source path in one place, so callers give only a function code
// and a reason code.
void raise(int func, int reason) { err_raise(ERR_LIB_TS, func, reason, source_path); }

// The order of the entries is the order of the fields in the encoded sequence. Moving an entry
// changes the coding even though offsetof still finds the right member.
constexpr ASN1_TEMPLATE msg_imprint_fields[] = {
    asn1::field(offsetof(TS_MSG_IMPRINT, hash_algo), "hash_algo", X509_ALGOR_item),
    asn1::field(offsetof(TS_MSG_IMPRINT, hashed_msg), "hashed_msg", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM msg_imprint_record =
    asn1::sequence<TS_MSG_IMPRINT>("TS_MSG_IMPRINT", msg_imprint_fields);
// A field table names the item of a nested record through a function, just as it does with
// X509_ALGOR_item, so a record that others embed needs such a wrapper. req_fields and
// tst_info_fields both use this one.
const ASN1_ITEM* msg_imprint_item() { return &msg_imprint_record; }

// The first two fields are mandatory and the rest may be missing. An absent pointer field decodes
// to null, so readers of policy_id, nonce and extensions must allow for that, while an absent
// cert_req reads as false.
constexpr ASN1_TEMPLATE req_fields[] = {
    asn1::field(offsetof(TS_REQ, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(TS_REQ, msg_imprint), "msg_imprint", msg_imprint_item),
    asn1::field(offsetof(TS_REQ, policy_id), "policy_id", ASN1_OBJECT_item).optional(),
    asn1::field(offsetof(TS_REQ, nonce), "nonce", ASN1_INTEGER_item).optional(),
    asn1::field(offsetof(TS_REQ, cert_req), "cert_req", ASN1_FBOOLEAN_item).optional(),
    asn1::field(offsetof(TS_REQ, extensions), "extensions", X509_EXTENSION_item)
        .sequence_of()
        .implicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM req_record = asn1::sequence<TS_REQ>("TS_REQ", req_fields);

// All three members are plain integers and all are optional, so the tags are what tells them
// apart. An accuracy that holds only micros is a sequence with a single element tagged 1, which
// cannot be mistaken for seconds or millis.
constexpr ASN1_TEMPLATE accuracy_fields[] = {
    asn1::field(offsetof(TS_ACCURACY, seconds), "seconds", ASN1_INTEGER_item).optional(),
    asn1::field(offsetof(TS_ACCURACY, millis), "millis", ASN1_INTEGER_item)
        .implicit_tag(0)
        .optional(),
    asn1::field(offsetof(TS_ACCURACY, micros), "micros", ASN1_INTEGER_item)
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM accuracy_record = asn1::sequence<TS_ACCURACY>("TS_ACCURACY", accuracy_fields);
const ASN1_ITEM* accuracy_item() { return &accuracy_record; }

// tsa is tagged explicitly because a GENERAL_NAME is a choice, whose own tag says which
// alternative is present and must not be replaced. The extensions take tag 1 here, not 0 as in the
// request, since tsa already uses 0.
constexpr ASN1_TEMPLATE tst_info_fields[] = {
    asn1::field(offsetof(TS_TST_INFO, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(TS_TST_INFO, policy_id), "policy_id", ASN1_OBJECT_item),
    asn1::field(offsetof(TS_TST_INFO, msg_imprint), "msg_imprint", msg_imprint_item),
    asn1::field(offsetof(TS_TST_INFO, serial), "serial", ASN1_INTEGER_item),
    asn1::field(offsetof(TS_TST_INFO, time), "time", ASN1_GENERALIZEDTIME_item),
    asn1::field(offsetof(TS_TST_INFO, accuracy), "accuracy", accuracy_item).optional(),
    asn1::field(offsetof(TS_TST_INFO, ordering), "ordering", ASN1_FBOOLEAN_item).optional(),
    asn1::field(offsetof(TS_TST_INFO, nonce), "nonce", ASN1_INTEGER_item).optional(),
    asn1::field(offsetof(TS_TST_INFO, tsa), "tsa", GENERAL_NAME_item).explicit_tag(0).optional(),
    asn1::field(offsetof(TS_TST_INFO, extensions), "extensions", X509_EXTENSION_item)
        .sequence_of()
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM tst_info_record = asn1::sequence<TS_TST_INFO>("TS_TST_INFO", tst_info_fields);

// The two optional fields need no tags, because a sequence and a bit string already differ in
// their universal tags.
constexpr ASN1_TEMPLATE status_info_fields[] = {
    asn1::field(offsetof(TS_STATUS_INFO, status), "status", ASN1_INTEGER_item),
    asn1::field(offsetof(TS_STATUS_INFO, text), "text", ASN1_UTF8STRING_item)
        .sequence_of()
        .optional(),
    asn1::field(offsetof(TS_STATUS_INFO, failure_info), "failure_info", ASN1_BIT_STRING_item)
        .optional(),
};
constexpr ASN1_ITEM status_info_record =
    asn1::sequence<TS_STATUS_INFO>("TS_STATUS_INFO", status_info_fields);
const ASN1_ITEM* status_info_item() { return &status_info_record; }

// A granted status needs a token and any other status forbids one.
int check_response(TS_RESP* resp) {
  const long status = ASN1_INTEGER_get(resp->status_info->status);
  const bool granted = status == TS_STATUS_GRANTED || status == TS_STATUS_GRANTED_WITH_MODS;
  // A missing token is the normal form of a refusal. A rejected status without a token therefore
  // passes, while a granted one without a token makes the decode fail.
  if (resp->token == nullptr) {
    if (granted) raise(TS_F_TS_RESP_SET_TST_INFO, TS_R_TOKEN_NOT_PRESENT);
    return granted ? 0 : 1;
  }
  if (!granted) {
    raise(TS_F_TS_RESP_SET_TST_INFO, TS_R_TOKEN_PRESENT);
    return 0;
  }
  // The record being decoded into may already hold contents from an earlier decode. They are
  // released first, and a new record has null here from ASN1_OP_NEW_POST.
  TS_TST_INFO_free(resp->tst_info);
  resp->tst_info = PKCS7_to_TS_TST_INFO(resp->token);
  // PKCS7_to_TS_TST_INFO has raised its own reason by now, or the decoder has. This error is added
  // on top to show that the failure came from a response.
  if (resp->tst_info == nullptr) {
    raise(TS_F_TS_RESP_SET_TST_INFO, TS_R_PKCS7_TO_TS_TST_INFO_FAILED);
    return 0;
  }
  return 1;
}

// Looks after tst_info, the one member of TS_RESP that resp_fields does not describe. A return of
// 0 makes the surrounding operation fail, which is how check_response rejects a response that is
// well formed but inconsistent.
int response_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* resp = *reinterpret_cast<TS_RESP**>(pval);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      resp->tst_info = nullptr;
      return 1;
    case ASN1_OP_FREE_POST:
      // The struct itself must still be allocated at this point, since the pointer is read from
      // it. Without this step the decoded contents would leak, because the templates do not know
      // the member.
      TS_TST_INFO_free(resp->tst_info);
      return 1;
    case ASN1_OP_D2I_POST:
      return check_response(resp);
    default:
      return 1;
  }
}

constexpr ASN1_AUX response_aux = asn1::aux(0, response_cb);
constexpr ASN1_TEMPLATE resp_fields[] = {
    asn1::field(offsetof(TS_RESP, status_info), "status_info", status_info_item),
    asn1::field(offsetof(TS_RESP, token), "token", PKCS7_item).optional(),
};
// tst_info is left out of the fields on purpose of the coding: only the status and the token are
// written, and the contents are rebuilt from the token on decoding. The aux entry is what connects
// response_cb to this record.
constexpr ASN1_ITEM resp_record = asn1::sequence<TS_RESP>("TS_RESP", resp_fields, &response_aux);

}  // namespace

// ASN1_item_dup copies by encoding and decoding again. Duplicating a TS_RESP therefore runs
// check_response on the copy, and the copy gets its own tst_info decoded from its own token.
#define QZ_TS_RECORD(NAME, item)        \
  QZ_ASN1_RECORD_OPERATIONS(NAME, item) \
  extern "C" NAME* NAME##_dup(NAME* a) { return static_cast<NAME*>(ASN1_item_dup(&item, a)); }
// Used for the records that are read or written on their own. TS_ACCURACY and TS_STATUS_INFO,
// which are parts of larger records here, do without it.
#define QZ_TS_RECORD_BIO(NAME, item)                             \
  extern "C" NAME* d2i_##NAME##_bio(BIO* bio, NAME** a) {        \
    return static_cast<NAME*>(ASN1_item_d2i_bio(&item, bio, a)); \
  }                                                              \
  extern "C" int i2d_##NAME##_bio(BIO* bio, NAME* a) { return ASN1_item_i2d_bio(&item, bio, a); }

QZ_TS_RECORD(TS_MSG_IMPRINT, msg_imprint_record)
QZ_TS_RECORD_BIO(TS_MSG_IMPRINT, msg_imprint_record)
QZ_TS_RECORD(TS_REQ, req_record)
QZ_TS_RECORD_BIO(TS_REQ, req_record)
QZ_TS_RECORD(TS_ACCURACY, accuracy_record)
QZ_TS_RECORD(TS_TST_INFO, tst_info_record)
QZ_TS_RECORD_BIO(TS_TST_INFO, tst_info_record)
QZ_TS_RECORD(TS_STATUS_INFO, status_info_record)
QZ_TS_RECORD(TS_RESP, resp_record)
QZ_TS_RECORD_BIO(TS_RESP, resp_record)

extern "C" TS_TST_INFO* PKCS7_to_TS_TST_INFO(PKCS7* token) {
  // token->d is a union, so d.sign may be read only once the type is known to be signed data.
  if (!PKCS7_type_is_signed(token)) {
    raise(TS_F_PKCS7_TO_TS_TST_INFO, TS_R_BAD_PKCS7_TYPE);
    return nullptr;
  }
  // Detached data carries a signature without the signed content, which would leave nothing to
  // decode below.
  if (PKCS7_get_detached(token)) {
    raise(TS_F_PKCS7_TO_TS_TST_INFO, TS_R_DETACHED_CONTENT);
    return nullptr;
  }
  PKCS7* inner = token->d.sign->contents;
  if (OBJ_obj2nid(inner->type) != NID_id_smime_ct_TSTInfo) {
    raise(TS_F_PKCS7_TO_TS_TST_INFO, TS_R_BAD_PKCS7_TYPE);
    return nullptr;
  }
  // PKCS7 has no built-in member for this content type, so the content sits in d.other as a
  // generic value. It has to be an octet string, whose bytes are the encoded TS_TST_INFO.
  const ASN1_TYPE* any = inner->d.other;
  if (any == nullptr || any->type != V_ASN1_OCTET_STRING) {
    raise(TS_F_PKCS7_TO_TS_TST_INFO, TS_R_BAD_TYPE);
    return nullptr;
  }
  const ASN1_OCTET_STRING* der = any->value.octet_string;
  // The decoder moves the pointer it is given past what it has read. A local copy keeps der->data
  // at the start of the token's buffer.
  const unsigned char* p = der->data;
  // The null first argument asks for a new record, which the caller owns and must free. It does
  // not depend on the token afterwards.
  return d2i_TS_TST_INFO(nullptr, &p, der->length);
}
