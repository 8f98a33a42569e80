/*
 * Hashes C strings to 32-bit values for the hash table. One loop does the mixing for both entry
 * points, which differ only in how they fold each byte, so the second gives equal hashes to
 * strings that differ only in letter case.
 */
#include <bit>
#include <cstdint>

#include "crypto/ctype.h"
#include "crypto/lhash/lh_local.h"

namespace {

template <class Fold>
unsigned long string_hash(const char* text, Fold fold) {
  if (text == nullptr || *text == '\0') return 0;
  std::uint32_t ret = 0;
  // Puts the character's position above its byte, so that order counts. "a" gives v = 0x161, whose
  // square 0x1E6C1 is folded to 0x1E6C0.
  std::uint32_t n = 0x100;
  for (const char* p = text; *p != '\0'; ++p) {
    std::uint32_t v = n | fold(static_cast<unsigned char>(*p));
    n += 0x100;
    int r = static_cast<int>(((v >> 2) ^ v) & 15);
    ret = std::rotl(ret, r) ^ (v * v);
  }
  return ret ^ (ret >> 16);
}

}  // namespace

extern "C" unsigned long TOLVANE_LH_strhash(const char* text) {
  return string_hash(text, [](unsigned char c) { return static_cast<std::uint32_t>(c); });
}

unsigned long tolv_lh_strcasehash(const char* text) {
  return string_hash(text,
                     [](unsigned char c) { return static_cast<std::uint32_t>(tolv_tolower(c)); });
}
