// The name registry: names within numbered types mapped to records, or to
// other names of their type (aliases). Names match without regard to case
// unless the type brings its own compare function.
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/lhash/lh_local.h"
#include "crypto/stack/stack_sort.h"
#include "crypto/threads_quorza.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/lhash.h"
#include "tolvane/objects.h"
#include "tolvane/stack.h"

namespace {

constexpr const char source_path[] = "crypto/objects/o_names";

// Aliases followed by one lookup before it gives up.
constexpr int max_aliases = 10;

// The functions of one type. Names that cmp_func calls equal must get the same value from
// hash_func, or lookups miss them. A null free_func means there is nothing to run when an entry
// leaves.
struct NAME_FUNCS {
  unsigned long (*hash_func)(const char* name);
  int (*cmp_func)(const char* a, const char* b);
  void (*free_func)(const char* name, int type, const char* data);
};

// Both the table and its lock exist, or neither does; a null table also marks a registry that was
// cleaned up.
OPENER_GLOBAL(TOLVANE_LHASH*, names_lh, nullptr);
OPENER_GLOBAL(CRYPTO_RWLOCK*, obj_lock, nullptr);
OPENER_GLOBAL(CRYPTO_ONCE, init_once, CRYPTO_ONCE_STATIC_INIT);
// Set only at the end of a complete set-up, so OBJ_NAME_init also reports failures inside the once
// routine.
OPENER_GLOBAL(int, init_result, 0);
OPENER_GLOBAL(TOLVANE_STACK*, name_funcs_stack, nullptr);
// Types handed out at run time start after the predefined ones.
OPENER_GLOBAL(int, new_index, OBJ_NAME_TYPE_NUM);

// ASCII case folding, the same that the case-insensitive hash applies, so
// that names equal here always hash alike.
int name_casecmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = tolv_tolower(static_cast<unsigned char>(*a));
    int cb = tolv_tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// The functions of a type, or nullptr when the type has none of its own.
const NAME_FUNCS* funcs_of(int type) {
  // The type is the position in the stack. Before the first OBJ_NAME_new_index there is no stack,
  // and each type uses the default hash and compare.
  if (*name_funcs_stack == nullptr || type < 0 || type >= TOLVANE_sk_num(*name_funcs_stack))
    return nullptr;
  return static_cast<const NAME_FUNCS*>(TOLVANE_sk_value(*name_funcs_stack, type));
}

unsigned long obj_name_hash(const void* item) {
  const auto* a = static_cast<const OBJ_NAME*>(item);
  const NAME_FUNCS* f = funcs_of(a->type);
  unsigned long ret =
      f != nullptr ? frame::invoke_callback(f->hash_func, a->name) : tolv_lh_strcasehash(a->name);
  // Mixing in the type spreads equal names of different types. The alias mark takes no part here
  // or in the compare, so an alias and a record of the same name and type replace one another.
  return ret ^ static_cast<unsigned long>(a->type);
}

int obj_name_cmp(const void* stored, const void* key) {
  const auto* a = static_cast<const OBJ_NAME*>(stored);
  const auto* b = static_cast<const OBJ_NAME*>(key);
  if (a->type != b->type) return a->type < b->type ? -1 : 1;
  const NAME_FUNCS* f = funcs_of(a->type);
  return f != nullptr ? frame::invoke_callback(f->cmp_func, a->name, b->name)
                      : name_casecmp(a->name, b->name);
}

void o_names_init() {
  // The library's clean-up, which frees the registry and its lock, runs
  // only once the library was initialised.
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  // A failed set-up keeps neither part: the clean-up frees the lock only
  // with the table.
  *names_lh = TOLVANE_LH_new(obj_name_hash, obj_name_cmp);
  if (*names_lh == nullptr) return;
  *obj_lock = CRYPTO_THREAD_lock_new();
  if (*obj_lock == nullptr) {
    TOLVANE_LH_free(*names_lh);
    *names_lh = nullptr;
    return;
  }
  *init_result = 1;
}

// The set-up has run and the registry has not been cleaned up since.
bool registry_ready() { return OBJ_NAME_init() && *names_lh != nullptr; }

// Runs the type's free function on an entry that left the table, and
// frees the entry.
void free_entry(OBJ_NAME* entry) {
  // name and data are the pointers given to OBJ_NAME_add; releasing them is left to the type's
  // free function. Both callers hold the write lock here, so that function must not call back into
  // the registry's locking functions.
  const NAME_FUNCS* f = funcs_of(entry->type);
  if (f != nullptr && f->free_func != nullptr)
    frame::invoke_callback(f->free_func, entry->name, entry->type, entry->data);
  CRYPTO_free(entry, source_path, __LINE__);
}

struct do_all_call {
  int type;
  void (*fn)(const OBJ_NAME* name, void* arg);
  void* arg;
};

void do_all_fn(void* item, void* arg) {
  const auto* name = static_cast<const OBJ_NAME*>(item);
  const auto* call = static_cast<const do_all_call*>(arg);
  if (name->type == call->type) frame::invoke_callback(call->fn, name, call->arg);
}

struct sorted_names {
  const OBJ_NAME** names;
  int n;
};

// Has no bounds check: it relies on OBJ_NAME_do_all_sorted having made room for the entries of all
// types.
void collect_name(const OBJ_NAME* name, void* arg) {
  auto* d = static_cast<sorted_names*>(arg);
  d->names[d->n++] = name;
}

// The sort passes pointers to the slots, hence the double indirection. The order is by bytes and
// case counts, so "B" comes before "a", whatever compare the type uses.
int do_all_sorted_cmp(const void* a, const void* b) {
  const auto* na = *static_cast<const OBJ_NAME* const*>(a);
  const auto* nb = *static_cast<const OBJ_NAME* const*>(b);
  return std::strcmp(na->name, nb->name);
}

void cleanup_entry(void* item, void* arg) {
  const auto* name = static_cast<const OBJ_NAME*>(item);
  int type = *static_cast<const int*>(arg);
  // A negative type matches each entry. The removal frees the entry, so name must not be read
  // after it.
  if (type < 0 || name->type == type) OBJ_NAME_remove(name->name, name->type);
}

void name_funcs_free(void* element) { CRYPTO_free(element, source_path, 382); }

}  // namespace

