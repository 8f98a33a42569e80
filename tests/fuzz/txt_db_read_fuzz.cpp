// Fuzz target of the text database reader: the first byte chooses the
// number of fields, the rest is the stream. A database that reads must hold
// rows of exactly that many fields, each text inside its row's block; it is
// indexed on its first field, written, and read back, which must give the
// same rows unless a row holds one of the two forms that do not survive a
// write (a field before the last ending with a backslash, or a first field
// beginning with '#').
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/txt_db.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

char** row_at(const TXT_DB* db, int i) { return sk_TOLVANE_PSTRING_value(db->data, i); }

// The fields of every row, checked against the row's block.
Rows checked_rows(const TXT_DB* db) {
  Rows rows;
  for (int i = 0; i < sk_TOLVANE_PSTRING_num(db->data); ++i) {
    char** row = row_at(db, i);
    const char* texts = reinterpret_cast<const char*>(row + db->num_fields + 1);
    const char* end = row[db->num_fields];
    std::vector<std::string> fields;
    for (int n = 0; n < db->num_fields; ++n) {
      if (row[n] < texts || row[n] >= end) std::abort();
      if (row[n] + std::strlen(row[n]) >= end) std::abort();
      if (std::strchr(row[n], '\n') != nullptr) std::abort();
      fields.emplace_back(row[n]);
    }
    rows.push_back(fields);
  }
  return rows;
}

bool survives_a_write(const Rows& rows) {
  for (const auto& fields : rows) {
    if (!fields[0].empty() && fields[0][0] == '#') return false;
    for (size_t n = 0; n + 1 < fields.size(); ++n) {
      if (!fields[n].empty() && fields[n].back() == '\\') return false;
    }
  }
  return true;
}

unsigned long first_field_hash(const void* row) {
  return TOLVANE_LH_strhash(static_cast<char* const*>(row)[0]);
}
int first_field_compare(const void* a, const void* b) {
  return std::strcmp(static_cast<char* const*>(a)[0], static_cast<char* const*>(b)[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  const int num = 1 + input[0] % 8;
  BIO* in = BIO_new_mem_buf(input + 1, static_cast<int>(size - 1));
  TXT_DB* db = TXT_DB_read(in, num);
  BIO_free(in);
  if (db != nullptr) {
    if (db->num_fields != num) std::abort();
    Rows rows = checked_rows(db);
    TXT_DB_create_index(db, 0, nullptr, first_field_hash, first_field_compare);

    BIO* out = BIO_new(BIO_s_mem());
    long written = TXT_DB_write(out, db);
    char* text = nullptr;
    long length = BIO_get_mem_data(out, &text);
    if (written != length) std::abort();
    BIO* again = BIO_new_mem_buf(text, static_cast<int>(length));
    TXT_DB* back = TXT_DB_read(again, num);
    BIO_free(again);
    BIO_free(out);
    if (survives_a_write(rows) && (back == nullptr || checked_rows(back) != rows)) std::abort();
    TXT_DB_free(back);
    TXT_DB_free(db);
  }
  ERR_clear_error();
  return 0;
}
