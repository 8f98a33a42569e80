// ASCII character classes: codes 128 and above belong to no class.
#pragma once

#include <cstdint>
#include <string_view>

// Each class has its own bit, so a table entry can hold several classes and a caller can OR masks
// together: 'a' to 'f' carry both lower and xdigit.
constexpr std::uint16_t CTYPE_MASK_lower = 0x1;
constexpr std::uint16_t CTYPE_MASK_upper = 0x2;
constexpr std::uint16_t CTYPE_MASK_digit = 0x4;
constexpr std::uint16_t CTYPE_MASK_space = 0x8;
constexpr std::uint16_t CTYPE_MASK_xdigit = 0x10;
constexpr std::uint16_t CTYPE_MASK_blank = 0x20;
constexpr std::uint16_t CTYPE_MASK_cntrl = 0x40;
constexpr std::uint16_t CTYPE_MASK_graph = 0x80;
constexpr std::uint16_t CTYPE_MASK_print = 0x100;
constexpr std::uint16_t CTYPE_MASK_punct = 0x200;
constexpr std::uint16_t CTYPE_MASK_base64 = 0x400;
constexpr std::uint16_t CTYPE_MASK_asn1print = 0x800;

// Gives 1 if c has at least one of the classes in mask, not necessarily all of them, and 0
// otherwise.
int tolv_ctype_check(int c, int mask);
int tolv_isdigit(int c);
int tolv_tolower(int c);

inline int tolv_isspace(int c) { return tolv_ctype_check(c, CTYPE_MASK_space); }
inline int tolv_isupper(int c) { return tolv_ctype_check(c, CTYPE_MASK_upper); }
inline int tolv_isalpha(int c) { return tolv_ctype_check(c, CTYPE_MASK_lower | CTYPE_MASK_upper); }
inline int tolv_isalnum(int c) {
  return tolv_ctype_check(c, CTYPE_MASK_lower | CTYPE_MASK_upper | CTYPE_MASK_digit);
}

// Equal texts when ASCII letters are compared without their case.
inline bool tolv_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bytes of 128 and above are left as they are by tolv_tolower and must match exactly: 'K'
    // equals 'k', but 0xC9 and 0xE9 differ.
    if (tolv_tolower(static_cast<unsigned char>(a[i])) != tolv_tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}
