// Store loaders: the record with its slots, and the per-opener registry
// keyed by URI scheme.
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/store/store_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/lhash.h"

namespace {

// The macro also defines source_path, which the allocation calls below pass along.
STORE_RAISER("crypto/store/store_register")

OPENER_GLOBAL(CRYPTO_ONCE, registry_lock_once, CRYPTO_ONCE_STATIC_INIT);
// CRYPTO_THREAD_run_once reports that the init function ran, not that it succeeded, so this flag
// carries the outcome of the lock's allocation.
OPENER_GLOBAL(bool, registry_lock_made, false);
OPENER_GLOBAL(CRYPTO_RWLOCK*, registry_lock, nullptr);
// Null until the first registration makes the table, so readers test it first. It holds pointers
// to the loaders, not copies.
OPENER_GLOBAL(TOLVANE_LHASH*, loader_register, nullptr);

void do_registry_init() {
  *registry_lock = CRYPTO_THREAD_lock_new();
  *registry_lock_made = *registry_lock != nullptr;
}

// Both tests are needed: if the lock cannot be allocated, run_once still returns 1 and marks the
// guard as done, so the flag stays false and later calls fail too instead of trying again.
bool registry_ready() { return CRYPTO_THREAD_run_once(&*registry_lock_once, do_registry_init) && *registry_lock_made; }

// Hash and comparison look at the scheme alone, so a key record on the stack with just its scheme
// set finds the stored loader.
unsigned long store_loader_hash(const void* item) {
  return TOLVANE_LH_strhash(static_cast<const TOLV_STORE_LOADER*>(item)->scheme);
}

// A null scheme equals another null and sorts below a string, which keeps null out of strcmp.
// Matching is case-sensitive: "File" and "file" are two schemes.
int store_loader_cmp(const void* a, const void* b) {
  const auto* la = static_cast<const TOLV_STORE_LOADER*>(a);
  const auto* lb = static_cast<const TOLV_STORE_LOADER*>(b);
  if (la->scheme != nullptr && lb->scheme != nullptr) return std::strcmp(la->scheme, lb->scheme);
  return la->scheme == lb->scheme ? 0 : (la->scheme == nullptr ? -1 : 1);
}

// A letter, then letters, digits, '+', '-' and '.'; the empty scheme passes.
bool scheme_is_valid(const char* scheme) {
  if (*scheme == '\0') return true;
  // The scheme must not be null here. "x-9" passes, "9x" fails at this test, and "a_b" fails in
  // the loop at the underscore.
  if (!tolv_isalpha(static_cast<unsigned char>(*scheme))) return false;
  for (const char* p = scheme + 1; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!tolv_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Takes the line from its caller, since raise's default argument would record the line inside this
// helper.
void raise_with_scheme(int func, int reason, const char* scheme, int line) {
  err_raise_at(ERR_LIB_STORE, func, reason, source_path, line);
  ERR_add_error_data(2, "scheme=", scheme);
}

}  // namespace

// Keeps the scheme pointer without copying the string, so the string must outlive the loader. Null
// is refused here, but the characters are checked only at registration.
extern "C" TOLV_STORE_LOADER* TOLV_STORE_LOADER_new(ENGINE* e, const char* scheme) {
  if (scheme == nullptr) {
    raise(TOLV_STORE_F_TOLV_STORE_LOADER_NEW, TOLV_STORE_R_INVALID_SCHEME);
    return nullptr;
  }
  // Zeroed memory leaves the callbacks null, which is how registration recognises one that was not
  // set.
  auto* loader = static_cast<TOLV_STORE_LOADER*>(CRYPTO_zalloc(sizeof(TOLV_STORE_LOADER), source_path, __LINE__));
  if (loader == nullptr) {
    raise(TOLV_STORE_F_TOLV_STORE_LOADER_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  loader->engine = e;
  loader->scheme = scheme;
  return loader;
}

extern "C" const ENGINE* TOLV_STORE_LOADER_get0_engine(const TOLV_STORE_LOADER* loader) { return loader->engine; }
extern "C" const char* TOLV_STORE_LOADER_get0_scheme(const TOLV_STORE_LOADER* loader) { return loader->scheme; }

// A setter stores the function unchecked and returns 1. The set of callbacks is judged at
// registration, so the required ones must be set before that.
#define STORE_LOADER_SETTER(setter, type, field)        \
  extern "C" int setter(TOLV_STORE_LOADER* loader, type fn) { \
    loader->field = fn;                                   \
    return 1;                                             \
  }

STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_open, TOLV_STORE_open_fn, open)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_ctrl, TOLV_STORE_ctrl_fn, ctrl)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_expect, TOLV_STORE_expect_fn, expect)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_find, TOLV_STORE_find_fn, find)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_load, TOLV_STORE_load_fn, load)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_eof, TOLV_STORE_eof_fn, eof)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_error, TOLV_STORE_error_fn, error)
STORE_LOADER_SETTER(TOLV_STORE_LOADER_set_close, TOLV_STORE_close_fn, closefn)

#undef STORE_LOADER_SETTER

extern "C" void TOLV_STORE_LOADER_free(TOLV_STORE_LOADER* loader) { CRYPTO_free(loader, source_path, __LINE__); }

