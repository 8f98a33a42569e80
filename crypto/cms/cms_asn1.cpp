// The CMS records and their coding, with the item callbacks that release
// the records' memory-only fields and hook streaming into the engine.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/cms/cms_local.h"
#include "tolvane/crypto.h"

namespace {

// Describes the CMS records as constant tables that a generic ASN.1 engine uses to create, free,
// decode and encode them. A field table gives offsets, tags and item accessors, an item wraps that
// table, and accessor functions at the end publish the items; tables refer to one another through
// such accessors. Callbacks attached to some items handle what the tables don't describe: keys,
// certificates and contexts that are not encoded, and the chain that content passes through while
// streaming. Records that may be written with indefinite length use the ndef forms.
constexpr const char source_path[] = "crypto/cms/cms_asn1";

// The engine passes the address of the record pointer under a generic type, and this casts it
// back. Nothing checks T, so a callback has to name the type of the item it is attached to.
template <class T>
T* record(ASN1_VALUE** pval) {
  return *reinterpret_cast<T**>(pval);
}

// The three pointers freed here have no entry in signer_info_fields, so the engine does not know
// of them and they would leak without this callback.
int signer_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  if (operation == ASN1_OP_FREE_POST) {
    auto* si = record<CMS_SignerInfo>(pval);
    EVP_PKEY_free(si->pkey);
    X509_free(si->signer);
    EVP_MD_CTX_free(si->md_ctx);
  }
  return 1;
}

// pkey is likewise absent from encrypted_key_fields, so its release falls to this callback.
int encrypted_key_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  if (operation == ASN1_OP_FREE_POST) EVP_PKEY_free(record<CMS_RecipientEncryptedKey>(pval)->pkey);
  return 1;
}

// Ties the wrapping context to the life of the record: it is made when the record is created and
// freed with it, so a successfully created record starts with a usable wrap_ctx.
int kari_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* kari = record<CMS_KeyAgreeRecipientInfo>(pval);
  if (operation == ASN1_OP_NEW_POST) {
    kari->wrap_ctx = EVP_CIPHER_CTX_new();
    if (kari->wrap_ctx == nullptr) return 0;
    // The EVP layer refuses key-wrap ciphers on a context that does not carry this flag.
    EVP_CIPHER_CTX_set_flags(kari->wrap_ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // Set to null so that a record which never gets a key context passes null, not an
    // indeterminate pointer, to the free call below.
    kari->pkey_ctx = nullptr;
  } else if (operation == ASN1_OP_FREE_POST) {
    EVP_PKEY_CTX_free(kari->pkey_ctx);
    EVP_CIPHER_CTX_free(kari->wrap_ctx);
  }
  return 1;
}

// The bytes are wiped before the memory is given back, since freeing alone could leave them
// readable in the heap. A null secret is skipped whatever its length says.
void release_secret(unsigned char* secret, size_t len) {
  if (secret == nullptr) return;
  TOLVANE_cleanse(secret, len);
  CRYPTO_free(secret, source_path, __LINE__);
}

// Runs before the fields are freed, unlike the release callbacks above: these pointers sit inside
// the arm's own record, reached through ri->d, and that record is gone once the engine has
// released the arm.
int recipient_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  if (operation != ASN1_OP_FREE_PRE) return 1;
  auto* ri = record<CMS_RecipientInfo>(pval);
  // d is a union, so type decides which member may be read.
  switch (ri->type) {
    case CMS_RECIPINFO_TRANS:
      EVP_PKEY_free(ri->d.ktri->pkey);
      X509_free(ri->d.ktri->recipient);
      EVP_PKEY_CTX_free(ri->d.ktri->pkey_ctx);
      break;
    case CMS_RECIPINFO_KEK:
      release_secret(ri->d.kekri->key, ri->d.kekri->keylen);
      break;
    case CMS_RECIPINFO_PASS:
      release_secret(ri->d.pwri->pass, ri->d.pwri->passlen);
      break;
    // Key-agreement recipients end up here because kari_cb, attached to their own item, frees
    // their contexts.
    default:
      break;
  }
  return 1;
}

// Streaming: the content string is filled by the encoder, through the
// chain that content processing builds.
int content_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void* exarg) {
  // sarg is read in the streaming and detached cases alone; other operations reach the default
  // without touching it.
  auto* sarg = static_cast<ASN1_STREAM_ARG*>(exarg);
  auto* cms = record<CMS_ContentInfo>(pval);
  switch (operation) {
    case ASN1_OP_STREAM_PRE:
      // Streaming writes the content through the chain as well.
      if (CMS_stream(&sarg->boundary, cms) <= 0) return 0;
      // A streaming write needs the same chain as a detached one. If CMS_stream fails, the
      // function has already returned and no chain is built.
      [[fallthrough]];
    case ASN1_OP_DETACHED_PRE:
      // The chain is kept in sarg because the matching POST operation has to hand the same one to
      // CMS_dataFinal.
      sarg->ndef_bio = CMS_dataInit(cms, sarg->out);
      return sarg->ndef_bio != nullptr;
    case ASN1_OP_STREAM_POST:
    case ASN1_OP_DETACHED_POST:
      // Runs once the content has gone through the chain, when values that depend on it, such as
      // signatures, can be completed. A result of zero or less is reported as failure.
      return CMS_dataFinal(cms, sarg->ndef_bio) > 0;
    default:
      return 1;
  }
}

