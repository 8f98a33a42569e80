// The PKCS#7 records and their coding, with the item callbacks that hook
// streaming and the release of keys and certificates into the engine.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/pkcs7.h"

namespace {

// Streaming: the content string is filled by the encoder, through the
// chain that content processing builds.
int pkcs7_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void* exarg) {
  // exarg is read as stream arguments only in the stream and detached cases; the other operations
  // reach the default without touching sarg.
  auto* sarg = static_cast<ASN1_STREAM_ARG*>(exarg);
  PKCS7* p7 = *reinterpret_cast<PKCS7**>(pval);
  switch (operation) {
    case ASN1_OP_STREAM_PRE:
      // Streaming must first prepare the content string and learn its boundary; the fallthrough
      // then builds the same chain that detached output needs.
      if (PKCS7_stream(&sarg->boundary, p7) <= 0) return 0;
      [[fallthrough]];
    case ASN1_OP_DETACHED_PRE:
      // The chain is built on top of sarg->out, so what the caller writes to ndef_bio passes the
      // digest and cipher filters before it reaches the output.
      sarg->ndef_bio = PKCS7_dataInit(p7, sarg->out);
      return sarg->ndef_bio != nullptr;
    case ASN1_OP_STREAM_POST:
    case ASN1_OP_DETACHED_POST:
      // Runs once the content has gone through the chain, since only then are the digests complete
      // and the fields that depend on them can be filled in.
      return PKCS7_dataFinal(p7, sarg->ndef_bio) > 0;
    default:
      // 1 lets the engine carry on with its own handling of an operation that needs nothing extra
      // here.
      return 1;
  }
}

// pkey is not among the signer info templates, so the engine does not know of it and would leak
// its reference. The post-free step comes after the templated fields are released but while the
// structure itself can still be read.
int signer_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  if (operation == ASN1_OP_FREE_POST) EVP_PKEY_free((*reinterpret_cast<PKCS7_SIGNER_INFO**>(pval))->pkey);
  return 1;
}

// The same arrangement for the recipient's certificate, which is also held outside the templates
// and is never encoded.
int recip_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  if (operation == ASN1_OP_FREE_POST) X509_free((*reinterpret_cast<PKCS7_RECIP_INFO**>(pval))->cert);
  return 1;
}

constexpr ASN1_AUX pkcs7_aux = asn1::aux(0, pkcs7_cb);
constexpr ASN1_AUX signer_info_aux = asn1::aux(0, signer_info_cb);
constexpr ASN1_AUX recip_info_aux = asn1::aux(0, recip_info_cb);

// Declared ahead because the records are recursive: a PKCS7 may hold signed data, whose contents
// are again a PKCS7. Templates name items by function, which lets such a cycle be written down.
const ASN1_ITEM* signed_item();
const ASN1_ITEM* envelope_item();
const ASN1_ITEM* sign_envelope_item();
const ASN1_ITEM* digest_item();
const ASN1_ITEM* encrypt_item();
const ASN1_ITEM* pkcs7_item();

// The content by type; the six PKCS#7 types may be written streaming.
constexpr ASN1_ADB_TABLE content_rows[] = {
    {NID_pkcs7_data,
     asn1::field(offsetof(PKCS7, d.data), "d.data", ASN1_OCTET_STRING_NDEF_item).explicit_tag(0).optional().ndef()},
    {NID_pkcs7_signedData,
     asn1::field(offsetof(PKCS7, d.sign), "d.sign", signed_item).explicit_tag(0).optional().ndef()},
    {NID_pkcs7_envelopedData,
     asn1::field(offsetof(PKCS7, d.enveloped), "d.enveloped", envelope_item).explicit_tag(0).optional().ndef()},
    {NID_pkcs7_signedAndEnvelopedData,
     asn1::field(offsetof(PKCS7, d.signed_and_enveloped), "d.signed_and_enveloped", sign_envelope_item)
         .explicit_tag(0)
         .optional()
         .ndef()},
    {NID_pkcs7_digestData,
     asn1::field(offsetof(PKCS7, d.digest), "d.digest", digest_item).explicit_tag(0).optional().ndef()},
    {NID_pkcs7_encryptedData,
     asn1::field(offsetof(PKCS7, d.encrypted), "d.encrypted", encrypt_item).explicit_tag(0).optional().ndef()},
};
// Serves each content type without a row above. It carries no ndef flag, so such content is not
// streamed.
constexpr ASN1_TEMPLATE content_other =
    asn1::field(offsetof(PKCS7, d.other), "d.other", ASN1_ANY_item).explicit_tag(0).optional();
