// The list of compression methods the TLS side may negotiate. This build's
// one compression method has no type, so the list starts empty; an
// application may add methods under private ids before it makes
// connections.
#include "crypto/err/err_raise.h"
#include "frame/opener_data.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/comp.h"
#include "tolvane/crypto.h"

namespace {

// Keeps one shared list of compression methods, built by a run-once loader and then read,
// extended, replaced or freed through the functions below. Whatever reads or changes the list on
// behalf of an application triggers the loader first, so that a later first run cannot overwrite
// the change. The list and its entries are changed here without a lock, so setup has to be
// finished before other threads use it.
constexpr const char* source_path = "ssl/ssl_comp";

OPENER_GLOBAL(STACK_OF(SSL_COMP)*, ssl_comp_methods, nullptr);
OPENER_GLOBAL(CRYPTO_ONCE, ssl_comp_once, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(int, ssl_comp_loaded, 0);

// The stack passes pointers to its elements, hence the double dereference. Comparing instead of
// subtracting gives ascending ids without any risk of overflow.
int comp_id_cmp(const SSL_COMP* const* a, const SSL_COMP* const* b) {
  if ((*a)->id > (*b)->id) return 1;
  if ((*a)->id < (*b)->id) return -1;
  return 0;
}

// Frees only the entry record; its method and name are borrowed from the method object.
void free_entry(SSL_COMP* entry) { CRYPTO_free(entry, source_path, __LINE__); }

void do_load_builtin_compressions() {
  *ssl_comp_methods = sk_SSL_COMP_new(comp_id_cmp);
  COMP_METHOD* method = COMP_zlib();
  // A method whose type is NID_undef is a placeholder without an implementation and is not listed.
  if (*ssl_comp_methods != nullptr && COMP_get_type(method) != NID_undef) {
    auto* entry = static_cast<SSL_COMP*>(CRYPTO_malloc(sizeof(SSL_COMP), source_path, __LINE__));
    if (entry != nullptr) {
      entry->id = 1;
      entry->method = method;
      entry->name = COMP_get_name(method);
      if (!sk_SSL_COMP_push(*ssl_comp_methods, entry)) free_entry(entry);
      sk_SSL_COMP_sort(*ssl_comp_methods);
    }
  }
  *ssl_comp_loaded = 1;
}

}  // namespace

// Success says that the loader ran to its end, not that the list exists: the flag is set even when
// the stack could not be allocated.
int ssl_load_compression_methods() {
  return CRYPTO_THREAD_run_once(&*ssl_comp_once, do_load_builtin_compressions) && *ssl_comp_loaded;
}

// Id 0 is the null compression of TLS, which has no entry, so it yields null like an unknown id.
// The linear scan does not depend on the list being sorted.
SSL_COMP* ssl_comp_find_by_id(STACK_OF(SSL_COMP) * list, int id) {
  if (id == 0 || list == nullptr) return nullptr;
  for (int i = 0; i < sk_SSL_COMP_num(list); ++i) {
    SSL_COMP* entry = sk_SSL_COMP_value(list, i);
    if (entry->id == id) return entry;
  }
  return nullptr;
}

// Once the loader has run it does not run again, so after this call the list stays null until an
// application sets another.
void SSL_COMP_free_method_list() {
  sk_SSL_COMP_pop_free(*ssl_comp_methods, free_entry);
  *ssl_comp_methods = nullptr;
}

extern "C" {

STACK_OF(SSL_COMP) * SSL_COMP_get_compression_methods(void) {
  ssl_load_compression_methods();
  return *ssl_comp_methods;
}

STACK_OF(SSL_COMP) * SSL_COMP_set0_compression_methods(STACK_OF(SSL_COMP) * meths) {
  // Loading first uses up the single run; otherwise a later load would replace the list set here.
  ssl_load_compression_methods();
  STACK_OF(SSL_COMP)* old = *ssl_comp_methods;
  *ssl_comp_methods = meths;
  return old;
}

// Returns 0 on success and 1 on failure, the reverse of most functions here. A null or typeless
// method fails without raising an error. Accepted ids run from 193 to 255 inclusive, so 192 and
// 256 are both refused. The method itself is never freed here, even on failure.
int SSL_COMP_add_compression_method(int id, COMP_METHOD* cm) {
  if (cm == nullptr || COMP_get_type(cm) == NID_undef) return 1;
  // Ids below 193 belong to the registry.
  if (id < 193 || id > 255) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD,
              SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE, source_path);
    return 1;
  }
  auto* entry = static_cast<SSL_COMP*>(CRYPTO_malloc(sizeof(SSL_COMP), source_path, __LINE__));
  if (entry == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD, ERR_R_MALLOC_FAILURE,
              source_path);
    return 1;
  }
  entry->id = id;
  entry->method = cm;
  entry->name = COMP_get_name(cm);
  ssl_load_compression_methods();
  if (ssl_comp_find_by_id(*ssl_comp_methods, id) != nullptr) {
    free_entry(entry);
    err_raise(ERR_LIB_SSL, SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD, SSL_R_DUPLICATE_COMPRESSION_ID,
              source_path);
    return 1;
  }
  // The list can be null after it was freed or replaced by null, and the new entry must then be
  // released.
  if (*ssl_comp_methods == nullptr || !sk_SSL_COMP_push(*ssl_comp_methods, entry)) {
    free_entry(entry);
    err_raise(ERR_LIB_SSL, SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD, ERR_R_MALLOC_FAILURE,
              source_path);
    return 1;
  }
  return 0;
}

const char* SSL_COMP_get_name(const COMP_METHOD* comp) {
  return comp != nullptr ? COMP_get_name(comp) : nullptr;
}

const char* SSL_COMP_get0_name(const SSL_COMP* comp) { return comp->name; }

int SSL_COMP_get_id(const SSL_COMP* comp) { return comp->id; }

}  // extern "C"