// Each aux record binds one callback, and an item takes effect with it by receiving its address.
// An item defined without one gets no callback.
constexpr ASN1_AUX signer_info_aux = asn1::aux(0, signer_info_cb);
constexpr ASN1_AUX encrypted_key_aux = asn1::aux(0, encrypted_key_cb);
constexpr ASN1_AUX kari_aux = asn1::aux(0, kari_cb);
constexpr ASN1_AUX recipient_info_aux = asn1::aux(0, recipient_info_cb);
constexpr ASN1_AUX content_info_aux = asn1::aux(0, content_info_cb);

// F may be a path into a union, such as d.certificate, which offsetof and the # operator both
// accept. ITEM is an accessor function and not an item, so a table can refer to a type whose item
// is defined further down.
#define QZ_CMS_FIELD(T, F, ITEM) asn1::field(offsetof(T, F), #F, ITEM)
// version is an integer stored in the record itself; embed() says that the offset holds the value
// and not a pointer to it.
#define QZ_CMS_VERSION(T) QZ_CMS_FIELD(T, version, INT32_item).embed()

// In this and the other sequence tables the order of the entries is the order of encoding, so
// moving one changes the bytes written and the input accepted.
constexpr ASN1_TEMPLATE ias_fields[] = {
    QZ_CMS_FIELD(CMS_IssuerAndSerialNumber, issuer, X509_NAME_item),
    QZ_CMS_FIELD(CMS_IssuerAndSerialNumber, serialNumber, ASN1_INTEGER_item),
};
constexpr ASN1_ITEM ias_item =
    asn1::sequence<CMS_IssuerAndSerialNumber>("CMS_IssuerAndSerialNumber", ias_fields);

