/*
 * Parses tab-separated text into a database, writes it back and looks rows up by key, checking the
 * results at the level of bytes and memory blocks. Text goes in through read_text, rows come out
 * through rows_of for comparison, and write_text returns what the library would write. One test
 * replaces the library's allocator to learn how large the block behind a row is. The index tests
 * hand the library callbacks that look at the first field, so a key to be found must have the
 * shape of a row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/txt_db.h"

namespace {

using TxtDbTest = qz_test::OpenerTest;
using Rows = std::vector<std::vector<std::string>>;

// The memory BIO reads straight from the string's bytes, so text has to stay alive until
// TXT_DB_read returns. The result is null when the text or the field count is refused; otherwise
// the caller frees it with TXT_DB_free.
TXT_DB* read_text(const std::string& text, int num) {
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  TXT_DB* db = TXT_DB_read(in, num);
  BIO_free(in);
  return db;
}

Rows rows_of(const TXT_DB* db) {
  Rows rows;
  for (int i = 0; i < sk_TOLVANE_PSTRING_num(db->data); ++i) {
    auto** row = sk_TOLVANE_PSTRING_value(db->data, i);
    // Builds one std::string from each field pointer, so it must not be used on a database with a
    // NULL field.
    rows.emplace_back(row, row + db->num_fields);
  }
  return rows;
}

std::string write_text(TXT_DB* db, long* written = nullptr) {
  BIO* out = BIO_new(BIO_s_mem());
  long result = TXT_DB_write(out, db);
  if (written != nullptr) *written = result;
  char* data = nullptr;
  long length = BIO_get_mem_data(out, &data);
  // The data pointer leads into the BIO's own memory, so the text is copied before the BIO is
  // freed.
  std::string text(data, static_cast<size_t>(length));
  BIO_free(out);
  return text;
}

struct ReadCase {
  const char* name;
  std::string text;
  // Tells whether a database comes back at all; rows is compared only when this is true.
  bool reads;
  Rows rows;
};

TEST_F(TxtDbTest, ReadsExactlyTheRowsThatFit) {
  const std::string long_field(1500, 'x');
  const std::vector<ReadCase> cases = {
      {"three fields", "a\tb\tc\n", true, {{"a", "b", "c"}}},
      {"tab after the last field", "a\tb\tc\t\n", true, {{"a", "b", "c"}}},
      {"empty fields", "\t\t\n", true, {{"", "", ""}}},
      {"two fields", "a\tb\n", false, {}},
      {"four fields", "a\tb\tc\td\n", false, {}},
      {"two tabs after the last field", "a\tb\tc\t\t\n", false, {}},
      {"good rows then a bad one", "a\tb\tc\nd\te\n", false, {}},
      {"escaped tab", "x\\\ty\tb\tc\n", true, {{"x\ty", "b", "c"}}},
      {"comment", "#a\tb\tc\td\nd\te\tf\n", true, {{"d", "e", "f"}}},
      {"hash inside a line", "d\t#e\tf\n", true, {{"d", "#e", "f"}}},
      {"last line without line feed", "a\tb\tc\nd\te\tf", true, {{"a", "b", "c"}}},
      {"empty stream", "", true, {}},
      {"line beyond the buffer", long_field + "\tb\t" + long_field + "\n", true,
       {{long_field, "b", long_field}}},
      {"long last line without line feed", "a\tb\tc\n" + long_field, true, {{"a", "b", "c"}}},
      // Only the first piece of a long comment starts with '#'; the rest
      // must not come back as rows.
      {"comment beyond the buffer", "#" + std::string(600, '-') + "\tb\tc\nd\te\tf\n", true,
       {{"d", "e", "f"}}},
  };
  for (const auto& c : cases) {
    TXT_DB* db = read_text(c.text, 3);
    EXPECT_EQ(db != nullptr, c.reads) << c.name;
    if (db != nullptr) EXPECT_EQ(rows_of(db), c.rows) << c.name;
    TXT_DB_free(db);
  }
  // A field count below one is refused even for an empty stream, which reads well with a count of
  // 3.
  EXPECT_EQ(read_text("a\n", 0), nullptr);
  EXPECT_EQ(read_text("", -1), nullptr);
}

// Remembers the size of every block handed out, so that a test can see
// whether a row's texts stay inside its block.
std::map<std::uintptr_t, size_t> block_sizes;
void* sized_malloc(size_t size, const char*, int) {
  void* block = std::malloc(size);
  block_sizes[reinterpret_cast<std::uintptr_t>(block)] = size;
  return block;
}
void* sized_realloc(void* block, size_t size, const char*, int) {
  // The old address is forgotten before the call because realloc may release the block, and the
  // pointer must not be used after that.
  block_sizes.erase(reinterpret_cast<std::uintptr_t>(block));
  void* grown = std::realloc(block, size);
  block_sizes[reinterpret_cast<std::uintptr_t>(grown)] = size;
  return grown;
}
void sized_free(void* block, const char*, int) {
  // Erasing an unknown address does nothing, so a block allocated before these functions were
  // installed can pass through here too.
  block_sizes.erase(reinterpret_cast<std::uintptr_t>(block));
  std::free(block);
}

TEST_F(TxtDbTest, RowTextsStayInsideTheRowBlock) {
  // The functions are installed before the database is read, so that the row blocks are found in
  // the map below.
  ASSERT_EQ(CRYPTO_set_mem_functions(sized_malloc, sized_realloc, sized_free), 1);
  // The last field ends the line: its terminator is one byte beyond the
  // line's characters.
  TXT_DB* db = read_text("a\tb\tc\nlonger\tfields\there\t\n\t\t\n", 3);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(sk_TOLVANE_PSTRING_num(db->data), 3);
  for (int i = 0; i < 3; ++i) {
    auto** row = sk_TOLVANE_PSTRING_value(db->data, i);
    auto start = reinterpret_cast<std::uintptr_t>(row);
    ASSERT_EQ(block_sizes.count(start), 1u);
    // The slot after the three fields points to the end of the row's texts, which must lie within
    // the block. With 8-byte pointers, row 0 takes 4 * 8 bytes of pointers and 6 bytes for "a",
    // "b" and "c" with their terminators, so its block needs at least 38 bytes.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(row[3]), start + block_sizes[start]) << i;
    // The end has to lie beyond the last field's terminator, not on it. Row 2 tests this with
    // three empty fields.
    EXPECT_GT(row[3], row[2] + std::strlen(row[2])) << i;
  }
  TXT_DB_free(db);
  // Whatever was allocated since the functions were installed must be gone once the database is
  // freed.
  EXPECT_TRUE(block_sizes.empty());
}

TEST_F(TxtDbTest, WritingPutsTheEscapesBack) {
  TXT_DB* db = read_text("x\\\ty\tb\tc\n\t\tlast\n", 3);
  ASSERT_NE(db, nullptr);
  long written = 0;
  std::string text = write_text(db, &written);
  EXPECT_EQ(text, "x\\\ty\tb\tc\n\t\tlast\n");
  // The result is the number of bytes written: 9 for the first line, counting its backslash, and 7
  // for the second make 16.
  EXPECT_EQ(written, static_cast<long>(text.size()));
  TXT_DB* again = read_text(text, 3);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(rows_of(again), rows_of(db));
  TXT_DB_free(again);

  // A field that ends with a backslash escapes the separator after it.
  auto** row = sk_TOLVANE_PSTRING_value(db->data, 1);
  row[0] = CRYPTO_strdup("end\\", __FILE__, __LINE__);  // freed with the database
  text = write_text(db);
  // Skipping past the first line feed leaves just the line of row 1.
  EXPECT_EQ(text.substr(text.find('\n') + 1), "end\\\t\tlast\n");
  // On reading, the backslash turns the tab after it into part of the field. The line then has two
  // fields, "end" plus a tab and "last", and a database of three fields refuses it.
  EXPECT_EQ(read_text(text, 3), nullptr);

  // A NULL field is written empty; a failing BIO gives -1.
  row[1] = nullptr;
  // The offset comes from the earlier output, which still fits because row 0 has not changed.
  EXPECT_EQ(write_text(db).substr(text.find('\n') + 1), "end\\\t\tlast\n");
  // A BIO made by BIO_new_mem_buf is read-only, so the write to it fails.
  BIO* read_only = BIO_new_mem_buf("", 0);
  EXPECT_EQ(TXT_DB_write(read_only, db), -1);
  BIO_free(read_only);
  TXT_DB_free(db);
}

unsigned long first_field_hash(const void* row) {
  return TOLVANE_LH_strhash(static_cast<char* const*>(row)[0]);
}
// Has to agree with first_field_hash: rows that compare equal must hash alike, which holds because
// both use field 0 and nothing else.
int first_field_compare(const void* a, const void* b) {
  return std::strcmp(static_cast<char* const*>(a)[0], static_cast<char* const*>(b)[0]);
}
// Rows whose second field is "V" are left out of the index.
int not_revoked(char** row) { return std::strcmp(row[1], "V") != 0; }

// Gives each field its own allocation and leaves the third slot NULL, the slot that marks the end
// of the texts in a row that was read. A successful insert passes the row to the database; after a
// refused one the caller still owns it.
char** new_row(const char* a, const char* b) {
  auto** row = static_cast<char**>(CRYPTO_zalloc(3 * sizeof(char*), __FILE__, __LINE__));
  row[0] = CRYPTO_strdup(a, __FILE__, __LINE__);
  row[1] = CRYPTO_strdup(b, __FILE__, __LINE__);
  return row;
}

TEST_F(TxtDbTest, IndexesFindRowsAndRefuseClashes) {
  TXT_DB* db = read_text("k1\tA\nk2\tA\nk1\tV\n", 2);
  ASSERT_NE(db, nullptr);
  // Rows 0 and 2 share the key "k1", so without a qualifier the index cannot be built, and arg1
  // and arg2 name the two rows.
  EXPECT_EQ(TXT_DB_create_index(db, 0, nullptr, first_field_hash, first_field_compare), 0);
  EXPECT_EQ(db->error, DB_ERROR_INDEX_CLASH);
  EXPECT_EQ(db->arg1, 0);
  EXPECT_EQ(db->arg2, 2);
  // The qualifier drops row 2 because its second field is "V", which leaves "k1" unique.
  ASSERT_EQ(TXT_DB_create_index(db, 0, not_revoked, first_field_hash, first_field_compare), 1);

  // The key is laid out like a row, but the callbacks look at its first entry alone.
  char* key_texts[] = {const_cast<char*>("k2"), nullptr, nullptr};
  char** found = TXT_DB_get_by_index(db, 0, key_texts);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found[0], "k2");
  EXPECT_EQ(db->error, DB_ERROR_OK);

  char** clash = new_row("k1", "A");
  EXPECT_EQ(TXT_DB_insert(db, clash), 0);
  EXPECT_EQ(db->error, DB_ERROR_INDEX_CLASH);
  EXPECT_EQ(db->arg1, 0);
  // arg_row leads to the row that already holds the key, here the first one read.
  EXPECT_EQ(db->arg_row, sk_TOLVANE_PSTRING_value(db->data, 0));
  EXPECT_EQ(sk_TOLVANE_PSTRING_num(db->data), 3);
  CRYPTO_free(clash[0], __FILE__, __LINE__);
  CRYPTO_free(clash[1], __FILE__, __LINE__);
  CRYPTO_free(clash, __FILE__, __LINE__);

  // A row the qualifier leaves out may repeat a key; a new key is indexed.
  ASSERT_EQ(TXT_DB_insert(db, new_row("k1", "V")), 1);
  char** added = new_row("k3", "A");
  ASSERT_EQ(TXT_DB_insert(db, added), 1);
  key_texts[0] = const_cast<char*>("k3");
  EXPECT_EQ(TXT_DB_get_by_index(db, 0, key_texts), added);
  // Three rows read and two inserted; the refused row was not added.
  EXPECT_EQ(sk_TOLVANE_PSTRING_num(db->data), 5);
  TXT_DB_free(db);
}

TEST_F(TxtDbTest, LookupsNeedAFieldWithAnIndex) {
  TXT_DB* db = read_text("a\tb\n", 2);
  ASSERT_NE(db, nullptr);
  char* key[] = {const_cast<char*>("a"), nullptr, nullptr};
  // With two fields the valid numbers are 0 and 1, so these are the nearest ones outside on either
  // side.
  for (int field : {2, -1}) {
    EXPECT_EQ(TXT_DB_get_by_index(db, field, key), nullptr) << field;
    EXPECT_EQ(db->error, DB_ERROR_INDEX_OUT_OF_RANGE) << field;
    EXPECT_EQ(TXT_DB_create_index(db, field, nullptr, first_field_hash, first_field_compare), 0);
    EXPECT_EQ(db->error, DB_ERROR_INDEX_OUT_OF_RANGE) << field;
  }
  // Field 1 exists but has no index, which is told apart from a field number out of range.
  EXPECT_EQ(TXT_DB_get_by_index(db, 1, key), nullptr);
  EXPECT_EQ(db->error, DB_ERROR_NO_INDEX);
  TXT_DB_free(db);
  TXT_DB_free(nullptr);
}

}  // namespace
