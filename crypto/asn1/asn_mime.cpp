// Reading an S/MIME message back: the opaque form's base64 body, or the
// two parts of "multipart/signed" with the content handed to the caller;
// and the check-and-copy of a "text/plain" body.
#include <cstring>

#include "crypto/asn1/mime_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/asn_mime";

void read_error(int reason) { err_raise(ERR_LIB_ASN1, ASN1_F_SMIME_READ_ASN1, reason, source_path); }

bool is_one_of(const char* value, const char* a, const char* b) {
  return std::strcmp(value, a) == 0 || std::strcmp(value, b) == 0;
}

// The content-type header when it has a value, else null.
const SMIME_HEADER* content_type(const TOLVANE_STACK* headers) {
  const SMIME_HEADER* hdr = mime_hdr_find(headers, "content-type");
  return hdr != nullptr && hdr->value != nullptr ? hdr : nullptr;
}

// The signature part: its headers, then the value in base64.
ASN1_VALUE* read_signature(BIO* part, const ASN1_ITEM* it) {
  TOLVANE_STACK* headers = mime_parse_hdr(part);
  if (headers == nullptr) {
    read_error(ASN1_R_MIME_SIG_PARSE_ERROR);
    return nullptr;
  }
  const SMIME_HEADER* hdr = content_type(headers);
  if (hdr == nullptr) {
    read_error(ASN1_R_NO_SIG_CONTENT_TYPE);
    mime_headers_free(headers);
    return nullptr;
  }
  if (!is_one_of(hdr->value, "application/x-pkcs7-signature", "application/pkcs7-signature")) {
    read_error(ASN1_R_SIG_INVALID_MIME_TYPE);
    ERR_add_error_data(2, "type: ", hdr->value);
    mime_headers_free(headers);
    return nullptr;
  }
  mime_headers_free(headers);
  ASN1_VALUE* val = b64_read_asn1(part, it);
  if (val == nullptr) read_error(ASN1_R_ASN1_SIG_PARSE_ERROR);
  return val;
}

ASN1_VALUE* read_multipart(BIO* bio, TOLVANE_STACK* headers, const SMIME_HEADER* hdr, BIO** bcont,
                           const ASN1_ITEM* it) {
  const SMIME_PARAM* boundary = mime_param_find(hdr, "boundary");
  if (boundary == nullptr || boundary->value == nullptr) {
    read_error(ASN1_R_NO_MULTIPART_BOUNDARY);
    mime_headers_free(headers);
    return nullptr;
  }
  TOLVANE_STACK* parts = mime_multi_split(bio, boundary->value);
  mime_headers_free(headers);
  if (parts == nullptr || TOLVANE_sk_num(parts) != 2) {
    read_error(ASN1_R_NO_MULTIPART_BODY_FAILURE);
    mime_parts_free(parts);
    return nullptr;
  }
  ASN1_VALUE* val = read_signature(static_cast<BIO*>(TOLVANE_sk_value(parts, 1)), it);
  if (val != nullptr && bcont != nullptr) *bcont = static_cast<BIO*>(TOLVANE_sk_shift(parts));
  mime_parts_free(parts);
  return val;
}

}  // namespace

extern "C" ASN1_VALUE* SMIME_read_ASN1(BIO* bio, BIO** bcont, const ASN1_ITEM* it) {
  if (bcont != nullptr) *bcont = nullptr;
  TOLVANE_STACK* headers = mime_parse_hdr(bio);
  if (headers == nullptr) {
    read_error(ASN1_R_MIME_PARSE_ERROR);
    return nullptr;
  }
  const SMIME_HEADER* hdr = content_type(headers);
  if (hdr == nullptr) {
    read_error(ASN1_R_NO_CONTENT_TYPE);
    mime_headers_free(headers);
    return nullptr;
  }
  if (std::strcmp(hdr->value, "multipart/signed") == 0) return read_multipart(bio, headers, hdr, bcont, it);
  if (!is_one_of(hdr->value, "application/x-pkcs7-mime", "application/pkcs7-mime")) {
    read_error(ASN1_R_INVALID_MIME_TYPE);
    ERR_add_error_data(2, "type: ", hdr->value);
    mime_headers_free(headers);
    return nullptr;
  }
  mime_headers_free(headers);
  ASN1_VALUE* val = b64_read_asn1(bio, it);
  if (val == nullptr) read_error(ASN1_R_ASN1_PARSE_ERROR);
  return val;
}

extern "C" int SMIME_text(BIO* in, BIO* out) {
  TOLVANE_STACK* headers = mime_parse_hdr(in);
  if (headers == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_SMIME_TEXT, ASN1_R_MIME_PARSE_ERROR, source_path);
    return 0;
  }
  const SMIME_HEADER* hdr = content_type(headers);
  if (hdr == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_SMIME_TEXT, ASN1_R_MIME_NO_CONTENT_TYPE, source_path);
    mime_headers_free(headers);
    return 0;
  }
  if (std::strcmp(hdr->value, "text/plain") != 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_SMIME_TEXT, ASN1_R_INVALID_MIME_TYPE, source_path);
    ERR_add_error_data(2, "type: ", hdr->value);
    mime_headers_free(headers);
    return 0;
  }
  mime_headers_free(headers);
  char buf[4096];
  int len;
  while ((len = BIO_read(in, buf, sizeof buf)) > 0)
    if (!mime_write_text(out, std::string_view(buf, static_cast<size_t>(len)))) return 0;
  return len < 0 ? 0 : 1;
}