// The row is picked by the NID of the object in type. With NID_pkcs7_signedData the content is
// coded as a PKCS7_SIGNED through d.sign; an unlisted type goes through d.other as an ANY.
constexpr ASN1_ADB content_adb = asn1::adb(offsetof(PKCS7, type), content_rows, &content_other);
const ASN1_ITEM* content_adb_item() { return asn1::adb_item(&content_adb); }

// type has to stay ahead of the content: decoding runs in this order, and the selector can choose
// a content template only once type is filled in.
constexpr ASN1_TEMPLATE pkcs7_fields[] = {
    asn1::field(offsetof(PKCS7, type), "type", ASN1_OBJECT_item),
    asn1::adb_field("PKCS7", content_adb_item),
};
// The ndef form permits indefinite-length coding, needed when the content's length is not known as
// the header is written. The enclosing records have to permit it as well, because their lengths
// depend on the inner one.
constexpr ASN1_ITEM pkcs7_record = asn1::ndef_sequence<PKCS7>("PKCS7", pkcs7_fields, &pkcs7_aux);
const ASN1_ITEM* pkcs7_item() { return &pkcs7_record; }

constexpr ASN1_TEMPLATE issuer_and_serial_fields[] = {
    asn1::field(offsetof(PKCS7_ISSUER_AND_SERIAL, issuer), "issuer", X509_NAME_item),
    asn1::field(offsetof(PKCS7_ISSUER_AND_SERIAL, serial), "serial", ASN1_INTEGER_item),
};
// A plain sequence without callbacks: both members are templated, so the engine creates and frees
// them unaided.
constexpr ASN1_ITEM issuer_and_serial_record =
    asn1::sequence<PKCS7_ISSUER_AND_SERIAL>("PKCS7_ISSUER_AND_SERIAL", issuer_and_serial_fields);
const ASN1_ITEM* issuer_and_serial_item() { return &issuer_and_serial_record; }