// Checks the loader before it touches the lock or the table, so a refused loader leaves the
// registry as it was.
int tolv_store_register_loader_int(TOLV_STORE_LOADER* loader) {
  if (!scheme_is_valid(loader->scheme)) {
    raise_with_scheme(TOLV_STORE_F_TOLV_STORE_REGISTER_LOADER_INT, TOLV_STORE_R_INVALID_SCHEME, loader->scheme,
                      __LINE__);
    return 0;
  }
  // ctrl, expect and find may stay null; the five callbacks tested here may not.
  if (loader->open == nullptr || loader->load == nullptr || loader->eof == nullptr || loader->error == nullptr ||
      loader->closefn == nullptr) {
    raise(TOLV_STORE_F_TOLV_STORE_REGISTER_LOADER_INT, TOLV_STORE_R_LOADER_INCOMPLETE);
    return 0;
  }
  if (!registry_ready()) {
    raise(TOLV_STORE_F_TOLV_STORE_REGISTER_LOADER_INT, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  CRYPTO_THREAD_write_lock(*registry_lock);
  int ok = 0;
  // Made under the lock, so that two tasks registering at once cannot both create a table.
  if (*loader_register == nullptr) *loader_register = TOLVANE_LH_new(store_loader_hash, store_loader_cmp);
  if (*loader_register != nullptr) {
    // Insert returns the loader it displaced, or null both for a new scheme and for a failure, and
    // the table's error count separates those two. A first "abc" gives null with no error, so ok
    // is 1; a second "abc" gives the old pointer, so ok is 1 again.
    ok = TOLVANE_LH_insert(*loader_register, loader) != nullptr || TOLVANE_LH_error(*loader_register) == 0;
  }
  CRYPTO_THREAD_unlock(*registry_lock);
  return ok;
}

extern "C" int TOLV_STORE_register_loader(TOLV_STORE_LOADER* loader) {
  // The set-up registers the file loader first, so a caller's loader with the same scheme replaces
  // it rather than being replaced.
  if (!tolv_store_init_once()) return 0;
  return tolv_store_register_loader_int(loader);
}

// The loader returned still belongs to the registry's table and the lock is released before the
// return, so it must not be freed while the caller uses it.
const TOLV_STORE_LOADER* tolv_store_get0_loader_int(const char* scheme) {
  if (!tolv_store_init_once()) return nullptr;
  if (!registry_ready()) {
    raise(TOLV_STORE_F_TOLV_STORE_GET0_LOADER_INT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  TOLV_STORE_LOADER key{};
  key.scheme = scheme;
  CRYPTO_THREAD_write_lock(*registry_lock);
  const TOLV_STORE_LOADER* loader =
      *loader_register != nullptr ? static_cast<const TOLV_STORE_LOADER*>(TOLVANE_LH_retrieve(*loader_register, &key))
                                  : nullptr;
  CRYPTO_THREAD_unlock(*registry_lock);
  if (loader == nullptr) {
    raise_with_scheme(TOLV_STORE_F_TOLV_STORE_GET0_LOADER_INT, TOLV_STORE_R_UNREGISTERED_SCHEME, scheme, __LINE__);
  }
  return loader;
}

// Takes the loader out of the table and hands it to the caller, who may then free it. An unknown
// scheme raises an error and gives null.
TOLV_STORE_LOADER* tolv_store_unregister_loader_int(const char* scheme) {
  if (!registry_ready()) {
    raise(TOLV_STORE_F_TOLV_STORE_UNREGISTER_LOADER_INT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  TOLV_STORE_LOADER key{};
  key.scheme = scheme;
  CRYPTO_THREAD_write_lock(*registry_lock);
  auto* loader = *loader_register != nullptr
                     ? static_cast<TOLV_STORE_LOADER*>(TOLVANE_LH_delete(*loader_register, &key))
                     : nullptr;
  CRYPTO_THREAD_unlock(*registry_lock);
  if (loader == nullptr) {
    raise_with_scheme(TOLV_STORE_F_TOLV_STORE_UNREGISTER_LOADER_INT, TOLV_STORE_R_UNREGISTERED_SCHEME, scheme,
                      __LINE__);
  }
  return loader;
}

extern "C" TOLV_STORE_LOADER* TOLV_STORE_unregister_loader(const char* scheme) {
  if (!tolv_store_init_once()) return nullptr;
  return tolv_store_unregister_loader_int(scheme);
}

// Frees the table but not the loaders still in it; those stay with whoever holds them.
void tolv_store_destroy_loaders_int() {
  TOLVANE_LH_free(*loader_register);
  *loader_register = nullptr;
  CRYPTO_THREAD_lock_free(*registry_lock);
  *registry_lock = nullptr;
}

extern "C" int TOLV_STORE_do_all_loaders(void (*do_function)(const TOLV_STORE_LOADER* loader, void* do_arg),
                                         void* do_arg) {
  // The table walk passes one pointer through, so the function and its argument travel together in
  // this record. It lives on the stack, which is enough because the walk ends before the return.
  struct walk {
    void (*fn)(const TOLV_STORE_LOADER*, void*);
    void* arg;
  } w{do_function, do_arg};
  // No table means that nothing was registered: success, without a call to do_function.
  if (*loader_register == nullptr) return 1;
  TOLVANE_LH_doall_arg(
      *loader_register,
      [](void* item, void* a) {
        auto* w = static_cast<walk*>(a);
        frame::invoke_callback(w->fn, static_cast<const TOLV_STORE_LOADER*>(item), w->arg);
      },
      &w);
  return 1;
}
