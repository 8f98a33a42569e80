// INTEGER, ENUMERATED and string values as lines of hex digits and back:
// 35 bytes a line, a backslash before the line feed of a continued line.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

// Writes value bytes as hex text to a stream and reads such text back into a string record. The
// writers share one loop that breaks the lines, and the readers share one loop that collects
// decoded bytes in a growing buffer and hands it to the record only once the last line is done. A
// small rules record selects the few points where integers and strings are read differently.
constexpr const char source_path[] = "crypto/asn1/a_hex_text";

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr int bytes_per_line = 35;

// The bytes as hex digits; the characters written, or -1.
int write_hex_bytes(BIO* bp, const unsigned char* data, int length) {
  int n = 0;
  for (int i = 0; i < length; ++i) {
    // Breaks before byte 35, 70 and so on, never after the last byte, so 35 bytes make a single
    // line and 36 make two. The break adds 2 to the returned count.
    if (i > 0 && i % bytes_per_line == 0) {
      if (BIO_write(bp, "\\\n", 2) != 2) return -1;
      n += 2;
    }
    const char pair[2] = {hex_digits[data[i] >> 4], hex_digits[data[i] & 0x0F]};
    if (BIO_write(bp, pair, 2) != 2) return -1;
    n += 2;
  }
  return n;
}

// The data is a magnitude, so the sign is written as a separate character and counted. A null
// value writes nothing and returns 0.
int write_integer(BIO* bp, const ASN1_INTEGER* a) {
  if (a == nullptr) return 0;
  int n = 0;
  if (a->type & V_ASN1_NEG) {
    if (BIO_write(bp, "-", 1) != 1) return -1;
    n = 1;
  }
  // An empty magnitude is written as a zero byte.
  if (a->length == 0) return BIO_write(bp, "00", 2) == 2 ? n + 2 : -1;
  const int digits = write_hex_bytes(bp, a->data, a->length);
  return digits < 0 ? -1 : n + digits;
}

bool is_hex_digit(char c) { return tolv_ctype_check(static_cast<unsigned char>(c), CTYPE_MASK_xdigit) != 0; }

// The rules in which the integer and the string readers differ.
struct reader_rules {
  // Function code put on the raised errors.
  int func;
  // Set for integers: digits are taken from the start of the line, a leading 00 is dropped, an
  // empty stream is an error and the buffer is grown with the clearing realloc.
  bool integer;
};

// Reads hex lines into bs's data; on failure bs keeps its old data.
int read_hex_lines(BIO* bp, ASN1_STRING* bs, char* buf, int size, const reader_rules& rules) {
  unsigned char* s = nullptr;
  std::size_t slen = 0;
  std::size_t num = 0;
  bool first = true;
  // Default reason for every jump to err that does not set another one.
  int reason = ASN1_R_SHORT_LINE;
  int bufsize = BIO_gets(bp, buf, size);
  // For a string, no input at all means an empty value. Input that ends after a continued line
  // still fails, at the top of the loop.
  if (bufsize < 1 && !rules.integer) {
    ASN1_STRING_set0(bs, nullptr, 0);
    return 1;
  }
  for (;;) {
    if (bufsize < 1) goto err;
    {
      int i = bufsize;
      if (buf[i - 1] == '\n') buf[--i] = '\0';
      if (i == 0) goto err;
      if (buf[i - 1] == '\r') buf[--i] = '\0';
      if (i == 0) goto err;
      // Must be read before the trimming below cuts the backslash off.
      const bool again = buf[i - 1] == '\\';
      if (rules.integer) {
        int j = 0;
        while (j < i && is_hex_digit(buf[j])) ++j;
        i = j;
      } else {
        // Scans back from the end and cuts at the last non-hex character; those before it stay and
        // are caught by the conversion below.
        for (int j = i - 1; j > 0; --j) {
          if (!is_hex_digit(buf[j])) {
            i = j;
            break;
          }
        }
      }
      buf[i] = '\0';
      if (i < 2) goto err;
      const char* bufp = buf;
      // Only the first line can carry the sign-padding byte; 00FF gives the single byte FF, and a
      // lone 00 gives an empty value.
      if (rules.integer && first && bufp[0] == '0' && bufp[1] == '0') {
        bufp += 2;
        i -= 2;
      }
      first = false;
      if (i % 2 != 0) {
        reason = ASN1_R_ODD_NUMBER_OF_CHARS;
        goto err;
      }
      const std::size_t added = static_cast<std::size_t>(i) / 2;
      if (num + added > slen) {
        // Reserves twice the bytes of this line: with 35 a line, the first reserves 70, the second
        // fits, and the third grows the buffer to 140.
        const std::size_t grown = num + added * 2;
        auto* sp = static_cast<unsigned char*>(
            rules.integer ? CRYPTO_clear_realloc(s, slen, grown, source_path, __LINE__)
                          : CRYPTO_realloc(s, grown, source_path, __LINE__));
        if (sp == nullptr) {
          reason = ERR_R_MALLOC_FAILURE;
          goto err;
        }
        s = sp;
        slen = grown;
      }
      for (std::size_t k = 0; k < added; ++k) {
        const int high = TOLVANE_hexchar2int(static_cast<unsigned char>(bufp[2 * k]));
        const int low = TOLVANE_hexchar2int(static_cast<unsigned char>(bufp[2 * k + 1]));
        if (high < 0 || low < 0) {
          err_raise(ERR_LIB_ASN1, rules.func, ASN1_R_NON_HEX_CHARACTERS, source_path);
          // Returns here so that a string gets just this error, where the integer path adds a
          // second one at err.
          if (!rules.integer) {
            CRYPTO_free(s, source_path, __LINE__);
            return 0;
          }
          goto err;
        }
        s[num + k] = static_cast<unsigned char>(high << 4 | low);
      }
      num += added;
      if (!again) break;
    }
    bufsize = BIO_gets(bp, buf, size);
  }
  // The record takes over s, so it is not freed on this path.
  ASN1_STRING_set0(bs, s, static_cast<int>(num));
  return 1;
err:
  err_raise(ERR_LIB_ASN1, rules.func, reason, source_path);
  CRYPTO_free(s, source_path, __LINE__);
  return 0;
}

}  // namespace

extern "C" int i2a_ASN1_INTEGER(BIO* bp, const ASN1_INTEGER* a) { return write_integer(bp, a); }

extern "C" int i2a_ASN1_ENUMERATED(BIO* bp, const ASN1_ENUMERATED* a) { return write_integer(bp, a); }

// An empty string is written as a single 0, where an empty integer gives 00.
extern "C" int i2a_ASN1_STRING(BIO* bp, const ASN1_STRING* a, int /*type*/) {
  if (a == nullptr || a->length < 0) return 0;
  if (a->length == 0) return BIO_write(bp, "0", 1) == 1 ? 1 : -1;
  return write_hex_bytes(bp, a->data, a->length);
}

extern "C" int a2i_ASN1_INTEGER(BIO* bp, ASN1_INTEGER* bs, char* buf, int size) {
  bs->type = V_ASN1_INTEGER;
  return read_hex_lines(bp, bs, buf, size, {ASN1_F_A2I_ASN1_INTEGER, true});
}

extern "C" int a2i_ASN1_ENUMERATED(BIO* bp, ASN1_ENUMERATED* bs, char* buf, int size) {
  return a2i_ASN1_INTEGER(bp, bs, buf, size);
}

extern "C" int a2i_ASN1_STRING(BIO* bp, ASN1_STRING* bs, char* buf, int size) {
  return read_hex_lines(bp, bs, buf, size, {ASN1_F_A2I_ASN1_STRING, false});
}
