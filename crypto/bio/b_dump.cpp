// Hex dumps: offset, byte columns and text, one line per callback call; and
// colon-separated hex pairs.
#include <cstdint>
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "frame/callback.h"

namespace {

using dump_callback = int (*)(const void* data, size_t len, void* u);

// With this cap the narrowest row still holds one byte: indent 64 gives 16 - (58 + 3) / 4 = 1.
// From indent 67 on the count would be 0, and the row count below divides by it.
constexpr int max_indent = 64;

// Fewer byte columns fit as the indent grows past 6.
int bytes_per_line(int indent) { return 16 - (indent - (indent > 6 ? 6 : indent) + 3) / 4; }

int write_bio(const void* data, size_t len, void* bp) {
  return BIO_write(static_cast<BIO*>(bp), data, static_cast<int>(len));
}

}  // namespace

extern "C" int BIO_dump_indent_cb(dump_callback cb, void* u, const char* s, int len, int indent) {
  if (indent < 0) indent = 0;
  if (indent > max_indent) indent = max_indent;
  const int width = bytes_per_line(indent);
  // Rounds up so that a short last row counts: 20 bytes at width 16 give 35 / 16 = 2 rows. The sum
  // is 64-bit because a len near INT_MAX plus the width would overflow an int.
  const std::int64_t rows = len <= 0 ? 0 : (std::int64_t{len} + width - 1) / width;
  const auto* bytes = reinterpret_cast<const unsigned char*>(s);
  char buf[288 + 1];
  const int size = static_cast<int>(sizeof(buf));
  int ret = 0;
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t offset = i * width;
    int n = BIO_snprintf(buf, sizeof(buf), "%*s%04x - ", indent, "", static_cast<unsigned>(offset));
    if (n < 0) n = 0;
    for (int j = 0; j < width; ++j) {
      // A column takes three characters and a NUL, so it needs four free bytes.
      if (size - n <= 3) continue;
      if (offset + j >= len) {
        // Blank columns keep the text of a short last row aligned; the fourth byte copied is the
        // NUL.
        std::memcpy(buf + n, "   ", 4);
      } else {
        BIO_snprintf(buf + n, 4, "%02x%c", bytes[offset + j], j == 7 ? '-' : ' ');
      }
      n += 3;
    }
    if (size - n > 2) {
      std::memcpy(buf + n, "  ", 3);
      n += 2;
    }
    for (int j = 0; j < width && offset + j < len; ++j) {
      if (size - n <= 1) break;
      unsigned char ch = bytes[offset + j];
      buf[n++] = (ch >= ' ' && ch <= '~') ? static_cast<char>(ch) : '.';
      buf[n] = '\0';
    }
    if (size - n > 1) {
      buf[n++] = '\n';
      buf[n] = '\0';
    }
    // The result adds up what the callback returned for each row. With no rows the callback is not
    // called and the result is 0.
    ret += frame::invoke_callback(cb, static_cast<const void*>(buf), static_cast<size_t>(n), u);
  }
  return ret;
}

extern "C" int BIO_dump_cb(dump_callback cb, void* u, const char* s, int len) {
  return BIO_dump_indent_cb(cb, u, s, len, 0);
}

extern "C" int BIO_dump_indent(BIO* b, const char* bytes, int len, int indent) {
  return BIO_dump_indent_cb(write_bio, b, bytes, len, indent);
}

extern "C" int BIO_dump(BIO* b, const char* bytes, int len) {
  return BIO_dump_indent_cb(write_bio, b, bytes, len, 0);
}

extern "C" int BIO_hex_string(BIO* out, int indent, int width, unsigned char* data, int datalen) {
  if (datalen < 1) return 1;
  // A width below 1 is the caller's error; one byte a line keeps it harmless.
  if (width < 1) width = 1;
  int j = 0;
  int i = 0;
  // The last byte takes no colon, so it is left for after the loop. Width 2 and bytes 1, 2, 3 give
  // "01:02:", a newline, the indent and "03": the first line gets no indent, the last no newline.
  for (; i < datalen - 1; ++i) {
    if (i != 0 && j == 0) BIO_printf(out, "%*s", indent, "");
    BIO_printf(out, "%02X:", static_cast<unsigned>(data[i]));
    j = (j + 1) % width;
    if (j == 0) BIO_printf(out, "\n");
  }
  if (i != 0 && j == 0) BIO_printf(out, "%*s", indent, "");
  BIO_printf(out, "%02X", static_cast<unsigned>(data[datalen - 1]));
  return 1;
}
