// Texts of an alert's level and description, from a value that carries
// level << 8 | description.
#include "tolvane/ssl.h"

namespace {

// Splits an alert value into its level, above the low byte, and its description, in the low byte,
// and looks up a text for each. For example, 0x228 gives level 2, "fatal", and description 40,
// "handshake failure". Values without an entry get an "unknown" text, so the public functions
// never return null.
struct alert_text {
  int desc;
  const char* long_text;
  const char* short_text;
};

constexpr alert_text alert_texts[] = {
    {0, "close notify", "CN"},
    {10, "unexpected_message", "UM"},
    {20, "bad record mac", "BM"},
    {21, "decryption failed", "DC"},
    {22, "record overflow", "RO"},
    {30, "decompression failure", "DF"},
    {40, "handshake failure", "HF"},
    {41, "no certificate", "NC"},
    {42, "bad certificate", "BC"},
    {43, "unsupported certificate", "UC"},
    {44, "certificate revoked", "CR"},
    {45, "certificate expired", "CE"},
    {46, "certificate unknown", "CU"},
    {47, "illegal parameter", "IP"},
    {48, "unknown CA", "CA"},
    {49, "access denied", "AD"},
    {50, "decode error", "DE"},
    {51, "decrypt error", "CY"},
    {60, "export restriction", "ER"},
    {70, "protocol version", "PV"},
    {71, "insufficient security", "IS"},
    {80, "internal error", "IE"},
    {90, "user canceled", "US"},
    {100, "no renegotiation", "NR"},
    {110, "unsupported extension", "UE"},
    {111, "certificate unobtainable", "CO"},
    {112, "unrecognized name", "UN"},
    {113, "bad certificate status response", "BR"},
    {114, "bad certificate hash value", "BH"},
    {115, "unknown PSK identity", "UP"},
    // Known, but with no short text of its own.
    {120, "no application protocol", "UK"},
};

// The short text is shared with entry 120, so only the long text tells the two apart. The -1 can
// never equal a masked description, which lies between 0 and 255.
constexpr alert_text unknown_alert = {-1, "unknown", "UK"};

const alert_text& desc_of(int value) {
  const int desc = value & 0xff;
  // Codes have gaps, as between 0 and 10, so the entries are searched by code and not indexed.
  for (const alert_text& t : alert_texts) {
    if (t.desc == desc) return t;
  }
  return unknown_alert;
}

struct level_text {
  const char* long_text;
  const char* short_text;
};

// Indexed by level; row 0 stands for every level other than 1 and 2.
constexpr level_text level_texts[] = {
    {"unknown", "U"}, {"warning", "W"}, {"fatal", "F"}};

const level_text& level_of(int value) {
  const int level = value >> 8;
  // Checked before indexing, because the shift leaves the upper bits in place: 0x300 gives level
  // 3, which has no row.
  return level == 1 || level == 2 ? level_texts[level] : level_texts[0];
}

}  // namespace

const char* SSL_alert_type_string_long(int value) { return level_of(value).long_text; }
const char* SSL_alert_type_string(int value) { return level_of(value).short_text; }
const char* SSL_alert_desc_string_long(int value) { return desc_of(value).long_text; }
const char* SSL_alert_desc_string(int value) { return desc_of(value).short_text; }
