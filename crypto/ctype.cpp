/*
 * Classifies ASCII codes through a 128-entry table of class masks, which class_of fills at compile
 * time, so that a lookup is one index and one AND. tolv_ctype_check makes the range check the
 * table needs and tolv_tolower goes through it, while tolv_isdigit uses arithmetic alone.
 */
#include "crypto/ctype.h"

#include <array>

namespace {

constexpr std::uint16_t class_of(int c) {
  constexpr std::uint16_t visible = CTYPE_MASK_graph | CTYPE_MASK_print;
  constexpr std::uint16_t alnum = visible | CTYPE_MASK_base64 | CTYPE_MASK_asn1print;
  if (c == '\t') return CTYPE_MASK_space | CTYPE_MASK_blank | CTYPE_MASK_cntrl;
  if (c >= '\n' && c <= '\r') return CTYPE_MASK_space | CTYPE_MASK_cntrl;
  // Tab and codes 10 to 13 must be tested earlier: this range includes them and would lose their
  // space class.
  if (c < ' ' || c == 127) return CTYPE_MASK_cntrl;
  if (c == ' ') return CTYPE_MASK_space | CTYPE_MASK_blank | CTYPE_MASK_print | CTYPE_MASK_asn1print;
  if (c >= '0' && c <= '9') return alnum | CTYPE_MASK_digit | CTYPE_MASK_xdigit;
  if (c >= 'A' && c <= 'Z') {
    return alnum | CTYPE_MASK_upper | (c <= 'F' ? CTYPE_MASK_xdigit : 0);
  }
  if (c >= 'a' && c <= 'z') {
    return alnum | CTYPE_MASK_lower | (c <= 'f' ? CTYPE_MASK_xdigit : 0);
  }
  if (c == '+' || c == '/' || c == '=') {
    return visible | CTYPE_MASK_punct | CTYPE_MASK_base64 | CTYPE_MASK_asn1print;
  }
  if (c == '\'' || c == '(' || c == ')' || c == ',' || c == '-' || c == '.' || c == ':' ||
      c == '?') {
    return visible | CTYPE_MASK_punct | CTYPE_MASK_asn1print;
  }
  return visible | CTYPE_MASK_punct;
}

constexpr auto ctype_table = [] {
  std::array<std::uint16_t, 128> table{};
  for (int c = 0; c < 128; ++c) table[c] = class_of(c);
  return table;
}();

}  // namespace

int tolv_ctype_check(int c, int mask) {
  auto code = static_cast<unsigned int>(c);
  // A negative c becomes a large unsigned value, so one comparison rejects both ends: -1 turns
  // into 4294967295.
  if (code > 127) return 0;
  return (ctype_table[code] & mask) != 0;
}

int tolv_isdigit(int c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Upper and lower case differ in bit 0x20: 'A' is 0x41 and becomes 0x61. Other codes, negative
// ones included, come back unchanged.
int tolv_tolower(int c) { return tolv_ctype_check(c, CTYPE_MASK_upper) ? c ^ 0x20 : c; }
