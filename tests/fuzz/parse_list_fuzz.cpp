// Fuzz target of the name/value list splitter and the mask keywords. The
// input up to its first NUL is one line; every pair of a split has a
// non-empty name and a non-empty value or none, both trimmed and free of
// ",", the name also of ":"; the pairs only come from the text before the
// first line break.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/ctype.h"
#include "crypto/x509v3/v3_local.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

void check_token(const char* text, const char* forbidden) {
  const std::size_t len = std::strlen(text);
  if (len == 0) std::abort();
  if (tolv_isspace(static_cast<unsigned char>(text[0])) ||
      tolv_isspace(static_cast<unsigned char>(text[len - 1]))) {
    std::abort();
  }
  if (std::strpbrk(text, forbidden) != nullptr) std::abort();
}

void check_split(const std::string& line) {
  STACK_OF(CONF_VALUE)* list = X509V3_parse_list(line.c_str());
  if (list == nullptr) return;
  const std::size_t first_line = line.find_first_of("\r\n");
  const std::string scanned = line.substr(0, first_line);
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    auto* v = sk_CONF_VALUE_value(list, i);
    if (v == nullptr || v->name == nullptr || v->section != nullptr) std::abort();
    check_token(v->name, ",:\r\n");
    if (scanned.find(v->name) == std::string::npos) std::abort();
    if (v->value != nullptr) {
      check_token(v->value, ",\r\n");
      if (scanned.find(v->value) == std::string::npos) std::abort();
    }
  }
  x509v3_conf_list_free(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string line(text, std::find(text, text + size, '\0'));
  check_split(line);
  unsigned long mask = 0;
  ASN1_str2mask(line.c_str(), &mask);
  ERR_clear_error();
  return 0;
}
