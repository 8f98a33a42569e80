// String values as text with escapes (RFC 2253 and RFC 2254 style) or as a
// hex dump, through one output callback; string contents as UTF-8.
#include <array>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

// Bytes per character by universal type: 0 for UTF-8, -1 for types that
// are not text.
constexpr signed char tag2nbyte[31] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1,
    -1, -1, 1,  1,  1,  -1, 1,  1,  1,  -1, 1,  -1, 4, -1, 2,
};

constexpr const char source_path[] = "crypto/asn1/a_strex";

// do_print_ex keeps only these flags, because other print flags could share a bit with the
// position bits that do_buf adds.
constexpr unsigned long escape_flags = ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_CTRL |
                                       ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_ESC_QUOTE |
                                       ASN1_STRFLGS_ESC_2254;

// Escape classes of the characters below 128; the first three share their
// bits with the escape flags that act on them.
constexpr unsigned short class_2253 = ASN1_STRFLGS_ESC_2253;
constexpr unsigned short class_control = ASN1_STRFLGS_ESC_CTRL;
constexpr unsigned short class_quote = ASN1_STRFLGS_ESC_QUOTE;
constexpr unsigned short class_2254 = ASN1_STRFLGS_ESC_2254;
// Position bits: the character is the first or the last of the value.
constexpr unsigned short position_first = 0x20;
constexpr unsigned short position_last = 0x40;

// A character can be in several classes: a comma is in both class_2253 and class_quote, while a
// double quote and a backslash are not in class_quote and so keep their backslash inside quotes.
constexpr std::array<unsigned short, 128> make_char_classes() {
  std::array<unsigned short, 128> t{};
  for (int c = 0; c < 32; ++c) t[c] |= class_control;
  t[127] |= class_control;
  for (char c : {'"', '+', ',', ';', '<', '>', '\\'}) t[c] |= class_2253;
  for (char c : {' ', '#', '+', ',', ';', '<', '>'}) t[c] |= class_quote;
  t[' '] |= position_first | position_last;
  t['#'] |= position_first;
  for (char c : {'\0', '(', ')', '*', '\\'}) t[c] |= class_2254;
  return t;
}
constexpr std::array<unsigned short, 128> char_classes = make_char_classes();

// The type passed to do_buf packs two things: 2 | 8 = 10 means two bytes a character, converted to
// UTF-8.
constexpr int width_mask = 0x07;
constexpr int convert_to_utf8 = 0x08;

// One character under the escape flags and at most one position bit: the
// characters written, or -1.
int do_esc_char(unsigned long c, unsigned long flags, bool* quotes, asn1_char_io* io, void* arg) {
  // Room for a backslash, W, eight hex digits and the terminator.
  char text[11];
  if (c > 0xFFFF) {
    BIO_snprintf(text, sizeof text, "\\W%08lX", c);
    return asn1_emit_chars(io, arg, text, 10) ? 10 : -1;
  }
  if (c > 0xFF) {
    BIO_snprintf(text, sizeof text, "\\U%04lX", c);
    return asn1_emit_chars(io, arg, text, 6) ? 6 : -1;
  }
  auto ch = static_cast<unsigned char>(c);
  // The table has no rows above 0x7F, so only the MSB flag counts there. Below that, a class
  // survives only if the caller's flags ask for it.
  unsigned long cls = c > 0x7F ? (flags & ASN1_STRFLGS_ESC_MSB) : (char_classes[ch] & flags);
  if (cls & (class_2253 | position_first | position_last)) {
    // With quoting on, a comma is written bare and the caller is told to put quotes round the
    // whole value; without it the comma gets a backslash.
    if (cls & class_quote) {
      if (quotes != nullptr) *quotes = true;
      return asn1_emit_chars(io, arg, &ch, 1) ? 1 : -1;
    }
    const char escaped[2] = {'\\', static_cast<char>(ch)};
    return asn1_emit_chars(io, arg, escaped, 2) ? 2 : -1;
  }
  if (cls & (ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_ESC_2254)) {
    // An opening parenthesis under ASN1_STRFLGS_ESC_2254 comes out as \28.
    BIO_snprintf(text, sizeof text, "\\%02X", ch);
    return asn1_emit_chars(io, arg, text, 3) ? 3 : -1;
  }
  // While any escape is on, a plain backslash must be doubled, or a reader would take it for the
  // start of one.
  if (ch == '\\' && (flags & escape_flags)) return asn1_emit_chars(io, arg, "\\\\", 2) ? 2 : -1;
  return asn1_emit_chars(io, arg, &ch, 1) ? 1 : -1;
}

