// Giving a message its type and content record, the detached-signature
// control, the digest and cipher choices, and the content string that the
// streaming encoder fills.
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"

namespace {

// Builds up the parts of a PKCS7 message that must exist before content is processed.
// PKCS7_set_type comes first, because the other functions branch on the type and reach into the
// record it creates. Nested content, digest and cipher are then set on the types that have a place
// for them, and other types are refused with an error. The detached control and PKCS7_stream
// decide what becomes of the content string: dropped, or filled while the message is being
// encoded.
constexpr const char source_path[] = "crypto/pkcs7/pk7_lib";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

// The inner data of signed data, or null when it holds something else.
ASN1_OCTET_STRING** inner_data(PKCS7* p7) {
  if (p7->d.sign == nullptr || p7->d.sign->contents == nullptr) return nullptr;
  PKCS7* contents = p7->d.sign->contents;
  return OBJ_obj2nid(contents->type) == NID_pkcs7_data ? &contents->d.data : nullptr;
}

// Encrypted data falls under the default like the types without encrypted content, so
// PKCS7_set_cipher refuses it and PKCS7_stream does not handle it.
PKCS7_ENC_CONTENT* enc_content(PKCS7* p7) {
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_envelopedData:
      return p7->d.enveloped != nullptr ? p7->d.enveloped->enc_data : nullptr;
    case NID_pkcs7_signedAndEnvelopedData:
      return p7->d.signed_and_enveloped != nullptr ? p7->d.signed_and_enveloped->enc_data : nullptr;
    default:
      return nullptr;
  }
}

// A new content record with its version; encrypted content starts out as
// plain data. A record that cannot be completed is freed.
template <class Record>
Record* content_record(Record* (*make)(), void (*release)(Record*), long version) {
  Record* r = make();
  if (r == nullptr) return nullptr;
  if (!ASN1_INTEGER_set(r->version, version)) {
    release(r);
    return nullptr;
  }
  // Decided at compile time: records with an enc_data member, such as PKCS7_ENVELOPE, get the
  // content type, while PKCS7_SIGNED and PKCS7_DIGEST skip the block.
  if constexpr (requires { r->enc_data->content_type; }) {
    ASN1_OBJECT_free(r->enc_data->content_type);
    r->enc_data->content_type = OBJ_nid2obj(NID_pkcs7_data);
  }
  return r;
}

}  // namespace

extern "C" long PKCS7_ctrl(PKCS7* p7, int cmd, long larg, char*) {
  if (cmd != PKCS7_OP_SET_DETACHED_SIGNATURE && cmd != PKCS7_OP_GET_DETACHED_SIGNATURE) {
    raise(PKCS7_F_PKCS7_CTRL, PKCS7_R_UNKNOWN_OPERATION);
    return 0;
  }
  if (OBJ_obj2nid(p7->type) != NID_pkcs7_signedData) {
    raise(PKCS7_F_PKCS7_CTRL, PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE);
    return 0;
  }
  if (cmd == PKCS7_OP_SET_DETACHED_SIGNATURE) {
    p7->detached = static_cast<int>(larg);
    ASN1_OCTET_STRING** data = inner_data(p7);
    // Setting the flag to a non-zero value discards the inner data for good; setting it back to 0
    // changes the flag alone.
    if (larg != 0 && data != nullptr) {
      ASN1_OCTET_STRING_free(*data);
      *data = nullptr;
    }
    return larg;
  }
  // The query works from the content and overwrites the stored flag. After a set to 0 on a message
  // whose inner content is null, it therefore still answers 1. An answer of 0 can also mean a
  // refused call, which is told apart by the raised error.
  const bool no_content =
      p7->d.sign == nullptr || p7->d.sign->contents == nullptr || p7->d.sign->contents->d.ptr == nullptr;
  p7->detached = no_content ? 1 : 0;
  return p7->detached;
}