// Template order is the order on the wire, whatever the order of the structure's members. The two
// attribute lists are told apart by their tags: [0] for the authenticated ones and [1] for the
// others.
constexpr ASN1_TEMPLATE signer_info_fields[] = {
    asn1::field(offsetof(PKCS7_SIGNER_INFO, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_SIGNER_INFO, issuer_and_serial), "issuer_and_serial", issuer_and_serial_item),
    asn1::field(offsetof(PKCS7_SIGNER_INFO, digest_alg), "digest_alg", X509_ALGOR_item),
    // Written in list order: signing puts the list in DER order first.
    asn1::field(offsetof(PKCS7_SIGNER_INFO, auth_attr), "auth_attr", X509_ATTRIBUTE_item)
        .sequence_of()
        .implicit_tag(0)
        .optional(),
    asn1::field(offsetof(PKCS7_SIGNER_INFO, digest_enc_alg), "digest_enc_alg", X509_ALGOR_item),
    asn1::field(offsetof(PKCS7_SIGNER_INFO, enc_digest), "enc_digest", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(PKCS7_SIGNER_INFO, unauth_attr), "unauth_attr", X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(1)
        .optional(),
};
// The aux record is what ties signer_info_cb to this item; without it the reference in pkey would
// outlive the signer info.
constexpr ASN1_ITEM signer_info_record =
    asn1::sequence<PKCS7_SIGNER_INFO>("PKCS7_SIGNER_INFO", signer_info_fields, &signer_info_aux);
const ASN1_ITEM* signer_info_item() { return &signer_info_record; }

// cert is left out on purpose of coding: a recipient is identified on the wire by issuer and
// serial, so a decoded record gets no certificate from here.
constexpr ASN1_TEMPLATE recip_info_fields[] = {
    asn1::field(offsetof(PKCS7_RECIP_INFO, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_RECIP_INFO, issuer_and_serial), "issuer_and_serial", issuer_and_serial_item),
    asn1::field(offsetof(PKCS7_RECIP_INFO, key_enc_algor), "key_enc_algor", X509_ALGOR_item),
    asn1::field(offsetof(PKCS7_RECIP_INFO, enc_key), "enc_key", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM recip_info_record =
    asn1::sequence<PKCS7_RECIP_INFO>("PKCS7_RECIP_INFO", recip_info_fields, &recip_info_aux);
const ASN1_ITEM* recip_info_item() { return &recip_info_record; }

// md_algs precedes contents, which lets a reader set up its digests before the content arrives and
// hash it in one pass. The signer infos come last, when the digests they depend on are known.
constexpr ASN1_TEMPLATE signed_fields[] = {
    asn1::field(offsetof(PKCS7_SIGNED, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_SIGNED, md_algs), "md_algs", X509_ALGOR_item).set_of(),
    asn1::field(offsetof(PKCS7_SIGNED, contents), "contents", pkcs7_item),
    // Certificates keep the sender's order.
    asn1::field(offsetof(PKCS7_SIGNED, cert), "cert", X509_item).sequence_of().implicit_tag(0).optional(),
    asn1::field(offsetof(PKCS7_SIGNED, crl), "crl", X509_CRL_item).set_of().implicit_tag(1).optional(),
    asn1::field(offsetof(PKCS7_SIGNED, signer_info), "signer_info", signer_info_item).set_of(),
};
constexpr ASN1_ITEM signed_record = asn1::ndef_sequence<PKCS7_SIGNED>("PKCS7_SIGNED", signed_fields);
const ASN1_ITEM* signed_item() { return &signed_record; }

// The cipher member that the encrypting chain uses has no template. It is therefore not written,
// and decoding does not set it; a reader has to derive the cipher from algorithm. enc_data is
// optional, so it may be null after decoding.
constexpr ASN1_TEMPLATE enc_content_fields[] = {
    asn1::field(offsetof(PKCS7_ENC_CONTENT, content_type), "content_type", ASN1_OBJECT_item),
    asn1::field(offsetof(PKCS7_ENC_CONTENT, algorithm), "algorithm", X509_ALGOR_item),
    asn1::field(offsetof(PKCS7_ENC_CONTENT, enc_data), "enc_data", ASN1_OCTET_STRING_NDEF_item)
        .implicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM enc_content_record =
    asn1::ndef_sequence<PKCS7_ENC_CONTENT>("PKCS7_ENC_CONTENT", enc_content_fields);
const ASN1_ITEM* enc_content_item() { return &enc_content_record; }

// Each recipient info carries its own wrapped copy of the one content key, and the set precedes
// the encrypted content so that the key can be recovered before the data is read.
constexpr ASN1_TEMPLATE envelope_fields[] = {
    asn1::field(offsetof(PKCS7_ENVELOPE, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_ENVELOPE, recipientinfo), "recipientinfo", recip_info_item).set_of(),
    asn1::field(offsetof(PKCS7_ENVELOPE, enc_data), "enc_data", enc_content_item),
};
constexpr ASN1_ITEM envelope_record = asn1::ndef_sequence<PKCS7_ENVELOPE>("PKCS7_ENVELOPE", envelope_fields);
const ASN1_ITEM* envelope_item() { return &envelope_record; }

// Combines the members of signed and enveloped data. Unlike in PKCS7_SIGNED, cert is a SET OF
// here, so encoding sorts the certificates instead of keeping the order of the list.
constexpr ASN1_TEMPLATE sign_envelope_fields[] = {
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, recipientinfo), "recipientinfo", recip_info_item).set_of(),
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, md_algs), "md_algs", X509_ALGOR_item).set_of(),
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, enc_data), "enc_data", enc_content_item),
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, cert), "cert", X509_item).set_of().implicit_tag(0).optional(),
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, crl), "crl", X509_CRL_item).set_of().implicit_tag(1).optional(),
    asn1::field(offsetof(PKCS7_SIGN_ENVELOPE, signer_info), "signer_info", signer_info_item).set_of(),
};
constexpr ASN1_ITEM sign_envelope_record =
    asn1::ndef_sequence<PKCS7_SIGN_ENVELOPE>("PKCS7_SIGN_ENVELOPE", sign_envelope_fields);
const ASN1_ITEM* sign_envelope_item() { return &sign_envelope_record; }

// There is no recipient list in this record, so the content key has to be agreed outside the
// message.
constexpr ASN1_TEMPLATE encrypt_fields[] = {
    asn1::field(offsetof(PKCS7_ENCRYPT, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_ENCRYPT, enc_data), "enc_data", enc_content_item),
};
constexpr ASN1_ITEM encrypt_record = asn1::ndef_sequence<PKCS7_ENCRYPT>("PKCS7_ENCRYPT", encrypt_fields);
const ASN1_ITEM* encrypt_item() { return &encrypt_record; }

