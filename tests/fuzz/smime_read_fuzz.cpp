// Fuzz target of the S/MIME reader: the input is a message. Its headers are
// parsed (names and parameter names come out lower-cased, values without
// CR or LF) and its body split at the content type's boundary, where every
// part must be free of the boundary's lines; then the whole message goes
// through SMIME_read_ASN1 (the content BIO read to its end) and SMIME_text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/asn1/mime_local.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

BIO* input_bio(const uint8_t* data, size_t size) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr || (size > 0 && BIO_write(bio, data, static_cast<int>(size)) != static_cast<int>(size)))
    std::abort();
  BIO_set_mem_eof_return(bio, 0);
  return bio;
}

void check_text(const char* text, bool lower) {
  if (text == nullptr) return;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\r' || *p == '\n') std::abort();
    if (lower && *p >= 'A' && *p <= 'Z') std::abort();
  }
}

std::string drain(BIO* bio) {
  std::string out;
  char buf[512];
  int n;
  while ((n = BIO_read(bio, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// A part holds its lines joined by CR LF: none of them is a boundary line.
void check_part(const std::string& part, const std::string& bound) {
  const std::string delimiter = "--" + bound;
  for (size_t start = 0; start <= part.size();) {
    size_t end = part.find("\r\n", start);
    if (end == std::string::npos) end = part.size();
    // Lines longer than a line read arrive in pieces; only whole ones count.
    if (end - start < mime_line_size - 2 && part.compare(start, delimiter.size(), delimiter) == 0 &&
        start + delimiter.size() <= end)
      std::abort();
    start = end + 2;
  }
}

void parse_and_split(const uint8_t* data, size_t size) {
  BIO* bio = input_bio(data, size);
  TOLVANE_STACK* headers = mime_parse_hdr(bio);
  if (headers == nullptr) std::abort();
  for (int i = 0; i < TOLVANE_sk_num(headers); ++i) {
    const auto* hdr = static_cast<const SMIME_HEADER*>(TOLVANE_sk_value(headers, i));
    check_text(hdr->name, true);
    check_text(hdr->value, true);
    for (int j = 0; j < TOLVANE_sk_num(hdr->params); ++j) {
      const auto* param = static_cast<const SMIME_PARAM*>(TOLVANE_sk_value(hdr->params, j));
      check_text(param->name, true);
      check_text(param->value, false);
    }
  }
  const SMIME_HEADER* type = mime_hdr_find(headers, "content-type");
  const SMIME_PARAM* boundary = type != nullptr ? mime_param_find(type, "boundary") : nullptr;
  if (boundary != nullptr && boundary->value != nullptr) {
    const std::string bound = boundary->value;
    if (TOLVANE_STACK* parts = mime_multi_split(bio, bound.c_str())) {
      for (int i = 0; i < TOLVANE_sk_num(parts); ++i)
        check_part(drain(static_cast<BIO*>(TOLVANE_sk_value(parts, i))), bound);
      mime_parts_free(parts);
    }
  }
  mime_headers_free(headers);
  BIO_free(bio);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  parse_and_split(input, size);

  BIO* bio = input_bio(input, size);
  BIO* bcont = nullptr;
  ASN1_VALUE* val = SMIME_read_ASN1(bio, &bcont, X509_ALGOR_item());
  if (val == nullptr && bcont != nullptr) std::abort();
  if (bcont != nullptr) {
    drain(bcont);
    BIO_free(bcont);
  }
  X509_ALGOR_free(reinterpret_cast<X509_ALGOR*>(val));
  BIO_free(bio);

  bio = input_bio(input, size);
  BIO* out = BIO_new(BIO_s_mem());
  SMIME_text(bio, out);
  BIO_free(out);
  BIO_free(bio);
  ERR_clear_error();
  return 0;
}
