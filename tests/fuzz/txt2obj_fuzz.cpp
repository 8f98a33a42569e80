// Fuzz target of the conversions between text and objects. The input is
// read as text, with names allowed and without; what converts is printed
// into buffers of several sizes (each allocated at exactly that size): the
// result is always the full text's length and the buffer holds the longest
// prefix that fits, terminated. A dotted text converts back to the same
// content. The input is also printed as raw content octets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_object_record.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// The full text, or an empty string when the content cannot be printed.
std::string check_printing(const ASN1_OBJECT* obj, int no_name) {
  int full = OBJ_obj2txt(nullptr, 0, obj, no_name);
  if (full < 0) return {};
  std::vector<char> whole(static_cast<size_t>(full) + 1, 'Z');
  if (OBJ_obj2txt(whole.data(), full + 1, obj, no_name) != full) std::abort();
  if (std::strlen(whole.data()) != static_cast<size_t>(full)) std::abort();
  const int sizes[] = {1, 2, 3, 4, full / 2, full, full + 1};
  for (int size : sizes) {
    if (size <= 0) continue;
    std::vector<char> buf(static_cast<size_t>(size), 'Z');
    if (OBJ_obj2txt(buf.data(), size, obj, no_name) != full) std::abort();
    size_t fits = static_cast<size_t>(full < size ? full : size - 1);
    if (std::memchr(buf.data(), '\0', buf.size()) == nullptr) std::abort();
    if (std::strlen(buf.data()) != fits) std::abort();
    if (std::memcmp(buf.data(), whole.data(), fits) != 0) std::abort();
  }
  return std::string(whole.data(), static_cast<size_t>(full));
}

void check_text(const std::string& text, int no_name) {
  ASN1_OBJECT* obj = OBJ_txt2obj(text.c_str(), no_name);
  if (obj == nullptr) return;
  check_printing(obj, 0);
  std::string dotted = check_printing(obj, 1);
  if (obj->length > 0) {
    if (dotted.empty()) std::abort();
    ASN1_OBJECT* again = OBJ_txt2obj(dotted.c_str(), 1);
    if (again == nullptr || OBJ_cmp(obj, again) != 0) std::abort();
    ASN1_OBJECT_free(again);
  }
  ASN1_OBJECT_free(obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  std::string text(reinterpret_cast<const char*>(data), size);
  check_text(text, 0);
  check_text(text, 1);
  std::vector<unsigned char> content(data, data + size);
  ASN1_OBJECT raw{};
  raw.data = content.data();
  raw.length = static_cast<int>(content.size());
  check_printing(&raw, 0);
  check_printing(&raw, 1);
  ERR_clear_error();
  return 0;
}