extern "C" int OBJ_NAME_init(void) {
  // The set-up is run once, so after a full clean-up it does not build the table again and
  // registry_ready stays false.
  return CRYPTO_THREAD_run_once(&*init_once, o_names_init) && *init_result;
}

extern "C" int OBJ_NAME_new_index(unsigned long (*hash_func)(const char* name),
                                  int (*cmp_func)(const char* a, const char* b),
                                  void (*free_func)(const char* name, int type, const char* data)) {
  if (!registry_ready()) return 0;
  write_lock_guard lock(*obj_lock);
  if (*name_funcs_stack == nullptr) *name_funcs_stack = TOLVANE_sk_new_null();
  if (*name_funcs_stack == nullptr) return 0;
  // The index is taken before the allocations below. If one of them fails, it stays used, and the
  // next successful call also fills its slot.
  int ret = (*new_index)++;
  // Fills the stack up to the new index so that position and type agree. The first call also
  // creates default entries for the predefined types, which then go through the stack too.
  while (TOLVANE_sk_num(*name_funcs_stack) < *new_index) {
    auto* f = static_cast<NAME_FUNCS*>(CRYPTO_zalloc(sizeof(NAME_FUNCS), source_path, __LINE__));
    if (f == nullptr) {
      err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_NAME_NEW_INDEX, ERR_R_MALLOC_FAILURE, source_path, 109);
      return 0;
    }
    f->hash_func = tolv_lh_strcasehash;
    f->cmp_func = name_casecmp;
    if (!TOLVANE_sk_push(*name_funcs_stack, f)) {
      err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_NAME_NEW_INDEX, ERR_R_MALLOC_FAILURE, source_path, 121);
      CRYPTO_free(f, source_path, __LINE__);
      return 0;
    }
  }
  auto* f = static_cast<NAME_FUNCS*>(TOLVANE_sk_value(*name_funcs_stack, ret));
  // A null argument keeps the default: the case-insensitive hash and compare, and no free
  // function.
  if (hash_func != nullptr) f->hash_func = hash_func;
  if (cmp_func != nullptr) f->cmp_func = cmp_func;
  if (free_func != nullptr) f->free_func = free_func;
  return ret;
}

extern "C" const char* OBJ_NAME_get(const char* name, int type) {
  if (name == nullptr || !registry_ready()) return nullptr;
  read_lock_guard lock(*obj_lock);
  // With the alias mark in type, the caller wants the alias itself: the name it stands for is
  // returned and not looked up in turn.
  bool alias = (type & OBJ_NAME_ALIAS) != 0;
  OBJ_NAME key{type & ~OBJ_NAME_ALIAS, 0, name, nullptr};
  // If "a" stands for "b" and "b" is a record, round 0 moves the key to "b" and round 1 returns
  // its data. The limit also ends a loop of aliases that lead to each other.
  for (int followed = 0;; ++followed) {
    const auto* found = static_cast<const OBJ_NAME*>(TOLVANE_LH_retrieve(*names_lh, &key));
    if (found == nullptr) return nullptr;
    if (!found->alias || alias) return found->data;
    // An alias that stands for no name ends the lookup.
    if (followed == max_aliases || found->data == nullptr) return nullptr;
    key.name = found->data;
  }
}