extern "C" int PKCS7_set_type(PKCS7* p7, int type) {
  void* content = nullptr;
  switch (type) {
    case NID_pkcs7_signedData:
      content = content_record(PKCS7_SIGNED_new, PKCS7_SIGNED_free, 1);
      break;
    case NID_pkcs7_data:
      content = ASN1_OCTET_STRING_new();
      break;
    case NID_pkcs7_signedAndEnvelopedData:
      content = content_record(PKCS7_SIGN_ENVELOPE_new, PKCS7_SIGN_ENVELOPE_free, 1);
      break;
    case NID_pkcs7_envelopedData:
      content = content_record(PKCS7_ENVELOPE_new, PKCS7_ENVELOPE_free, 0);
      break;
    case NID_pkcs7_encryptedData:
      content = content_record(PKCS7_ENCRYPT_new, PKCS7_ENCRYPT_free, 0);
      break;
    case NID_pkcs7_digestData:
      content = content_record(PKCS7_DIGEST_new, PKCS7_DIGEST_free, 0);
      break;
    default:
      raise(PKCS7_F_PKCS7_SET_TYPE, PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
      return 0;
  }
  p7->type = OBJ_nid2obj(type);
  p7->d.ptr = static_cast<char*>(content);
  return content != nullptr;
}

extern "C" int PKCS7_set_content(PKCS7* p7, PKCS7* p7_data) {
  PKCS7** contents = nullptr;
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_signedData:
      if (p7->d.sign != nullptr) contents = &p7->d.sign->contents;
      break;
    case NID_pkcs7_digestData:
      if (p7->d.digest != nullptr) contents = &p7->d.digest->contents;
      break;
    default:
      break;
  }
  if (contents == nullptr) {
    raise(PKCS7_F_PKCS7_SET_CONTENT, PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
    return 0;
  }
  // The message owns its content: the previous one is freed and p7_data is taken over, so it must
  // not be the object already held. On the error return above, p7_data stays with the caller.
  PKCS7_free(*contents);
  *contents = p7_data;
  return 1;
}

extern "C" int PKCS7_content_new(PKCS7* p7, int type) {
  PKCS7* ret = PKCS7_new();
  // Attaching comes last, so whichever step fails, ret still belongs to this function and can be
  // freed.
  if (ret == nullptr || !PKCS7_set_type(ret, type) || !PKCS7_set_content(p7, ret)) {
    PKCS7_free(ret);
    return 0;
  }
  return 1;
}

extern "C" int PKCS7_set_digest(PKCS7* p7, const EVP_MD* md) {
  if (OBJ_obj2nid(p7->type) != NID_pkcs7_digestData || p7->d.digest == nullptr) {
    raise(PKCS7_F_PKCS7_SET_DIGEST, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  if (!X509_ALGOR_set0(p7->d.digest->md, OBJ_nid2obj(EVP_MD_type(md)), V_ASN1_NULL, nullptr)) {
    raise(PKCS7_F_PKCS7_SET_DIGEST, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int PKCS7_set_cipher(PKCS7* p7, const EVP_CIPHER* cipher) {
  PKCS7_ENC_CONTENT* ec = enc_content(p7);
  if (ec == nullptr) {
    raise(PKCS7_F_PKCS7_SET_CIPHER, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  // A cipher without an object identifier could not be named in the encoded message, so it is
  // turned down here, before the pointer is stored.
  if (EVP_CIPHER_type(cipher) == NID_undef) {
    raise(PKCS7_F_PKCS7_SET_CIPHER, PKCS7_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER);
    return 0;
  }
  ec->cipher = cipher;
  return 1;
}

extern "C" int PKCS7_stream(unsigned char*** boundary, PKCS7* p7) {
  ASN1_OCTET_STRING* os = nullptr;
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_data:
      os = p7->d.data;
      break;
    case NID_pkcs7_signedData:
      if (ASN1_OCTET_STRING** data = inner_data(p7)) os = *data;
      break;
    case NID_pkcs7_envelopedData:
    case NID_pkcs7_signedAndEnvelopedData:
      if (PKCS7_ENC_CONTENT* ec = enc_content(p7)) {
        if (ec->enc_data == nullptr) ec->enc_data = ASN1_OCTET_STRING_new();
        os = ec->enc_data;
      }
      break;
    default:
      break;
  }
  // Signed data whose inner data was dropped ends here with 0 and leaves boundary untouched,
  // whereas missing encrypted content was created above.
  if (os == nullptr) return 0;
  // The flag also tells PKCS7_dataFinal not to store content itself.
  os->flags |= ASN1_STRING_FLAG_NDEF;
  *boundary = &os->data;
  return 1;
}
