// Reading an S/MIME message back: the opaque form's base64 body, or the
// two parts of "multipart/signed" with the content handed to the caller;
// and the check-and-copy of a "text/plain" body.
#include <array>
#include <cstring>

#include "crypto/asn1/mime_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"

namespace {

// Reads a header block, checks its content type against an expected_type table and then decodes or
// copies the body that follows in the same BIO. SMIME_read_ASN1 decodes the opaque form directly
// and passes multipart messages to read_multipart, which splits them and decodes the second part
// as the signature. SMIME_text uses the same header check before copying. The header found points
// into the header stack, so the stack is freed only after the last use of that header.
constexpr const char source_path[] = "crypto/asn1/asn_mime";

// What a header block must say, and the reasons for what it lacks.
struct expected_type {
  // func and the three reasons go into the error raised, so one checking routine reports for each
  // of its callers.
  int func;
  int parse_error;
  int no_type;
  int wrong_type;
  std::array<const char*, 3> types;  // unused places are null
};

constexpr expected_type smime_message = {ASN1_F_SMIME_READ_ASN1, ASN1_R_MIME_PARSE_ERROR, ASN1_R_NO_CONTENT_TYPE,
                                         ASN1_R_INVALID_MIME_TYPE,
                                         {"multipart/signed", "application/x-pkcs7-mime", "application/pkcs7-mime"}};
constexpr expected_type signature_part = {ASN1_F_SMIME_READ_ASN1, ASN1_R_MIME_SIG_PARSE_ERROR,
                                          ASN1_R_NO_SIG_CONTENT_TYPE, ASN1_R_SIG_INVALID_MIME_TYPE,
                                          {"application/x-pkcs7-signature", "application/pkcs7-signature", nullptr}};
constexpr expected_type text_body = {ASN1_F_SMIME_TEXT, ASN1_R_MIME_PARSE_ERROR, ASN1_R_MIME_NO_CONTENT_TYPE,
                                     ASN1_R_INVALID_MIME_TYPE, {"text/plain", nullptr, nullptr}};

void read_error(int reason) { err_raise(ERR_LIB_ASN1, ASN1_F_SMIME_READ_ASN1, reason, source_path); }

// Parses the headers and checks their content type: the headers (the
// caller frees them) with *type set, or null after the fitting error.
TOLVANE_STACK* headers_of_type(BIO* bio, const expected_type& expected, const SMIME_HEADER** type) {
  TOLVANE_STACK* headers = mime_parse_hdr(bio);
  if (headers == nullptr) {
    err_raise(ERR_LIB_ASN1, expected.func, expected.parse_error, source_path);
    return nullptr;
  }
  const SMIME_HEADER* hdr = mime_hdr_find(headers, "content-type");
  if (hdr == nullptr || hdr->value == nullptr) {
    err_raise(ERR_LIB_ASN1, expected.func, expected.no_type, source_path);
    mime_headers_free(headers);
    return nullptr;
  }
  for (const char* accepted : expected.types) {
    // The match is exact, and unused places are skipped because strcmp must not get a null
    // pointer.
    if (accepted != nullptr && std::strcmp(hdr->value, accepted) == 0) {
      *type = hdr;
      return headers;
    }
  }
  err_raise(ERR_LIB_ASN1, expected.func, expected.wrong_type, source_path);
  // The detail is added to the error just raised and reads hdr->value, so it comes after err_raise
  // and before the headers are freed.
  ERR_add_error_data(2, "type: ", hdr->value);
  mime_headers_free(headers);
  return nullptr;
}

// The signature part: its headers, then the value in base64.
ASN1_VALUE* read_signature(BIO* part, const ASN1_ITEM* it) {
  const SMIME_HEADER* type = nullptr;
  TOLVANE_STACK* headers = headers_of_type(part, signature_part, &type);
  if (headers == nullptr) return nullptr;
  mime_headers_free(headers);
  ASN1_VALUE* val = b64_read_asn1(part, it);
  if (val == nullptr) read_error(ASN1_R_ASN1_SIG_PARSE_ERROR);
  return val;
}

// Takes over headers and frees them on every path; hdr points into them.
ASN1_VALUE* read_multipart(BIO* bio, TOLVANE_STACK* headers, const SMIME_HEADER* hdr, BIO** bcont,
                           const ASN1_ITEM* it) {
  const SMIME_PARAM* boundary = mime_param_find(hdr, "boundary");
  if (boundary == nullptr || boundary->value == nullptr) {
    read_error(ASN1_R_NO_MULTIPART_BOUNDARY);
    mime_headers_free(headers);
    return nullptr;
  }
  // The boundary text belongs to the headers, so the split has to come before they are freed.
  TOLVANE_STACK* parts = mime_multi_split(bio, boundary->value);
  mime_headers_free(headers);
  // Exactly two parts are accepted: the content first, the signature second.
  if (parts == nullptr || TOLVANE_sk_num(parts) != 2) {
    read_error(ASN1_R_NO_MULTIPART_BODY_FAILURE);
    mime_parts_free(parts);
    return nullptr;
  }
  ASN1_VALUE* val = read_signature(static_cast<BIO*>(TOLVANE_sk_value(parts, 1)), it);
  // The shift takes the content part off the stack, so the freeing below spares it and the caller
  // owns it. If the signature fails to decode or bcont is null, the content is freed with the
  // rest.
  if (val != nullptr && bcont != nullptr) *bcont = static_cast<BIO*>(TOLVANE_sk_shift(parts));
  mime_parts_free(parts);
  return val;
}

}  // namespace

extern "C" ASN1_VALUE* SMIME_read_ASN1(BIO* bio, BIO** bcont, const ASN1_ITEM* it) {
  // Cleared up front, so it stays null on failure and for the opaque form, which has no separate
  // content.
  if (bcont != nullptr) *bcont = nullptr;
  const SMIME_HEADER* type = nullptr;
  TOLVANE_STACK* headers = headers_of_type(bio, smime_message, &type);
  if (headers == nullptr) return nullptr;
  // read_multipart frees the headers itself; the opaque path frees them below, once the type has
  // been compared.
  if (std::strcmp(type->value, "multipart/signed") == 0) return read_multipart(bio, headers, type, bcont, it);
  mime_headers_free(headers);
  ASN1_VALUE* val = b64_read_asn1(bio, it);
  if (val == nullptr) read_error(ASN1_R_ASN1_PARSE_ERROR);
  return val;
}

// Returns 0 when the headers, a read or a write fail; by then part of the text may already be in
// out.
extern "C" int SMIME_text(BIO* in, BIO* out) {
  const SMIME_HEADER* type = nullptr;
  TOLVANE_STACK* headers = headers_of_type(in, text_body, &type);
  if (headers == nullptr) return 0;
  mime_headers_free(headers);
  char buf[4096];
  int len;
  while ((len = BIO_read(in, buf, sizeof buf)) > 0)
    if (!mime_write_text(out, std::string_view(buf, static_cast<size_t>(len)))) return 0;
  // The loop ends on 0 or a negative count, and only the negative one is a failure, so an empty
  // body succeeds.
  return len < 0 ? 0 : 1;
}