// keyAttr is null when absent, which code reading the record has to allow for. Its type is left
// open because keyAttrId determines it.
constexpr ASN1_TEMPLATE other_key_attribute_fields[] = {
    QZ_CMS_FIELD(CMS_OtherKeyAttribute, keyAttrId, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_OtherKeyAttribute, keyAttr, ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM other_key_attribute_item =
    asn1::sequence<CMS_OtherKeyAttribute>("CMS_OtherKeyAttribute", other_key_attribute_fields);

// The first tag tells the arms apart: issuer and serial start with the SEQUENCE tag 0x30, while
// context tag 0 replaces the key identifier's 0x04 and gives 0x80. Key-transport recipients reuse
// this choice for their rid.
constexpr ASN1_TEMPLATE signer_identifier_choices[] = {
    QZ_CMS_FIELD(CMS_SignerIdentifier, d.issuerAndSerialNumber, CMS_IssuerAndSerialNumber_item),
    QZ_CMS_FIELD(CMS_SignerIdentifier, d.subjectKeyIdentifier, ASN1_OCTET_STRING_item)
        .implicit_tag(0),
};
// The offset of type tells the engine where the selector of the chosen arm lives; read it before
// touching a member of d.
constexpr ASN1_ITEM signer_identifier_item = asn1::choice<CMS_SignerIdentifier>(
    "CMS_SignerIdentifier", offsetof(CMS_SignerIdentifier, type), signer_identifier_choices);

// eContent is absent when the content travels separately. The explicit tag keeps the inner OCTET
// STRING header, so three content bytes of definite length are written as A0 05 04 03 and the
// data; ndef() allows the indefinite form.
constexpr ASN1_TEMPLATE encapsulated_fields[] = {
    QZ_CMS_FIELD(CMS_EncapsulatedContentInfo, eContentType, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_EncapsulatedContentInfo, eContent, ASN1_OCTET_STRING_NDEF_item)
        .explicit_tag(0)
        .optional()
        .ndef(),
};
// A record around content of unknown length cannot state its own length either, so the records
// that contain this one are ndef sequences too.
constexpr ASN1_ITEM encapsulated_item = asn1::ndef_sequence<CMS_EncapsulatedContentInfo>(
    "CMS_EncapsulatedContentInfo", encapsulated_fields);

// Tags 0 and 1 replace the SET tag of the two attribute lists, so signedAttrs start with 0xA0 in
// the message. The signature covers them under the SET tag 0x31 instead, which is why separate
// attribute templates exist further down.
constexpr ASN1_TEMPLATE signer_info_fields[] = {
    QZ_CMS_VERSION(CMS_SignerInfo),
    QZ_CMS_FIELD(CMS_SignerInfo, sid, CMS_SignerIdentifier_item),
    QZ_CMS_FIELD(CMS_SignerInfo, digestAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_SignerInfo, signedAttrs, X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(0)
        .optional(),
    QZ_CMS_FIELD(CMS_SignerInfo, signatureAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_SignerInfo, signature, ASN1_OCTET_STRING_item),
    QZ_CMS_FIELD(CMS_SignerInfo, unsignedAttrs, X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(1)
        .optional(),
};
// With the aux attached here, signer_info_cb also runs for signer infos nested in a signed data
// record.
constexpr ASN1_ITEM signer_info_item =
    asn1::sequence<CMS_SignerInfo>("CMS_SignerInfo", signer_info_fields, &signer_info_aux);

// otherCert can hold a value of whatever type otherCertFormat calls for, so a new format needs no
// change to the table.
constexpr ASN1_TEMPLATE other_cert_fields[] = {
    QZ_CMS_FIELD(CMS_OtherCertificateFormat, otherCertFormat, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_OtherCertificateFormat, otherCert, ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM other_cert_item =
    asn1::sequence<CMS_OtherCertificateFormat>("CMS_OtherCertificateFormat", other_cert_fields);
// No CMS_OtherCertificateFormat_item is exported below, so the certificate choice reaches this
// item through a local function.
const ASN1_ITEM* other_cert_accessor() { return &other_cert_item; }

// A plain certificate is untagged and starts with 0x30; the others start with 0xA0 to 0xA3. Tags 0
// to 2 use the generic ASN1_SEQUENCE item, so their inner fields are not broken out into a record.
constexpr ASN1_TEMPLATE certificate_choices[] = {
    QZ_CMS_FIELD(CMS_CertificateChoices, d.certificate, X509_item),
    QZ_CMS_FIELD(CMS_CertificateChoices, d.extendedCertificate, ASN1_SEQUENCE_item).implicit_tag(0),
    QZ_CMS_FIELD(CMS_CertificateChoices, d.v1AttrCert, ASN1_SEQUENCE_item).implicit_tag(1),
    QZ_CMS_FIELD(CMS_CertificateChoices, d.v2AttrCert, ASN1_SEQUENCE_item).implicit_tag(2),
    QZ_CMS_FIELD(CMS_CertificateChoices, d.other, other_cert_accessor).implicit_tag(3),
};
constexpr ASN1_ITEM certificate_choices_item = asn1::choice<CMS_CertificateChoices>(
    "CMS_CertificateChoices", offsetof(CMS_CertificateChoices, type), certificate_choices);

constexpr ASN1_TEMPLATE other_revocation_fields[] = {
    QZ_CMS_FIELD(CMS_OtherRevocationInfoFormat, otherRevInfoFormat, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_OtherRevocationInfoFormat, otherRevInfo, ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM other_revocation_item = asn1::sequence<CMS_OtherRevocationInfoFormat>(
    "CMS_OtherRevocationInfoFormat", other_revocation_fields);
const ASN1_ITEM* other_revocation_accessor() { return &other_revocation_item; }

// An ordinary CRL keeps its SEQUENCE tag 0x30, and another format starts with 0xA1, so one byte
// decides the arm.
constexpr ASN1_TEMPLATE revocation_choices[] = {
    QZ_CMS_FIELD(CMS_RevocationInfoChoice, d.crl, X509_CRL_item),
    QZ_CMS_FIELD(CMS_RevocationInfoChoice, d.other, other_revocation_accessor).implicit_tag(1),
};
constexpr ASN1_ITEM revocation_choice_item = asn1::choice<CMS_RevocationInfoChoice>(
    "CMS_RevocationInfoChoice", offsetof(CMS_RevocationInfoChoice, type), revocation_choices);

// The digest algorithms precede the content so that a reader going through the message once can
// start hashing before the data arrives. Signer infos come last because signatures depend on the
// finished digest.
constexpr ASN1_TEMPLATE signed_data_fields[] = {
    QZ_CMS_VERSION(CMS_SignedData),
    QZ_CMS_FIELD(CMS_SignedData, digestAlgorithms, X509_ALGOR_item).set_of(),
    QZ_CMS_FIELD(CMS_SignedData, encapContentInfo, CMS_EncapsulatedContentInfo_item),
    QZ_CMS_FIELD(CMS_SignedData, certificates, CMS_CertificateChoices_item)
        .set_of()
        .implicit_tag(0)
        .optional(),
    QZ_CMS_FIELD(CMS_SignedData, crls, CMS_RevocationInfoChoice_item)
        .set_of()
        .implicit_tag(1)
        .optional(),
    QZ_CMS_FIELD(CMS_SignedData, signerInfos, CMS_SignerInfo_item).set_of(),
};
constexpr ASN1_ITEM signed_data_item =
    asn1::ndef_sequence<CMS_SignedData>("CMS_SignedData", signed_data_fields);

// With both lists absent the record is an empty sequence. As an originatorInfo field, where tag 0
// replaces the SEQUENCE tag, it is then written as A0 00.
constexpr ASN1_TEMPLATE originator_info_fields[] = {
    QZ_CMS_FIELD(CMS_OriginatorInfo, certificates, CMS_CertificateChoices_item)
        .set_of()
        .implicit_tag(0)
        .optional(),
    QZ_CMS_FIELD(CMS_OriginatorInfo, crls, CMS_RevocationInfoChoice_item)
        .set_of()
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM originator_info_item =
    asn1::sequence<CMS_OriginatorInfo>("CMS_OriginatorInfo", originator_info_fields);

// The tag is implicit here, unlike the one on eContent, so three bytes of ciphertext with definite
// length are 80 03 and the data, with no inner header.
constexpr ASN1_TEMPLATE encrypted_content_fields[] = {
    QZ_CMS_FIELD(CMS_EncryptedContentInfo, contentType, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_EncryptedContentInfo, contentEncryptionAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_EncryptedContentInfo, encryptedContent, ASN1_OCTET_STRING_NDEF_item)
        .implicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM encrypted_content_item = asn1::ndef_sequence<CMS_EncryptedContentInfo>(
    "CMS_EncryptedContentInfo", encrypted_content_fields);

// The recipient's key, certificate and key context also live in this record but have no entry
// here; recipient_info_cb frees them.
constexpr ASN1_TEMPLATE ktri_fields[] = {
    QZ_CMS_VERSION(CMS_KeyTransRecipientInfo),
    QZ_CMS_FIELD(CMS_KeyTransRecipientInfo, rid, CMS_SignerIdentifier_item),
    QZ_CMS_FIELD(CMS_KeyTransRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_KeyTransRecipientInfo, encryptedKey, ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM ktri_item =
    asn1::sequence<CMS_KeyTransRecipientInfo>("CMS_KeyTransRecipientInfo", ktri_fields);

// Used when the originator sends its public key in the message and not a reference to a
// certificate.
constexpr ASN1_TEMPLATE originator_public_key_fields[] = {
    QZ_CMS_FIELD(CMS_OriginatorPublicKey, algorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_OriginatorPublicKey, publicKey, ASN1_BIT_STRING_item),
};
constexpr ASN1_ITEM originator_public_key_item = asn1::sequence<CMS_OriginatorPublicKey>(
    "CMS_OriginatorPublicKey", originator_public_key_fields);

// The starting tags are 0x30, 0x80 and 0xA1. The last has the constructed bit because tag 1
// replaces that of a SEQUENCE, while the key identifier is a primitive string.
constexpr ASN1_TEMPLATE originator_choices[] = {
    QZ_CMS_FIELD(CMS_OriginatorIdentifierOrKey, d.issuerAndSerialNumber,
                 CMS_IssuerAndSerialNumber_item),
    QZ_CMS_FIELD(CMS_OriginatorIdentifierOrKey, d.subjectKeyIdentifier, ASN1_OCTET_STRING_item)
        .implicit_tag(0),
    QZ_CMS_FIELD(CMS_OriginatorIdentifierOrKey, d.originatorKey, CMS_OriginatorPublicKey_item)
        .implicit_tag(1),
};
constexpr ASN1_ITEM originator_item = asn1::choice<CMS_OriginatorIdentifierOrKey>(
    "CMS_OriginatorIdentifierOrKey", offsetof(CMS_OriginatorIdentifierOrKey, type),
    originator_choices);

// The two optional fields need no context tags: a GeneralizedTime starts with 0x18 and the
// attribute with 0x30, so the decoder can see which one is present.
constexpr ASN1_TEMPLATE recipient_key_identifier_fields[] = {
    QZ_CMS_FIELD(CMS_RecipientKeyIdentifier, subjectKeyIdentifier, ASN1_OCTET_STRING_item),
    QZ_CMS_FIELD(CMS_RecipientKeyIdentifier, date, ASN1_GENERALIZEDTIME_item).optional(),
    QZ_CMS_FIELD(CMS_RecipientKeyIdentifier, other, CMS_OtherKeyAttribute_item).optional(),
};
constexpr ASN1_ITEM recipient_key_identifier_item = asn1::sequence<CMS_RecipientKeyIdentifier>(
    "CMS_RecipientKeyIdentifier", recipient_key_identifier_fields);

// Both arms are sequences and would start with 0x30; tag 0 turns the second into 0xA0 and keeps
// the choice decidable.
constexpr ASN1_TEMPLATE kari_identifier_choices[] = {
    QZ_CMS_FIELD(CMS_KeyAgreeRecipientIdentifier, d.issuerAndSerialNumber,
                 CMS_IssuerAndSerialNumber_item),
    QZ_CMS_FIELD(CMS_KeyAgreeRecipientIdentifier, d.rKeyId, CMS_RecipientKeyIdentifier_item)
        .implicit_tag(0),
};
constexpr ASN1_ITEM kari_identifier_item = asn1::choice<CMS_KeyAgreeRecipientIdentifier>(
    "CMS_KeyAgreeRecipientIdentifier", offsetof(CMS_KeyAgreeRecipientIdentifier, type),
    kari_identifier_choices);

// rid says which recipient this copy of the wrapped key is meant for. It needs no tag, as the arms
// of that choice already start differently.
constexpr ASN1_TEMPLATE encrypted_key_fields[] = {
    QZ_CMS_FIELD(CMS_RecipientEncryptedKey, rid, CMS_KeyAgreeRecipientIdentifier_item),
    QZ_CMS_FIELD(CMS_RecipientEncryptedKey, encryptedKey, ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM encrypted_key_item = asn1::sequence<CMS_RecipientEncryptedKey>(
    "CMS_RecipientEncryptedKey", encrypted_key_fields, &encrypted_key_aux);

// originator is a choice and has no single tag that could be replaced, so tag 0 must be explicit.
// An implicit tag would erase the one that shows which arm was taken.
constexpr ASN1_TEMPLATE kari_fields[] = {
    QZ_CMS_VERSION(CMS_KeyAgreeRecipientInfo),
    QZ_CMS_FIELD(CMS_KeyAgreeRecipientInfo, originator, CMS_OriginatorIdentifierOrKey_item)
        .explicit_tag(0),
    QZ_CMS_FIELD(CMS_KeyAgreeRecipientInfo, ukm, ASN1_OCTET_STRING_item).explicit_tag(1).optional(),
    QZ_CMS_FIELD(CMS_KeyAgreeRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_KeyAgreeRecipientInfo, recipientEncryptedKeys, CMS_RecipientEncryptedKey_item)
        .sequence_of(),
};
// Without kari_aux a new record would have no wrap_ctx, and neither context would be freed with
// it.
constexpr ASN1_ITEM kari_item =
    asn1::sequence<CMS_KeyAgreeRecipientInfo>("CMS_KeyAgreeRecipientInfo", kari_fields, &kari_aux);

// keyIdentifier refers to a symmetric key that both sides already hold; date and other narrow it
// down when present.
constexpr ASN1_TEMPLATE kek_identifier_fields[] = {
    QZ_CMS_FIELD(CMS_KEKIdentifier, keyIdentifier, ASN1_OCTET_STRING_item),
    QZ_CMS_FIELD(CMS_KEKIdentifier, date, ASN1_GENERALIZEDTIME_item).optional(),
    QZ_CMS_FIELD(CMS_KEKIdentifier, other, CMS_OtherKeyAttribute_item).optional(),
};
constexpr ASN1_ITEM kek_identifier_item =
    asn1::sequence<CMS_KEKIdentifier>("CMS_KEKIdentifier", kek_identifier_fields);

// The key itself and its length are record members without an entry here, so they are not encoded.
// recipient_info_cb wipes and frees the key.
constexpr ASN1_TEMPLATE kekri_fields[] = {
    QZ_CMS_VERSION(CMS_KEKRecipientInfo),
    QZ_CMS_FIELD(CMS_KEKRecipientInfo, kekid, CMS_KEKIdentifier_item),
    QZ_CMS_FIELD(CMS_KEKRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_KEKRecipientInfo, encryptedKey, ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM kekri_item =
    asn1::sequence<CMS_KEKRecipientInfo>("CMS_KEKRecipientInfo", kekri_fields);

// Both algorithms start with 0x30, so the optional first one needs tag 0; otherwise a decoder
// could not tell whether it had been left out. The password has no entry and stays out of the
// encoding.
constexpr ASN1_TEMPLATE pwri_fields[] = {
    QZ_CMS_VERSION(CMS_PasswordRecipientInfo),
    QZ_CMS_FIELD(CMS_PasswordRecipientInfo, keyDerivationAlgorithm, X509_ALGOR_item)
        .implicit_tag(0)
        .optional(),
    QZ_CMS_FIELD(CMS_PasswordRecipientInfo, keyEncryptionAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_PasswordRecipientInfo, encryptedKey, ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM pwri_item =
    asn1::sequence<CMS_PasswordRecipientInfo>("CMS_PasswordRecipientInfo", pwri_fields);

// Leaves room for recipient kinds without a table of their own: oriType identifies the kind and
// oriValue takes any type.
constexpr ASN1_TEMPLATE ori_fields[] = {
    QZ_CMS_FIELD(CMS_OtherRecipientInfo, oriType, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_OtherRecipientInfo, oriValue, ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM ori_item =
    asn1::sequence<CMS_OtherRecipientInfo>("CMS_OtherRecipientInfo", ori_fields);

// Key transport keeps the tag 0x30 and the other arms start with 0xA1 to 0xA4. Implicit tags work
// because these arms are sequences and not choices.
constexpr ASN1_TEMPLATE recipient_info_choices[] = {
    QZ_CMS_FIELD(CMS_RecipientInfo, d.ktri, CMS_KeyTransRecipientInfo_item),
    QZ_CMS_FIELD(CMS_RecipientInfo, d.kari, CMS_KeyAgreeRecipientInfo_item).implicit_tag(1),
    QZ_CMS_FIELD(CMS_RecipientInfo, d.kekri, CMS_KEKRecipientInfo_item).implicit_tag(2),
    QZ_CMS_FIELD(CMS_RecipientInfo, d.pwri, CMS_PasswordRecipientInfo_item).implicit_tag(3),
    QZ_CMS_FIELD(CMS_RecipientInfo, d.ori, CMS_OtherRecipientInfo_item).implicit_tag(4),
};
// type serves both as the engine's selector and as the value recipient_info_cb switches on, so
// code that fills in a recipient by hand must keep type and the member of d in agreement.
constexpr ASN1_ITEM recipient_info_item =
    asn1::choice<CMS_RecipientInfo>("CMS_RecipientInfo", offsetof(CMS_RecipientInfo, type),
                                    recipient_info_choices, &recipient_info_aux);

// Recipient infos come before the encrypted content, so a reader can recover the content key
// before the ciphertext arrives.
constexpr ASN1_TEMPLATE enveloped_fields[] = {
    QZ_CMS_VERSION(CMS_EnvelopedData),
    QZ_CMS_FIELD(CMS_EnvelopedData, originatorInfo, CMS_OriginatorInfo_item)
        .implicit_tag(0)
        .optional(),
    QZ_CMS_FIELD(CMS_EnvelopedData, recipientInfos, CMS_RecipientInfo_item).set_of(),
    QZ_CMS_FIELD(CMS_EnvelopedData, encryptedContentInfo, CMS_EncryptedContentInfo_item),
    QZ_CMS_FIELD(CMS_EnvelopedData, unprotectedAttrs, X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM enveloped_item =
    asn1::ndef_sequence<CMS_EnvelopedData>("CMS_EnvelopedData", enveloped_fields);

// digest follows the content, so a writer can compute it while the content goes out and add it
// afterwards.
constexpr ASN1_TEMPLATE digested_fields[] = {
    QZ_CMS_VERSION(CMS_DigestedData),
    QZ_CMS_FIELD(CMS_DigestedData, digestAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_DigestedData, encapContentInfo, CMS_EncapsulatedContentInfo_item),
    QZ_CMS_FIELD(CMS_DigestedData, digest, ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM digested_item =
    asn1::ndef_sequence<CMS_DigestedData>("CMS_DigestedData", digested_fields);

// There is no recipient list, so the reader must get the content key by some other means.
constexpr ASN1_TEMPLATE encrypted_fields[] = {
    QZ_CMS_VERSION(CMS_EncryptedData),
    QZ_CMS_FIELD(CMS_EncryptedData, encryptedContentInfo, CMS_EncryptedContentInfo_item),
    QZ_CMS_FIELD(CMS_EncryptedData, unprotectedAttrs, X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM encrypted_item =
    asn1::ndef_sequence<CMS_EncryptedData>("CMS_EncryptedData", encrypted_fields);

// Tags 1, 2 and 3 show which of the digest algorithm and the two attribute sets are present. mac
// follows the content and authAttrs because it is computed from what precedes it.
constexpr ASN1_TEMPLATE authenticated_fields[] = {
    QZ_CMS_VERSION(CMS_AuthenticatedData),
    QZ_CMS_FIELD(CMS_AuthenticatedData, originatorInfo, CMS_OriginatorInfo_item)
        .implicit_tag(0)
        .optional(),
    QZ_CMS_FIELD(CMS_AuthenticatedData, recipientInfos, CMS_RecipientInfo_item).set_of(),
    QZ_CMS_FIELD(CMS_AuthenticatedData, macAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_AuthenticatedData, digestAlgorithm, X509_ALGOR_item)
        .implicit_tag(1)
        .optional(),
    QZ_CMS_FIELD(CMS_AuthenticatedData, encapContentInfo, CMS_EncapsulatedContentInfo_item),
    QZ_CMS_FIELD(CMS_AuthenticatedData, authAttrs, X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(2)
        .optional(),
    QZ_CMS_FIELD(CMS_AuthenticatedData, mac, ASN1_OCTET_STRING_item),
    QZ_CMS_FIELD(CMS_AuthenticatedData, unauthAttrs, X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(3)
        .optional(),
};
constexpr ASN1_ITEM authenticated_item =
    asn1::ndef_sequence<CMS_AuthenticatedData>("CMS_AuthenticatedData", authenticated_fields);
// Lets content_rows refer to the item, since no CMS_AuthenticatedData_item is exported below.
const ASN1_ITEM* authenticated_accessor() { return &authenticated_item; }

// The compressed bytes travel as eContent of the inner record, and the algorithm precedes them so
// that a reader can set up decompression first.
constexpr ASN1_TEMPLATE compressed_fields[] = {
    QZ_CMS_VERSION(CMS_CompressedData),
    QZ_CMS_FIELD(CMS_CompressedData, compressionAlgorithm, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_CompressedData, encapContentInfo, CMS_EncapsulatedContentInfo_item),
};
constexpr ASN1_ITEM compressed_item =
    asn1::ndef_sequence<CMS_CompressedData>("CMS_CompressedData", compressed_fields);
const ASN1_ITEM* compressed_accessor() { return &compressed_item; }

// The content by type; the seven CMS types may be written streaming.
constexpr ASN1_ADB_TABLE content_rows[] = {
    {NID_pkcs7_data,
     QZ_CMS_FIELD(CMS_ContentInfo, d.data, ASN1_OCTET_STRING_NDEF_item).explicit_tag(0).ndef()},
    {NID_pkcs7_signedData,
     QZ_CMS_FIELD(CMS_ContentInfo, d.signedData, CMS_SignedData_item).explicit_tag(0).ndef()},
    {NID_pkcs7_envelopedData,
     QZ_CMS_FIELD(CMS_ContentInfo, d.envelopedData, CMS_EnvelopedData_item).explicit_tag(0).ndef()},
    {NID_pkcs7_digestData,
     QZ_CMS_FIELD(CMS_ContentInfo, d.digestedData, CMS_DigestedData_item).explicit_tag(0).ndef()},
    {NID_pkcs7_encryptedData,
     QZ_CMS_FIELD(CMS_ContentInfo, d.encryptedData, CMS_EncryptedData_item).explicit_tag(0).ndef()},
    {NID_id_smime_ct_authData,
     QZ_CMS_FIELD(CMS_ContentInfo, d.authenticatedData, authenticated_accessor)
         .explicit_tag(0)
         .ndef()},
    {NID_id_smime_ct_compressedData,
     QZ_CMS_FIELD(CMS_ContentInfo, d.compressedData, compressed_accessor).explicit_tag(0).ndef()},
};
// Applies when contentType matches none of the rows: the value is kept in d.other as ANY, so an
// unknown type can still be decoded. It has the same explicit tag 0 as the rows.
constexpr ASN1_TEMPLATE content_other =
    QZ_CMS_FIELD(CMS_ContentInfo, d.other, ASN1_ANY_item).explicit_tag(0);
// The identifier in contentType selects the row: NID_pkcs7_signedData, for example, leads to
// d.signedData and the CMS_SignedData item.
constexpr ASN1_ADB content_adb =
    asn1::adb(offsetof(CMS_ContentInfo, contentType), content_rows, &content_other);
const ASN1_ITEM* content_adb_item() { return asn1::adb_item(&content_adb); }

// contentType has to be first, because it must be known before a template for the content can be
// chosen. The second entry gives no offset, since the chosen row supplies its own.
constexpr ASN1_TEMPLATE content_info_fields[] = {
    QZ_CMS_FIELD(CMS_ContentInfo, contentType, ASN1_OBJECT_item),
    asn1::adb_field("CMS_ContentInfo", content_adb_item),
};
// The streaming callback is attached to this outermost record, from which the type of the content
// can be seen.
constexpr ASN1_ITEM content_info_item =
    asn1::ndef_sequence<CMS_ContentInfo>("CMS_ContentInfo", content_info_fields, &content_info_aux);

// Signing writes the attributes in DER order and reorders the list to it;
// verification digests them in the order they arrived.
constexpr ASN1_TEMPLATE attributes_sign_template =
    asn1::field(0, "CMS_ATTRIBUTES", X509_ATTRIBUTE_item).set_of_ordered();
// The template has offset 0 and no record type because the value passed with this item is the
// attribute list itself.
constexpr ASN1_ITEM attributes_sign_item =
    asn1::item_template("CMS_Attributes_Sign", &attributes_sign_template);
// SEQUENCE OF keeps the list's order, and the universal SET tag then replaces 0x30 with 0x31.
// Sorting here could change the bytes and make a signature over differently ordered attributes
// fail.
constexpr ASN1_TEMPLATE attributes_verify_template =
    asn1::field(0, "CMS_ATTRIBUTES", X509_ATTRIBUTE_item)
        .sequence_of()
        .implicit_tag(V_ASN1_SET, ASN1_TFLG_UNIVERSAL);
constexpr ASN1_ITEM attributes_verify_item =
    asn1::item_template("CMS_Attributes_Verify", &attributes_verify_template);

// The integer sits in the union itself, hence embed(), and starts with 0x80 in place of 0x02. The
// other arm is a list whose elements are themselves lists of names.
constexpr ASN1_TEMPLATE receipts_from_choices[] = {
    QZ_CMS_FIELD(CMS_ReceiptsFrom, d.allOrFirstTier, INT32_item).embed().implicit_tag(0),
    QZ_CMS_FIELD(CMS_ReceiptsFrom, d.receiptList, GENERAL_NAMES_item).sequence_of().implicit_tag(1),
};
constexpr ASN1_ITEM receipts_from_item = asn1::choice<CMS_ReceiptsFrom>(
    "CMS_ReceiptsFrom", offsetof(CMS_ReceiptsFrom, type), receipts_from_choices);

// receiptsFrom needs no tag of its own, as its arms already start with 0x80 and 0xA1.
constexpr ASN1_TEMPLATE receipt_request_fields[] = {
    QZ_CMS_FIELD(CMS_ReceiptRequest, signedContentIdentifier, ASN1_OCTET_STRING_item),
    QZ_CMS_FIELD(CMS_ReceiptRequest, receiptsFrom, CMS_ReceiptsFrom_item),
    QZ_CMS_FIELD(CMS_ReceiptRequest, receiptsTo, GENERAL_NAMES_item).sequence_of(),
};
constexpr ASN1_ITEM receipt_request_item =
    asn1::sequence<CMS_ReceiptRequest>("CMS_ReceiptRequest", receipt_request_fields);

// The identifier and the originator's signature value tie a receipt to one particular signed
// message.
constexpr ASN1_TEMPLATE receipt_fields[] = {
    QZ_CMS_VERSION(CMS_Receipt),
    QZ_CMS_FIELD(CMS_Receipt, contentType, ASN1_OBJECT_item),
    QZ_CMS_FIELD(CMS_Receipt, signedContentIdentifier, ASN1_OCTET_STRING_item),
    QZ_CMS_FIELD(CMS_Receipt, originatorSignatureValue, ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM receipt_item = asn1::sequence<CMS_Receipt>("CMS_Receipt", receipt_fields);

// Tag numbers are 0 and 2, and both are explicit: a four-byte suppPubInfo is written as A2 06 04
// 04 and the bytes. Closing the gap to 1 would change the encoding and break agreement with other
// implementations.
constexpr ASN1_TEMPLATE shared_info_fields[] = {
    QZ_CMS_FIELD(CMS_SharedInfo, keyInfo, X509_ALGOR_item),
    QZ_CMS_FIELD(CMS_SharedInfo, entityUInfo, ASN1_OCTET_STRING_item).explicit_tag(0).optional(),
    QZ_CMS_FIELD(CMS_SharedInfo, suppPubInfo, ASN1_OCTET_STRING_item).explicit_tag(2).optional(),
};
constexpr ASN1_ITEM shared_info_item =
    asn1::sequence<CMS_SharedInfo>("CMS_SharedInfo", shared_info_fields);

#undef QZ_CMS_VERSION
#undef QZ_CMS_FIELD

}  // namespace

// The items have internal linkage, so code elsewhere reaches them through functions like these.
// They return the address of constant data, which a caller must not free.
#define QZ_CMS_ITEM(NAME, ITEM) \
  extern "C" const ASN1_ITEM* NAME##_item(void) { return &ITEM; }

// Many of these names are used by the tables above, so removing or renaming one also breaks the
// tables that refer to it.
QZ_CMS_ITEM(CMS_IssuerAndSerialNumber, ias_item)
QZ_CMS_ITEM(CMS_OtherKeyAttribute, other_key_attribute_item)
QZ_CMS_ITEM(CMS_SignerIdentifier, signer_identifier_item)
QZ_CMS_ITEM(CMS_EncapsulatedContentInfo, encapsulated_item)
QZ_CMS_ITEM(CMS_SignerInfo, signer_info_item)
QZ_CMS_ITEM(CMS_CertificateChoices, certificate_choices_item)
QZ_CMS_ITEM(CMS_RevocationInfoChoice, revocation_choice_item)
QZ_CMS_ITEM(CMS_SignedData, signed_data_item)
QZ_CMS_ITEM(CMS_OriginatorInfo, originator_info_item)
QZ_CMS_ITEM(CMS_EncryptedContentInfo, encrypted_content_item)
QZ_CMS_ITEM(CMS_KeyTransRecipientInfo, ktri_item)
QZ_CMS_ITEM(CMS_OriginatorPublicKey, originator_public_key_item)
QZ_CMS_ITEM(CMS_OriginatorIdentifierOrKey, originator_item)
QZ_CMS_ITEM(CMS_RecipientKeyIdentifier, recipient_key_identifier_item)
QZ_CMS_ITEM(CMS_KeyAgreeRecipientIdentifier, kari_identifier_item)
QZ_CMS_ITEM(CMS_RecipientEncryptedKey, encrypted_key_item)
QZ_CMS_ITEM(CMS_KeyAgreeRecipientInfo, kari_item)
QZ_CMS_ITEM(CMS_KEKIdentifier, kek_identifier_item)
QZ_CMS_ITEM(CMS_KEKRecipientInfo, kekri_item)
QZ_CMS_ITEM(CMS_PasswordRecipientInfo, pwri_item)
QZ_CMS_ITEM(CMS_OtherRecipientInfo, ori_item)
QZ_CMS_ITEM(CMS_RecipientInfo, recipient_info_item)
QZ_CMS_ITEM(CMS_EnvelopedData, enveloped_item)
QZ_CMS_ITEM(CMS_DigestedData, digested_item)
QZ_CMS_ITEM(CMS_EncryptedData, encrypted_item)
QZ_CMS_ITEM(CMS_Attributes_Sign, attributes_sign_item)
QZ_CMS_ITEM(CMS_Attributes_Verify, attributes_verify_item)
QZ_CMS_ITEM(CMS_ReceiptsFrom, receipts_from_item)
QZ_CMS_ITEM(CMS_Receipt, receipt_item)
QZ_CMS_ITEM(CMS_SharedInfo, shared_info_item)

#undef QZ_CMS_ITEM

QZ_ASN1_RECORD_OPERATIONS(CMS_ContentInfo, content_info_item)
QZ_ASN1_RECORD_OPERATIONS(CMS_ReceiptRequest, receipt_request_item)
