// Pass-phrase texts and the BMP (UTF-16 big-endian, zero-terminated) form
// that the PKCS#12 key derivation works on.
#include <cstring>

#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"

namespace {

// Converts pass phrases and names between 8-bit or UTF-8 text and two-byte big-endian units. The
// UTF-8 converters run over the text twice, first to measure and then to write into a buffer of
// exactly that size, so both passes must decode alike. Text that is not valid in the expected form
// goes to the plain 8-bit converter instead. Results are allocated here and belong to the caller.
constexpr const char source_path[] = "crypto/pkcs12/p12_utl";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

// Either output may be NULL. The buffer is also the return value, so a caller that stores it
// through uni as well must still free it just once.
unsigned char* hand_out(unsigned char* buffer, int length, unsigned char** uni, int* unilen) {
  if (unilen != nullptr) *unilen = length;
  if (uni != nullptr) *uni = buffer;
  return buffer;
}

unsigned int unit_at(const unsigned char* uni, int i) { return (static_cast<unsigned int>(uni[i]) << 8) | uni[i + 1]; }

// The code point at byte i and the bytes it takes (2 or 4), or 0 when the
// units there are no character: only a high surrogate starts a pair, and
// only a low one completes it. Both passes read the text through here.
int code_point_at(const unsigned char* uni, int unilen, int i, unsigned long* cp) {
  const unsigned int high = unit_at(uni, i);
  if (high < 0xD800 || high > 0xDFFF) {
    *cp = high;
    return 2;
  }
  // A low surrogate cannot come first, and a high one needs four bytes left; the length test keeps
  // the next read inside the text.
  if (high > 0xDBFF || unilen - i < 4) return 0;
  const unsigned int low = unit_at(uni, i + 2);
  if (low < 0xDC00 || low > 0xDFFF) return 0;
  *cp = 0x10000 + (static_cast<unsigned long>(high - 0xD800) << 10 | (low - 0xDC00));
  return 4;
}

}  // namespace

extern "C" unsigned char* TOLVANE_asc2uni(const char* asc, int asclen, unsigned char** uni, int* unilen) {
  if (asclen == -1) asclen = static_cast<int>(std::strlen(asc));
  if (asclen < 0) return nullptr;
  // Two bytes for each character and two for the terminator: "AB" becomes 00 41 00 42 00 00, so
  // the length is 6 and includes the terminator.
  const int length = asclen * 2 + 2;
  auto* out = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(length), source_path, __LINE__));
  if (out == nullptr) {
    raise(PKCS12_F_TOLVANE_ASC2UNI, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < asclen; ++i) {
    out[2 * i] = 0;
    out[2 * i + 1] = static_cast<unsigned char>(asc[i]);
  }
  out[length - 2] = 0;
  out[length - 1] = 0;
  return hand_out(out, length, uni, unilen);
}

extern "C" char* TOLVANE_uni2asc(const unsigned char* uni, int unilen) {
  if (unilen < 0 || (unilen & 1) != 0) return nullptr;
  int asclen = unilen / 2;
  // Room for a terminator when the input brings none.
  if (unilen == 0 || uni[unilen - 1] != 0) ++asclen;
  auto* out = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(asclen), source_path, __LINE__));
  if (out == nullptr) {
    raise(PKCS12_F_TOLVANE_UNI2ASC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Only the low byte of each unit is kept, so characters above 0xFF lose their high byte.
  for (int i = 0; i < unilen; i += 2) out[i / 2] = static_cast<char>(uni[i + 1]);
  // When the input brought its own terminator this overwrites a zero with a zero; otherwise it
  // fills the extra byte.
  out[asclen - 1] = 0;
  return out;
}

extern "C" unsigned char* TOLVANE_utf82uni(const char* asc, int asclen, unsigned char** uni, int* unilen) {
  if (asclen == -1) asclen = static_cast<int>(std::strlen(asc));
  if (asclen < 0) return nullptr;
  const auto* text = reinterpret_cast<const unsigned char*>(asc);
  int length = 0;
  for (int i = 0; i < asclen;) {
    unsigned long cp;
    const int used = UTF8_getc(text + i, asclen - i, &cp);
    // Text that is not UTF-8 is taken as 8-bit characters.
    if (used <= 0) return TOLVANE_asc2uni(asc, asclen, uni, unilen);
    // Values beyond the last Unicode code point have no surrogate pair, so they are refused
    // instead of being taken as 8-bit text.
    if (cp > 0x10FFFF) return nullptr;
    length += cp >= 0x10000 ? 4 : 2;
    i += used;
  }
  length += 2;
  auto* out = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(length), source_path, __LINE__));
  if (out == nullptr) {
    raise(PKCS12_F_TOLVANE_UTF82UNI, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  unsigned char* p = out;
  for (int i = 0; i < asclen;) {
    unsigned long cp;
    i += UTF8_getc(text + i, asclen - i, &cp);
    if (cp >= 0x10000) {
      // For 0x1F600 the remainder is 0xF600; its upper bits give 0xD83D and its lower ten 0xDE00,
      // so the bytes are D8 3D DE 00.
      cp -= 0x10000;
      const unsigned long high = 0xD800 + (cp >> 10), low = 0xDC00 + (cp & 0x3FF);
      *p++ = static_cast<unsigned char>(high >> 8);
      *p++ = static_cast<unsigned char>(high);
      *p++ = static_cast<unsigned char>(low >> 8);
      *p++ = static_cast<unsigned char>(low);
    } else {
      *p++ = static_cast<unsigned char>(cp >> 8);
      *p++ = static_cast<unsigned char>(cp);
    }
  }
  *p++ = 0;
  *p = 0;
  return hand_out(out, length, uni, unilen);
}

extern "C" char* TOLVANE_uni2utf8(const unsigned char* uni, int unilen) {
  if (unilen < 0 || (unilen & 1) != 0) return nullptr;
  int asclen = 0;
  for (int i = 0; i < unilen;) {
    unsigned long cp;
    const int used = code_point_at(uni, unilen, i, &cp);
    // A broken surrogate sends the whole text, not just the rest, through the 8-bit conversion.
    if (used == 0) return TOLVANE_uni2asc(uni, unilen);
    // With no buffer UTF8_putc only reports how many bytes the character needs.
    asclen += UTF8_putc(nullptr, 0, cp);
    i += used;
  }
  // Room for a terminator when the input brings none.
  const bool terminate = unilen == 0 || uni[unilen - 1] != 0 || uni[unilen - 2] != 0;
  // A terminator in the input is converted like any character and has been counted as one byte
  // already, so adding another is needed only when it is missing.
  if (terminate) ++asclen;
  auto* out = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(asclen), source_path, __LINE__));
  if (out == nullptr) {
    raise(PKCS12_F_TOLVANE_UNI2UTF8, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  auto* p = reinterpret_cast<unsigned char*>(out);
  for (int i = 0; i < unilen;) {
    unsigned long cp;
    i += code_point_at(uni, unilen, i, &cp);
    // The limit of 4 is the most one character can take; the total fits because the first pass
    // counted the same characters.
    p += UTF8_putc(p, 4, cp);
  }
  if (terminate) *p = 0;
  return out;
}
