// Splitting a multipart body into its parts at the boundary lines.
#include <cstring>

#include "crypto/asn1/mime_local.h"

namespace {

enum class line_kind { other, boundary, closing };

// "--" bound starts a boundary line; "--" after it closes the body.
line_kind classify(const char* line, int len, const char* bound, int blen) {
  // The length test comes first so that the comparison stays inside the bytes read. With the bound
  // "abc", a boundary line needs at least 5 bytes, and a closing one needs 7, with dashes at
  // indexes 5 and 6.
  if (len < blen + 2 || line[0] != '-' || line[1] != '-' ||
      std::memcmp(line + 2, bound, static_cast<size_t>(blen)) != 0)
    return line_kind::other;
  const bool closing = len >= blen + 4 && line[blen + 2] == '-' && line[blen + 3] == '-';
  return closing ? line_kind::closing : line_kind::boundary;
}

void part_free(void* element) { BIO_free(static_cast<BIO*>(element)); }

BIO* new_part() {
  BIO* part = BIO_new(BIO_s_mem());
  // A part read to its end reports the end, not a retry.
  if (part != nullptr) BIO_set_mem_eof_return(part, 0);
  return part;
}

// A null part counts as success, because no part is open yet at the first boundary. If the push
// fails, the part still belongs to the caller.
bool push_part(TOLVANE_STACK* parts, BIO* part) { return part == nullptr || TOLVANE_sk_push(parts, part) != 0; }

}  // namespace

// Scans back from the end and changes only *len, not the text. "ab \r\n" shrinks from 5 to 3, or
// to 2 with the ASCII canonical flag. A CR without a LF is cut too, but the result is then false.
bool mime_strip_eol(const char* line, int* len, int flags) {
  bool eol = false;
  int n = *len;
  for (; n > 0; --n) {
    const char c = line[n - 1];
    if (c == '\n') {
      eol = true;
    } else if (eol && (flags & mime_flag_ascii_crlf) != 0 && c == ' ') {
      continue;
    } else if (c != '\r') {
      break;
    }
  }
  *len = n;
  return eol;
}

TOLVANE_STACK* mime_multi_split(BIO* bio, const char* bound) {
  TOLVANE_STACK* parts = TOLVANE_sk_new_null();
  if (parts == nullptr) return nullptr;
  const int blen = static_cast<int>(std::strlen(bound));
  char line[mime_line_size];
  BIO* part = nullptr;
  bool in_part = false;
  bool first = true;
  bool eol = false;
  int len;
  while ((len = BIO_gets(bio, line, sizeof line)) > 0) {
    const line_kind kind = classify(line, len, bound, blen);
    if (kind == line_kind::closing) {
      // The last part is still open here and joins the list only now. Text after the closing line
      // is not read.
      if (!push_part(parts, part)) break;
      return parts;
    }
    if (kind == line_kind::boundary) {
      in_part = true;
      first = true;
      continue;
    }
    // Lines ahead of the first boundary belong to no part and are dropped.
    if (!in_part) continue;
    const bool next_eol = mime_strip_eol(line, &len, 0);
    if (first) {
      first = false;
      // A part is stored when the next one gets its first line, so two boundaries in a row add no
      // empty part. Once pushed, the old part belongs to the list, and part is overwritten at once
      // so that the cleanup below cannot free it twice.
      if (!push_part(parts, part)) break;
      part = new_part();
      if (part == nullptr) break;
    } else if (eol && !mime_write_text(part, "\r\n")) {
      break;
    }
    // The line end is held back until another line follows, so the break before a boundary stays
    // out of the part: "a\n", "b\n" and then a boundary give "a\r\nb". A line too long for one
    // read leaves this false, and its next piece is joined without a break.
    eol = next_eol;
    if (len > 0 && !mime_write_text(part, std::string_view(line, static_cast<size_t>(len)))) break;
  }
  // Input that ends without a closing line arrives here as well as a failure. The open part is not
  // in the list yet and needs its own free.
  BIO_free(part);
  mime_parts_free(parts);
  return nullptr;
}

void mime_parts_free(TOLVANE_STACK* parts) { TOLVANE_sk_pop_free(parts, part_free); }