// The digest follows the contents it covers, so it can be computed while they are being written.
// contents is a whole PKCS7 and goes through the type selector again.
constexpr ASN1_TEMPLATE digest_fields[] = {
    asn1::field(offsetof(PKCS7_DIGEST, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(PKCS7_DIGEST, md), "md", X509_ALGOR_item),
    asn1::field(offsetof(PKCS7_DIGEST, contents), "contents", pkcs7_item),
    asn1::field(offsetof(PKCS7_DIGEST, digest), "digest", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM digest_record = asn1::ndef_sequence<PKCS7_DIGEST>("PKCS7_DIGEST", digest_fields);
const ASN1_ITEM* digest_item() { return &digest_record; }

// Signing writes the attributes in DER order and reorders the list to it;
// verification digests them in the order they arrived.
constexpr ASN1_TEMPLATE attr_sign_template =
    asn1::field(0, "PKCS7_ATTRIBUTES", X509_ATTRIBUTE_item).set_of_ordered();
// An item that is a bare template codes the attribute list itself rather than a structure that
// holds it, hence the offset of 0.
constexpr ASN1_ITEM attr_sign_record = asn1::item_template("PKCS7_ATTR_SIGN", &attr_sign_template);
constexpr ASN1_TEMPLATE attr_verify_template =
    asn1::field(0, "PKCS7_ATTRIBUTES", X509_ATTRIBUTE_item).sequence_of().implicit_tag(V_ASN1_SET, ASN1_TFLG_UNIVERSAL);
// The implicit universal tag gives the list the SET header while the elements keep their order:
// the first byte is 0x31, not the 0x30 of a SEQUENCE. Inside the message the same list starts with
// the [0] tag, 0xA0, so the message's own bytes cannot be digested as they stand.
constexpr ASN1_ITEM attr_verify_record = asn1::item_template("PKCS7_ATTR_VERIFY", &attr_verify_template);

}  // namespace

// Generates the C entry points for one record: item, new, free, d2i and i2d. All five use the same
// item, so allocation, release and coding agree on the fields and callbacks.
#define QZ_PKCS7_RECORD(NAME, ITEM)                                                                       \
  extern "C" const ASN1_ITEM* NAME##_item(void) { return ITEM(); }                                        \
  extern "C" NAME* NAME##_new(void) { return asn1::make<NAME>(ITEM()); }                                  \
  extern "C" void NAME##_free(NAME* a) { asn1::release(a, ITEM()); }                                      \
  extern "C" NAME* d2i_##NAME(NAME** a, const unsigned char** in, long len) {                             \
    return asn1::d2i(a, in, len, ITEM());                                                                 \
  }                                                                                                       \
  extern "C" int i2d_##NAME(NAME* a, unsigned char** out) { return asn1::i2d(a, out, ITEM()); }

// NAME must be the structure's type as well as the prefix of its functions, as the macro uses it
// for both.
QZ_PKCS7_RECORD(PKCS7, pkcs7_item)
QZ_PKCS7_RECORD(PKCS7_SIGNED, signed_item)
QZ_PKCS7_RECORD(PKCS7_SIGNER_INFO, signer_info_item)
QZ_PKCS7_RECORD(PKCS7_ISSUER_AND_SERIAL, issuer_and_serial_item)
QZ_PKCS7_RECORD(PKCS7_ENVELOPE, envelope_item)
QZ_PKCS7_RECORD(PKCS7_RECIP_INFO, recip_info_item)
QZ_PKCS7_RECORD(PKCS7_ENC_CONTENT, enc_content_item)
QZ_PKCS7_RECORD(PKCS7_SIGN_ENVELOPE, sign_envelope_item)
QZ_PKCS7_RECORD(PKCS7_ENCRYPT, encrypt_item)
QZ_PKCS7_RECORD(PKCS7_DIGEST, digest_item)

#undef QZ_PKCS7_RECORD

extern "C" const ASN1_ITEM* PKCS7_ATTR_SIGN_item(void) { return &attr_sign_record; }
// Only the item is exported; callers pass it to the generic coding functions together with the
// attribute list.
extern "C" const ASN1_ITEM* PKCS7_ATTR_VERIFY_item(void) { return &attr_verify_record; }

// Uses the same item as i2d_PKCS7 but asks for indefinite-length coding where the templates carry
// the ndef flag; the other fields keep definite lengths.
extern "C" int i2d_PKCS7_NDEF(PKCS7* a, unsigned char** out) {
  return ASN1_item_ndef_i2d(reinterpret_cast<ASN1_VALUE*>(a), out, pkcs7_item());
}

// The copy is made by encoding and decoding again, so what has no template does not carry over: a
// signer's pkey, a recipient's cert and the cipher of encrypted content.
extern "C" PKCS7* PKCS7_dup(PKCS7* p7) { return static_cast<PKCS7*>(ASN1_item_dup(pkcs7_item(), p7)); }

extern "C" int PKCS7_print_ctx(BIO* out, PKCS7* x, int indent, const ASN1_PCTX* pctx) {
  return ASN1_item_print(out, reinterpret_cast<ASN1_VALUE*>(x), indent, pkcs7_item(), pctx);
}
