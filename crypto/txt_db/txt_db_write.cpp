// Writing a text database: tabs inside fields get a backslash before them.
#include <cstdint>
#include <cstring>

#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/txt_db.h"

namespace {

// The line of one row in buf; its length, or 0 when it cannot be built.
size_t format_row(char** row, int num_fields, BUF_MEM* buf) {
  size_t total = 0;
  for (int i = 0; i < num_fields; ++i) {
    if (row[i] != nullptr) total += std::strlen(row[i]);
  }
  size_t fields = static_cast<size_t>(num_fields);
  if (total > (SIZE_MAX - fields) / 2) return 0;
  // Each character at most doubles, and each field takes one separator.
  if (BUF_MEM_grow_clean(buf, 2 * total + fields) == 0) return 0;
  char* p = buf->data;
  for (int i = 0; i < num_fields; ++i) {
    for (const char* f = row[i]; f != nullptr && *f != '\0'; ++f) {
      if (*f == '\t') *p++ = '\\';
      *p++ = *f;
    }
    *p++ = '\t';
  }
  p[-1] = '\n';
  return static_cast<size_t>(p - buf->data);
}

}  // namespace

extern "C" long TXT_DB_write(BIO* out, TXT_DB* db) {
  // Rows without fields have no line to write.
  if (db->num_fields < 1) return 0;
  BUF_MEM* buf = BUF_MEM_new();
  if (buf == nullptr) return -1;
  long total = 0;
  int rows = sk_TOLVANE_PSTRING_num(db->data);
  for (int i = 0; i < rows && total >= 0; ++i) {
    auto** row = sk_TOLVANE_PSTRING_value(db->data, i);
    size_t length = format_row(row, db->num_fields, buf);
    int written = length == 0 ? -1 : BIO_write(out, buf->data, static_cast<int>(length));
    if (written < 0 || static_cast<size_t>(written) != length) {
      total = -1;
    } else {
      total += written;
    }
  }
  BUF_MEM_free(buf);
  return total;
}
