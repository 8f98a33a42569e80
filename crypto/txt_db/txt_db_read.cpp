// Reading a text database: one row per line, tab-separated fields.
#include <cstring>

#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/txt_db.h"

namespace {

constexpr const char* source_path = "crypto/txt_db/txt_db_read";
// The line buffer starts at this size and grows by it for longer lines.
constexpr size_t line_step = 512;

TXT_DB* new_database(int num) {
  auto* db = static_cast<TXT_DB*>(CRYPTO_zalloc(sizeof(TXT_DB), source_path, __LINE__));
  if (db == nullptr) return nullptr;
  db->num_fields = num;
  db->data = sk_TOLVANE_PSTRING_new_null();
  size_t count = static_cast<size_t>(num);
  db->index = static_cast<TOLVANE_LHASH**>(
      CRYPTO_zalloc(sizeof(TOLVANE_LHASH*) * count, source_path, __LINE__));
  db->qual = static_cast<TXT_DB_QUALIFIER*>(
      CRYPTO_zalloc(sizeof(TXT_DB_QUALIFIER) * count, source_path, __LINE__));
  if (db->data == nullptr || db->index == nullptr || db->qual == nullptr) {
    TXT_DB_free(db);
    return nullptr;
  }
  return db;
}

// One block: num + 1 pointers, then the field texts. Every character of
// the line gives at most one byte and the last field its terminator, so
// the texts take at most length + 1 bytes. NULL when the line does not hold
// exactly num fields (one tab after the last is allowed).
char** parse_row(const char* line, size_t length, int num) {
  size_t pointer_bytes = sizeof(char*) * (static_cast<size_t>(num) + 1);
  auto* block = static_cast<char*>(CRYPTO_malloc(pointer_bytes + length + 1, source_path, __LINE__));
  if (block == nullptr) return nullptr;
  auto** fields = reinterpret_cast<char**>(block);
  char* p = block + pointer_bytes;
  int n = 0;
  fields[n++] = p;
  bool escaped = false;
  const char* f = line;
  while (*f != '\0') {
    if (*f == '\t') {
      if (escaped) {
        --p;  // the tab takes the backslash's place
      } else {
        *p++ = '\0';
        ++f;
        if (n >= num) break;
        fields[n++] = p;
        continue;
      }
    }
    escaped = *f == '\\';
    *p++ = *f++;
  }
  *p++ = '\0';
  if (n != num || *f != '\0') {
    CRYPTO_free(block, source_path, __LINE__);
    return nullptr;
  }
  fields[n] = p;
  return fields;
}

bool ends_with_line_feed(const char* text) {
  size_t length = std::strlen(text);
  return length > 0 && text[length - 1] == '\n';
}

// Reads the rows into db; false when a line does not fit or memory runs out.
bool read_rows(BIO* in, TXT_DB* db, BUF_MEM* buf) {
  size_t size = line_step;
  size_t offset = 0;
  // A comment line longer than the buffer arrives in pieces: all of them
  // are skipped, not only the first.
  bool in_comment = false;
  for (;;) {
    if (offset != 0) {
      size += line_step;
      if (BUF_MEM_grow_clean(buf, size) == 0) return false;
    }
    char* chunk = buf->data + offset;
    chunk[0] = '\0';
    if (BIO_gets(in, chunk, static_cast<int>(size - offset)) <= 0 || chunk[0] == '\0') return true;
    if (offset == 0 && (in_comment || chunk[0] == '#')) {
      in_comment = !ends_with_line_feed(chunk);
      continue;
    }
    offset += std::strlen(chunk);
    if (buf->data[offset - 1] != '\n') continue;
    size_t length = offset - 1;
    buf->data[length] = '\0';
    offset = 0;
    char** row = parse_row(buf->data, length, db->num_fields);
    if (row == nullptr) return false;
    if (sk_TOLVANE_PSTRING_push(db->data, row) == 0) {
      CRYPTO_free(row, source_path, __LINE__);
      return false;
    }
  }
}

}  // namespace

extern "C" TXT_DB* TXT_DB_read(BIO* in, int num) {
  if (num < 1) return nullptr;
  BUF_MEM* buf = BUF_MEM_new();
  if (buf == nullptr) return nullptr;
  TXT_DB* db = nullptr;
  if (BUF_MEM_grow(buf, line_step) != 0) db = new_database(num);
  if (db != nullptr && !read_rows(in, db, buf)) {
    TXT_DB_free(db);
    db = nullptr;
  }
  BUF_MEM_free(buf);
  return db;
}