// Walks the characters of the value: the characters written, or -1.
int do_buf(const unsigned char* buf, int buflen, int type, unsigned long flags, bool* quotes,
           asn1_char_io* io, void* arg) {
  int width = type & width_mask;
  switch (width) {
    case 4:
      // The loop below stops only when p meets end exactly, so a partial last character has to be
      // refused here.
      if (buflen & 3) {
        err_raise(ERR_LIB_ASN1, ASN1_F_DO_BUF, ASN1_R_INVALID_UNIVERSALSTRING_LENGTH, source_path);
        return -1;
      }
      break;
    case 2:
      if (buflen & 1) {
        err_raise(ERR_LIB_ASN1, ASN1_F_DO_BUF, ASN1_R_INVALID_BMPSTRING_LENGTH, source_path);
        return -1;
      }
      break;
    case 0:
    case 1:
      break;
    default:
      return -1;
  }
  const unsigned char* p = buf;
  const unsigned char* const end = buf + buflen;
  int outlen = 0;
  while (p != end) {
    unsigned long position = (p == buf && (flags & ASN1_STRFLGS_ESC_2253)) ? position_first : 0;
    unsigned long c = 0;
    if (width == 0) {
      int used = UTF8_getc(p, static_cast<int>(end - p), &c);
      if (used < 0) return -1;
      p += used;
    } else {
      for (int i = 0; i < width; ++i) c = (c << 8) | *p++;
    }
    // p has moved past the character by now, so meeting end marks the last one.
    if (p == end && (flags & ASN1_STRFLGS_ESC_2253)) position = position_last;
    if (type & convert_to_utf8) {
      unsigned char utf8[6];
      int n = UTF8_putc(utf8, sizeof utf8, c);
      if (n < 0) return -1;
      // Each UTF-8 byte is escaped by itself: the Latin-1 byte E9 becomes C3 A9, and \C3\A9 under
      // the MSB flag.
      for (int i = 0; i < n; ++i) {
        int len = do_esc_char(utf8[i], flags | position, quotes, io, arg);
        if (len < 0) return -1;
        outlen += len;
      }
    } else {
      int len = do_esc_char(c, flags | position, quotes, io, arg);
      if (len < 0) return -1;
      outlen += len;
    }
  }
  return outlen;
}

// Two upper-case hex digits a byte; nothing is written without a stream.
bool do_hex_dump(asn1_char_io* io, void* arg, const unsigned char* buf, int len) {
  static constexpr char digits[] = "0123456789ABCDEF";
  if (arg == nullptr) return true;
  for (int i = 0; i < len; ++i) {
    const char pair[2] = {digits[buf[i] >> 4], digits[buf[i] & 0x0F]};
    if (!asn1_emit_chars(io, arg, pair, 2)) return false;
  }
  return true;
}

// "#" and the hex digits of the content, or of the value's DER encoding.
int do_dump(unsigned long flags, asn1_char_io* io, void* arg, const ASN1_STRING* str) {
  if (!asn1_emit_chars(io, arg, "#", 1)) return -1;
  if (!(flags & ASN1_STRFLGS_DUMP_DER)) {
    if (!do_hex_dump(io, arg, str->data, str->length)) return -1;
    return str->length * 2 + 1;
  }
  // A borrowed view of str for the encoder, which adds tag and length; it must not be freed.
  ASN1_TYPE wrapped{};
  wrapped.type = str->type;
  wrapped.value.asn1_string = const_cast<ASN1_STRING*>(str);
  int der_len = i2d_ASN1_TYPE(&wrapped, nullptr);
  if (der_len <= 0) return -1;
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(der_len), source_path, __LINE__));
  if (der == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_DO_DUMP, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  unsigned char* p = der;
  i2d_ASN1_TYPE(&wrapped, &p);
  bool ok = do_hex_dump(io, arg, der, der_len);
  CRYPTO_free(der, source_path, __LINE__);
  return ok ? der_len * 2 + 1 : -1;
}

}  // namespace

