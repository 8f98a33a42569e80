// The value table: section records and name/value entries keyed by
// (section, name), each section listing its entries in definition order.
#include <cstring>

#include "crypto/conf/conf_local.h"
#include "crypto/getenv.h"

namespace {

// Keeps sections and their entries in one hash table and answers lookups from it. A record with a
// null name is a section, and its value field holds the stack of its entries; a named record is an
// entry, reachable both from the table and from that stack. The section record owns the section
// string that its entries point to, so it must outlive them in the table. conf_new_data has to run
// before sections or strings are added.
constexpr const char source_path[] = "crypto/conf/conf_api";

// Has to agree with conf_value_cmp: whatever changes which records count as equal there must
// change the hash too.
unsigned long conf_value_hash(const void* item) {
  const auto* v = static_cast<const CONF_VALUE*>(item);
  return (TOLVANE_LH_strhash(v->section) << 2) ^ TOLVANE_LH_strhash(v->name);
}

int conf_value_cmp(const void* stored, const void* key) {
  const auto* a = static_cast<const CONF_VALUE*>(stored);
  const auto* b = static_cast<const CONF_VALUE*>(key);
  if (a->section != b->section) {
    int i = std::strcmp(a->section, b->section);
    if (i != 0) return i;
  }
  // A section record never equals an entry: ("default", null) against ("default", "dir") gives -1,
  // which lets both live in the same table.
  if (a->name != nullptr && b->name != nullptr) return std::strcmp(a->name, b->name);
  if (a->name == b->name) return 0;
  return a->name == nullptr ? -1 : 1;
}

STACK_OF(CONF_VALUE)* values_of(CONF_VALUE* section) {
  // Valid for section records only; in an entry the same field is a real string.
  return reinterpret_cast<STACK_OF(CONF_VALUE)*>(section->value);
}

void free_entry(CONF_VALUE* v) {
  CRYPTO_free(v->value, source_path, __LINE__);
  CRYPTO_free(v->name, source_path, __LINE__);
  CRYPTO_free(v, source_path, __LINE__);
}

void drop_entry(void* item, void* table) {
  auto* v = static_cast<CONF_VALUE*>(item);
  // Takes entries out of the table without freeing them; they stay reachable through their
  // section's stack.
  if (v->name != nullptr) TOLVANE_LH_delete(static_cast<TOLVANE_LHASH*>(table), v);
}

void free_section(void* item) {
  auto* v = static_cast<CONF_VALUE*>(item);
  if (v->name != nullptr) return;
  STACK_OF(CONF_VALUE)* values = values_of(v);
  // The entries go before v->section, the string they share; free_entry leaves that string alone
  // for this reason.
  for (int i = sk_CONF_VALUE_num(values) - 1; i >= 0; --i) {
    free_entry(sk_CONF_VALUE_value(values, i));
  }
  sk_CONF_VALUE_free(values);
  CRYPTO_free(v->section, source_path, __LINE__);
  CRYPTO_free(v, source_path, __LINE__);
}

CONF_VALUE* lookup(const CONF* conf, const char* section, const char* name) {
  if (conf->data == nullptr) return nullptr;
  CONF_VALUE key{const_cast<char*>(section), const_cast<char*>(name), nullptr};
  return static_cast<CONF_VALUE*>(TOLVANE_LH_retrieve(conf->data, &key));
}

}  // namespace

int conf_new_data(CONF* conf) {
  if (conf == nullptr) return 0;
  if (conf->data == nullptr) {
    conf->data = TOLVANE_LH_new(conf_value_hash, conf_value_cmp);
    if (conf->data == nullptr) return 0;
  }
  return 1;
}

