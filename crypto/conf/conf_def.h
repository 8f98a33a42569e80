// The readers' character classes and slots. Every syntax decision of the
// reader looks the character up in its method's class table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tolvane/conf.h"

constexpr std::uint16_t CONF_NUMBER = 0x1;
constexpr std::uint16_t CONF_UPPER = 0x2;
constexpr std::uint16_t CONF_LOWER = 0x4;
constexpr std::uint16_t CONF_EOF = 0x8;
constexpr std::uint16_t CONF_WS = 0x10;
constexpr std::uint16_t CONF_ESC = 0x20;
constexpr std::uint16_t CONF_QUOTE = 0x40;
constexpr std::uint16_t CONF_COMMENT = 0x80;
constexpr std::uint16_t CONF_UNDER = 0x100;
constexpr std::uint16_t CONF_PUNCT = 0x200;
constexpr std::uint16_t CONF_DQUOTE = 0x400;
constexpr std::uint16_t CONF_FCOMMENT = 0x800;
constexpr std::uint16_t CONF_ALNUM = CONF_NUMBER | CONF_UPPER | CONF_LOWER | CONF_UNDER;
constexpr std::uint16_t CONF_ALNUM_PUNCT = CONF_ALNUM | CONF_PUNCT;

using conf_class_table = std::array<std::uint16_t, 128>;

namespace conf_classes {

constexpr std::string_view punctuation = "!%&*+,-./;?@^~|";

constexpr conf_class_table make(bool win32) {
  conf_class_table t{};
  for (int c = '0'; c <= '9'; ++c) t[c] |= CONF_NUMBER;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= CONF_UPPER;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= CONF_LOWER;
  t[0] |= CONF_EOF;
  for (char c : std::string_view("\t\n\r ")) t[static_cast<unsigned char>(c)] |= CONF_WS;
  t['_'] |= CONF_UNDER;
  for (char c : punctuation) t[static_cast<unsigned char>(c)] |= CONF_PUNCT;
  if (win32) {
    t['"'] |= CONF_DQUOTE;
    t[';'] |= CONF_FCOMMENT;
  } else {
    t['\\'] |= CONF_ESC;
    for (char c : std::string_view("\"'`")) t[static_cast<unsigned char>(c)] |= CONF_QUOTE;
    t['#'] |= CONF_COMMENT;
  }
  return t;
}

}  // namespace conf_classes

inline constexpr conf_class_table CONF_type_default = conf_classes::make(false);
inline constexpr conf_class_table CONF_type_win32 = conf_classes::make(true);

// The classes of c in the record's table; bytes 128 to 255 have none.
inline std::uint16_t conf_class_of(const CONF* conf, char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 128) return 0;
  return (*static_cast<const conf_class_table*>(conf->meth_data))[byte];
}

inline bool conf_is(const CONF* conf, char c, std::uint16_t mask) {
  return (conf_class_of(conf, c) & mask) != 0;
}

// The reader's scanners (crypto/conf/conf_scan).
inline bool conf_is_eof(const CONF* conf, char c) { return conf_is(conf, c, CONF_EOF); }
inline bool conf_is_ws(const CONF* conf, char c) { return conf_is(conf, c, CONF_WS); }
inline bool conf_is_esc(const CONF* conf, char c) { return conf_is(conf, c, CONF_ESC); }
// Past the blanks.
char* eat_ws(const CONF* conf, char* p);
// Cuts the blanks off the end of the text.
void trim_ws(const CONF* conf, char* start);
// Past a run of name characters and escape pairs.
char* eat_alpha_numeric(const CONF* conf, char* p);
// Cuts the line at its comment.
void clear_comments(const CONF* conf, char* p);

// The reader (crypto/conf/conf_def) and the dump (crypto/conf/conf_meth).
int def_load_bio(CONF* conf, BIO* in, long* line);
int def_load(CONF* conf, const char* name, long* line);
int def_dump(const CONF* conf, BIO* out);