// A null stream counts as a full write, so the same code can measure; a short write is a failure.
int asn1_send_bio_chars(void* arg, const void* buf, int len) {
  if (arg == nullptr) return 1;
  return BIO_write(static_cast<BIO*>(arg), buf, len) == len;
}

bool asn1_emit_chars(asn1_char_io* io, void* arg, const void* buf, int len) {
  return frame::invoke_callback(io, arg, buf, len) != 0;
}

// Returns the number of characters, or -1. With a null arg it only measures, provided the callback
// accepts null as asn1_send_bio_chars does.
int do_print_ex(asn1_char_io* io, void* arg, unsigned long flags, const ASN1_STRING* str) {
  int outlen = 0;
  int type = str->type;
  if (flags & ASN1_STRFLGS_SHOW_TYPE) {
    const char* name = ASN1_tag2str(type);
    int len = static_cast<int>(std::strlen(name));
    if (!asn1_emit_chars(io, arg, name, len) || !asn1_emit_chars(io, arg, ":", 1)) return -1;
    outlen = len + 1;
  }
  int width;
  if (flags & ASN1_STRFLGS_DUMP_ALL) {
    width = -1;
  } else if (flags & ASN1_STRFLGS_IGNORE_TYPE) {
    width = 1;
  } else {
    width = (type > 0 && type < 31) ? tag2nbyte[type] : -1;
    // Non-text content is shown one byte a character unless the caller asked for a dump of unknown
    // types.
    if (width == -1 && !(flags & ASN1_STRFLGS_DUMP_UNKNOWN)) width = 1;
  }
  if (width == -1) {
    int len = do_dump(flags, io, arg, str);
    return len < 0 ? -1 : outlen + len;
  }
  // UTF-8 content needs no conversion, so its bytes are passed on one at a time.
  if (flags & ASN1_STRFLGS_UTF8_CONVERT) width = width == 0 ? 1 : width | convert_to_utf8;
  unsigned long escapes = flags & escape_flags;
  bool quotes = false;
  // The first pass, with no stream, finds the length and whether quotes are needed, which must be
  // known before the opening quote is written. It also rejects a malformed value before any of its
  // characters go out.
  int len = do_buf(str->data, str->length, width, escapes, &quotes, io, nullptr);
  if (len < 0) return -1;
  outlen += len + (quotes ? 2 : 0);
  if (arg == nullptr) return outlen;
  if (quotes && !asn1_emit_chars(io, arg, "\"", 1)) return -1;
  if (do_buf(str->data, str->length, width, escapes, nullptr, io, arg) < 0) return -1;
  if (quotes && !asn1_emit_chars(io, arg, "\"", 1)) return -1;
  return outlen;
}

extern "C" int ASN1_STRING_print_ex(BIO* out, const ASN1_STRING* str, unsigned long flags) {
  return do_print_ex(asn1_send_bio_chars, out, flags, str);
}

// On success the caller owns the new buffer in *out and gets its length; on failure *out is left
// alone.
extern "C" int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in) {
  if (in == nullptr) return -1;
  int type = in->type;
  if (type < 0 || type > 30) return -1;
  int width = tag2nbyte[type];
  if (width == -1) return -1;
  ASN1_STRING stmp{};
  // Pointing str at a local record makes the copy fill it in place, so no string object has to be
  // freed.
  ASN1_STRING* str = &stmp;
  // The MBSTRING formats are the flag plus the width in bytes, so the table value gives the input
  // format directly.
  int ret = ASN1_mbstring_copy(&str, in->data, in->length, MBSTRING_FLAG | width, B_ASN1_UTF8STRING);
  if (ret < 0) return ret;
  *out = stmp.data;
  return stmp.length;
}