// Returns nullptr when the section already exists as well as on failure, so a caller that accepts
// an existing one asks conf_get_section first.
CONF_VALUE* conf_new_section(CONF* conf, const char* section) {
  auto* v = static_cast<CONF_VALUE*>(CRYPTO_malloc(sizeof(CONF_VALUE), source_path, __LINE__));
  if (v == nullptr) return nullptr;
  STACK_OF(CONF_VALUE)* values = sk_CONF_VALUE_new_null();
  char* name = CRYPTO_strdup(section, source_path, __LINE__);
  if (values == nullptr || name == nullptr) {
    sk_CONF_VALUE_free(values);
    CRYPTO_free(name, source_path, __LINE__);
    CRYPTO_free(v, source_path, __LINE__);
    return nullptr;
  }
  v->section = name;
  v->name = nullptr;
  v->value = reinterpret_cast<char*>(values);
  // An existing record stays: the new one is only inserted when none is there.
  bool inserted = TOLVANE_LH_retrieve(conf->data, v) == nullptr &&
                  (TOLVANE_LH_insert(conf->data, v), TOLVANE_LH_error(conf->data) <= 0);
  if (!inserted) {
    sk_CONF_VALUE_free(values);
    CRYPTO_free(name, source_path, __LINE__);
    CRYPTO_free(v, source_path, __LINE__);
    return nullptr;
  }
  return v;
}

CONF_VALUE* conf_get_section(const CONF* conf, const char* section) {
  if (conf == nullptr || section == nullptr) return nullptr;
  return lookup(conf, section, nullptr);
}

STACK_OF(CONF_VALUE)* conf_get_section_values(const CONF* conf, const char* section) {
  CONF_VALUE* v = conf_get_section(conf, section);
  return v != nullptr ? values_of(v) : nullptr;
}

int conf_add_string(CONF* conf, CONF_VALUE* section, CONF_VALUE* value) {
  STACK_OF(CONF_VALUE)* values = values_of(section);
  // Borrowed from the section record, and set before the insert because hashing reads it. On
  // failure the value still belongs to the caller.
  value->section = section->section;
  if (!sk_CONF_VALUE_push(values, value)) return 0;
  auto* older = static_cast<CONF_VALUE*>(TOLVANE_LH_insert(conf->data, value));
  if (older == nullptr && TOLVANE_LH_error(conf->data) > 0) {
    sk_CONF_VALUE_pop(values);
    return 0;
  }
  // A redefinition replaces the earlier entry and takes the last place in the list: a=1, b=2, a=3
  // leaves b=2, a=3. The table already points to the new record, so the old one can be freed.
  if (older != nullptr) {
    sk_CONF_VALUE_delete_ptr(values, older);
    free_entry(older);
  }
  return 1;
}

char* conf_get_string(const CONF* conf, const char* section, const char* name) {
  if (name == nullptr) return nullptr;
  // Without a configuration only the environment answers. Otherwise the order is the named
  // section, then the environment if that section is "ENV", then "default". The result is not a
  // copy, so callers must not free it.
  if (conf == nullptr) return const_cast<char*>(tolv_safe_getenv(name));
  if (section != nullptr) {
    CONF_VALUE* v = lookup(conf, section, name);
    if (v != nullptr) return v->value;
    if (std::strcmp(section, "ENV") == 0) {
      const char* env = tolv_safe_getenv(name);
      if (env != nullptr) return const_cast<char*>(env);
    }
  }
  CONF_VALUE* v = lookup(conf, "default", name);
  return v != nullptr ? v->value : nullptr;
}

void conf_free_data(CONF* conf) {
  if (conf == nullptr || conf->data == nullptr) return;
  // No shrinking while the entries go, so that the walk sees every bucket.
  TOLVANE_LH_set_down_load(conf->data, 0);
  // Two passes are needed: deleting an entry hashes its section string, which the second pass
  // frees. Once the entries are out, only section records remain, and each frees its own entries.
  TOLVANE_LH_doall_arg(conf->data, drop_entry, conf->data);
  TOLVANE_LH_doall(conf->data, free_section);
  TOLVANE_LH_free(conf->data);
  conf->data = nullptr;
}
