// Character widths of the string types, and string contents as UTF-8.
#include "crypto/asn1/asn1_local.h"

namespace {

// Bytes per character by universal type: 0 for UTF-8, -1 for types that
// are not text.
constexpr signed char tag2nbyte[31] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1,
    -1, -1, 1,  1,  1,  -1, 1,  1,  1,  -1, 1,  -1, 4, -1, 2,
};

}  // namespace

extern "C" int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in) {
  if (in == nullptr) return -1;
  int type = in->type;
  if (type < 0 || type > 30) return -1;
  int width = tag2nbyte[type];
  if (width == -1) return -1;
  ASN1_STRING stmp{};
  ASN1_STRING* str = &stmp;
  int ret = ASN1_mbstring_copy(&str, in->data, in->length, MBSTRING_FLAG | width, B_ASN1_UTF8STRING);
  if (ret < 0) return ret;
  *out = stmp.data;
  return stmp.length;
}
