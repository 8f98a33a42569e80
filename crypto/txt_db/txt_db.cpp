// Indexes, insertion, lookup and release of a text database.
#include <cstdint>

#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/txt_db.h"

namespace {

// Keeps rows of text fields in one list, db->data, with an optional hash index per field that
// refers to the same row pointers. A qualifier may leave rows out of an index, and among the rows
// it covers no two may compare equal. Failures are recorded in db->error, with the details of a
// clash beside it. Release drops the indexes first and then frees the rows through the list, which
// owns them.
constexpr const char* source_path = "crypto/txt_db/txt_db";

bool field_in_range(const TXT_DB* db, int field) { return field >= 0 && field < db->num_fields; }

// Whether the field's index covers the row.
bool covers(const TXT_DB* db, int field, char** row) {
  if (db->index[field] == nullptr) return false;
  TXT_DB_QUALIFIER qual = db->qual[field];
  return qual == nullptr || frame::invoke_callback(qual, row) != 0;
}

// A read row holds its texts inside its own block, between the pointer
// array and the end marker; every other field is a block of its own.
void free_row(char** row, int num_fields) {
  // A null in row[num_fields] marks a row whose fields are separate blocks, so a row handed to
  // TXT_DB_insert needs num_fields + 1 pointers, the last one null.
  auto start = reinterpret_cast<std::uintptr_t>(row);
  auto end = reinterpret_cast<std::uintptr_t>(row[num_fields]);
  for (int n = 0; n < num_fields; ++n) {
    auto field = reinterpret_cast<std::uintptr_t>(row[n]);
    if (end == 0 || field < start || field > end) CRYPTO_free(row[n], source_path, __LINE__);
  }
  CRYPTO_free(row, source_path, __LINE__);
}

}  // namespace

extern "C" int TXT_DB_create_index(TXT_DB* db, int field, TXT_DB_QUALIFIER qual,
                                   TOLVANE_LH_HASHFUNC hash, TOLVANE_LH_COMPFUNC cmp) {
  if (!field_in_range(db, field)) {
    db->error = DB_ERROR_INDEX_OUT_OF_RANGE;
    return 0;
  }
  TOLVANE_LHASH* idx = TOLVANE_LH_new(hash, cmp);
  if (idx == nullptr) {
    db->error = DB_ERROR_MALLOC;
    return 0;
  }
  int rows = sk_TOLVANE_PSTRING_num(db->data);
  for (int i = 0; i < rows; ++i) {
    auto** row = sk_TOLVANE_PSTRING_value(db->data, i);
    if (qual != nullptr && frame::invoke_callback(qual, row) == 0) continue;
    auto** earlier = static_cast<char**>(TOLVANE_LH_insert(idx, row));
    // Insert hands back the equal row it displaced. arg1 and arg2 become list positions here,
    // whereas TXT_DB_insert puts the field number in arg1.
    if (earlier != nullptr) {
      db->error = DB_ERROR_INDEX_CLASH;
      db->arg1 = sk_TOLVANE_PSTRING_find(db->data, earlier);
      db->arg2 = i;
      TOLVANE_LH_free(idx);
      return 0;
    }
    // A null from insert can mean a new entry or a failed allocation; looking the row up tells
    // which.
    if (TOLVANE_LH_retrieve(idx, row) == nullptr) {
      db->error = DB_ERROR_MALLOC;
      TOLVANE_LH_free(idx);
      return 0;
    }
  }
  // The old index goes only once the new one is complete, so a failure leaves it in use.
  TOLVANE_LH_free(db->index[field]);
  db->index[field] = idx;
  db->qual[field] = qual;
  return 1;
}

extern "C" char** TXT_DB_get_by_index(TXT_DB* db, int idx, char** value) {
  if (!field_in_range(db, idx)) {
    db->error = DB_ERROR_INDEX_OUT_OF_RANGE;
    return nullptr;
  }
  TOLVANE_LHASH* lh = db->index[idx];
  if (lh == nullptr) {
    db->error = DB_ERROR_NO_INDEX;
    return nullptr;
  }
  auto** ret = static_cast<char**>(TOLVANE_LH_retrieve(lh, value));
  db->error = DB_ERROR_OK;
  return ret;
}

extern "C" int TXT_DB_insert(TXT_DB* db, char** value) {
  // Checks the indexes before changing one, so a clash needs no undoing.
  for (int i = 0; i < db->num_fields; ++i) {
    if (!covers(db, i, value)) continue;
    auto** clash = static_cast<char**>(TOLVANE_LH_retrieve(db->index[i], value));
    if (clash != nullptr) {
      db->error = DB_ERROR_INDEX_CLASH;
      db->arg1 = i;
      db->arg_row = clash;
      return 0;
    }
  }
  int i = 0;
  for (; i < db->num_fields; ++i) {
    if (!covers(db, i, value)) continue;
    TOLVANE_LH_insert(db->index[i], value);
    if (TOLVANE_LH_retrieve(db->index[i], value) == nullptr) break;
  }
  if (i == db->num_fields && sk_TOLVANE_PSTRING_push(db->data, value) != 0) return 1;
  db->error = DB_ERROR_MALLOC;
  // Index i did not take the row, so removal starts one below: a failure at 2 undoes 1 and 0, and
  // a failed push undoes them all. After a 0 the caller still owns value.
  while (i-- > 0) {
    if (covers(db, i, value)) TOLVANE_LH_delete(db->index[i], value);
  }
  return 0;
}

extern "C" void TXT_DB_free(TXT_DB* db) {
  if (db == nullptr) return;
  if (db->index != nullptr) {
    for (int i = db->num_fields - 1; i >= 0; --i) TOLVANE_LH_free(db->index[i]);
    CRYPTO_free(db->index, source_path, __LINE__);
  }
  CRYPTO_free(db->qual, source_path, __LINE__);
  if (db->data != nullptr) {
    for (int i = sk_TOLVANE_PSTRING_num(db->data) - 1; i >= 0; --i) {
      free_row(sk_TOLVANE_PSTRING_value(db->data, i), db->num_fields);
    }
    sk_TOLVANE_PSTRING_free(db->data);
  }
  CRYPTO_free(db, source_path, __LINE__);
}