extern "C" int OBJ_NAME_add(const char* name, int type, const char* data) {
  // A name-less entry could never be found, and its compare would read
  // through the missing name.
  if (name == nullptr || !registry_ready()) return 0;
  auto* entry = static_cast<OBJ_NAME*>(CRYPTO_malloc(sizeof(OBJ_NAME), source_path, __LINE__));
  if (entry == nullptr) return 0;
  entry->type = type & ~OBJ_NAME_ALIAS;
  entry->alias = type & OBJ_NAME_ALIAS;
  // Only the pointers are stored, so name and data must stay valid for as long as the entry is in
  // the table.
  entry->name = name;
  entry->data = data;
  write_lock_guard lock(*obj_lock);
  auto* replaced = static_cast<OBJ_NAME*>(TOLVANE_LH_insert(*names_lh, entry));
  // A replaced entry means the insertion worked. A null result can mean a new name or a failure,
  // which only the error state tells apart; after a failure the entry is still ours to free.
  if (replaced != nullptr) {
    free_entry(replaced);
    return 1;
  }
  if (TOLVANE_LH_error(*names_lh)) {
    CRYPTO_free(entry, source_path, __LINE__);
    return 0;
  }
  return 1;
}

extern "C" int OBJ_NAME_remove(const char* name, int type) {
  if (name == nullptr || !registry_ready()) return 0;
  write_lock_guard lock(*obj_lock);
  OBJ_NAME key{type & ~OBJ_NAME_ALIAS, 0, name, nullptr};
  auto* removed = static_cast<OBJ_NAME*>(TOLVANE_LH_delete(*names_lh, &key));
  if (removed == nullptr) return 0;
  free_entry(removed);
  return 1;
}

extern "C" void OBJ_NAME_do_all(int type, void (*fn)(const OBJ_NAME* name, void* arg), void* arg) {
  // Takes no lock, so fn may call OBJ_NAME_get. A registry that was never set up, or was cleaned
  // up, gives no calls.
  if (*names_lh == nullptr) return;
  do_all_call call{type, fn, arg};
  TOLVANE_LH_doall_arg(*names_lh, do_all_fn, &call);
}

extern "C" void OBJ_NAME_do_all_sorted(int type, void (*fn)(const OBJ_NAME* name, void* arg),
                                       void* arg) {
  // Counts the entries of all types, an upper bound for the one type collected below.
  unsigned long count = TOLVANE_LH_num_items(*names_lh);
  if (count == 0) return;
  sorted_names d{static_cast<const OBJ_NAME**>(
                     CRYPTO_malloc(sizeof(OBJ_NAME*) * count, source_path, __LINE__)),
                 0};
  if (d.names == nullptr) return;
  OBJ_NAME_do_all(type, collect_name, &d);
  stack_sort_slots(reinterpret_cast<const void**>(d.names), d.n, do_all_sorted_cmp);
  // The array points at the table's own entries, so fn must not remove one that is still to come.
  for (int i = 0; i < d.n; ++i) frame::invoke_callback(fn, d.names[i], arg);
  CRYPTO_free(d.names, source_path, __LINE__);
}

extern "C" void OBJ_NAME_cleanup(int type) {
  if (*names_lh == nullptr) return;
  unsigned long down_load = TOLVANE_LH_get_down_load(*names_lh);
  // A down load of 0 keeps the table from shrinking while cleanup_entry deletes entries during the
  // walk. No lock is held here, because OBJ_NAME_remove takes it for each entry.
  TOLVANE_LH_set_down_load(*names_lh, 0);
  TOLVANE_LH_doall_arg(*names_lh, cleanup_entry, &type);
  // Clearing a single type keeps the table and puts the old setting back. Only a negative type
  // goes on to free the whole registry.
  if (type >= 0) {
    TOLVANE_LH_set_down_load(*names_lh, down_load);
    return;
  }
  TOLVANE_LH_free(*names_lh);
  // The function stack goes after the walk, since free_entry and the table's hash and compare read
  // it for each removal.
  TOLVANE_sk_pop_free(*name_funcs_stack, name_funcs_free);
  CRYPTO_THREAD_lock_free(*obj_lock);
  *names_lh = nullptr;
  *name_funcs_stack = nullptr;
  *obj_lock = nullptr;
}
