// The engine record: creation, structural references, the fields, the
// engine layer's lock and its clean-up list.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "frame/callback.h"

OPENER_GLOBAL(CRYPTO_RWLOCK*, global_engine_lock, nullptr);

namespace {

ENGINE_RAISER("crypto/engine/eng_lib")

OPENER_GLOBAL(CRYPTO_ONCE, engine_lock_once, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(bool, engine_lock_made, false);
OPENER_GLOBAL(TOLVANE_STACK*, cleanup_stack, nullptr);
// Handed to loaded engines as the library's identity; never read.
OPENER_GLOBAL(int, internal_static_state, 0);

struct ENGINE_CLEANUP_ITEM {
  void (*cb)();
};

void do_engine_lock_init() {
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  *global_engine_lock = CRYPTO_THREAD_lock_new();
  *engine_lock_made = *global_engine_lock != nullptr;
}

ENGINE_CLEANUP_ITEM* int_cleanup_item(void (*cb)()) {
  auto* item = static_cast<ENGINE_CLEANUP_ITEM*>(CRYPTO_malloc(sizeof(ENGINE_CLEANUP_ITEM), source_path, __LINE__));
  if (item == nullptr) {
    raise(ENGINE_F_INT_CLEANUP_ITEM, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  item->cb = cb;
  return item;
}

// Places a new item at the front or the back of the list (made on first
// use); false, with "malloc failure" raised, when either allocation fails.
bool cleanup_add(void (*cb)(), bool first) {
  if (*cleanup_stack == nullptr && (*cleanup_stack = TOLVANE_sk_new_null()) == nullptr) {
    raise(ENGINE_F_INT_CLEANUP_ITEM, ERR_R_MALLOC_FAILURE);
    return false;
  }
  ENGINE_CLEANUP_ITEM* item = int_cleanup_item(cb);
  if (item == nullptr) return false;
  if ((first ? TOLVANE_sk_insert(*cleanup_stack, item, 0) : TOLVANE_sk_push(*cleanup_stack, item)) <= 0) {
    raise(ENGINE_F_INT_CLEANUP_ITEM, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(item, source_path, __LINE__);
    return false;
  }
  return true;
}

}  // namespace

bool engine_lock_ready() {
  return CRYPTO_THREAD_run_once(&*engine_lock_once, do_engine_lock_init) && *engine_lock_made;
}

extern "C" ENGINE* ENGINE_new(void) {
  ENGINE* e = nullptr;
  if (!engine_lock_ready() ||
      (e = static_cast<ENGINE*>(CRYPTO_zalloc(sizeof(ENGINE), source_path, __LINE__))) == nullptr) {
    raise(ENGINE_F_ENGINE_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  e->struct_ref = 1;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_ENGINE, e, &e->ex_data)) {
    CRYPTO_free(e, source_path, __LINE__);
    return nullptr;
  }
  return e;
}

// Releases every record that a selector of the engine hands out; the free
// operations leave the built-in (static) records alone.
template <class Record>
void free_selected(ENGINE* e, int (*selector)(ENGINE*, Record**, const int**, int),
                   void (*free_record)(Record*)) {
  if (selector == nullptr) return;
  const int* nids = nullptr;
  const int count = frame::invoke_callback(selector, e, static_cast<Record**>(nullptr), &nids, 0);
  for (int i = 0; i < count; ++i) {
    Record* record = nullptr;
    if (frame::invoke_callback(selector, e, &record, static_cast<const int**>(nullptr), nids[i])) {
      free_record(record);
    }
  }
}

int engine_free_util(ENGINE* e, bool unlocked) {
  if (e == nullptr) return 1;
  int remaining = 0;
  if (unlocked) {
    CRYPTO_atomic_add(&e->struct_ref, -1, &remaining, *global_engine_lock);
  } else {
    remaining = --e->struct_ref;
  }
  if (remaining > 0) return 1;
  free_selected(e, e->pkey_meths, EVP_PKEY_meth_free);
  free_selected(e, e->pkey_asn1_meths, EVP_PKEY_asn1_free);
  if (e->destroy != nullptr) frame::invoke_callback(e->destroy, e);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_ENGINE, e, &e->ex_data);
  CRYPTO_free(e, source_path, __LINE__);
  return 1;
}

extern "C" int ENGINE_free(ENGINE* e) { return engine_free_util(e, true); }

extern "C" int ENGINE_up_ref(ENGINE* e) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_UP_REF, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  int refs = 0;
  CRYPTO_atomic_add(&e->struct_ref, 1, &refs, *global_engine_lock);
  return 1;
}

extern "C" int ENGINE_set_id(ENGINE* e, const char* id) {
  if (id == nullptr) {
    raise(ENGINE_F_ENGINE_SET_ID, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  e->id = id;
  return 1;
}

extern "C" int ENGINE_set_name(ENGINE* e, const char* name) {
  if (name == nullptr) {
    raise(ENGINE_F_ENGINE_SET_NAME, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  e->name = name;
  return 1;
}

extern "C" const char* ENGINE_get_id(const ENGINE* e) { return e->id; }
extern "C" const char* ENGINE_get_name(const ENGINE* e) { return e->name; }

#define ENGINE_FIELD(type, field, setter, getter)             \
  extern "C" int setter(ENGINE* e, type value) {              \
    e->field = value;                                          \
    return 1;                                                  \
  }                                                            \
  extern "C" type getter(const ENGINE* e) { return e->field; }

ENGINE_FIELD(ENGINE_GEN_INT_FUNC_PTR, destroy, ENGINE_set_destroy_function, ENGINE_get_destroy_function)
ENGINE_FIELD(ENGINE_GEN_INT_FUNC_PTR, init, ENGINE_set_init_function, ENGINE_get_init_function)
ENGINE_FIELD(ENGINE_GEN_INT_FUNC_PTR, finish, ENGINE_set_finish_function, ENGINE_get_finish_function)
ENGINE_FIELD(ENGINE_CTRL_FUNC_PTR, ctrl, ENGINE_set_ctrl_function, ENGINE_get_ctrl_function)
ENGINE_FIELD(int, flags, ENGINE_set_flags, ENGINE_get_flags)
ENGINE_FIELD(const ENGINE_CMD_DEFN*, cmd_defns, ENGINE_set_cmd_defns, ENGINE_get_cmd_defns)
ENGINE_FIELD(ENGINE_LOAD_KEY_PTR, load_privkey, ENGINE_set_load_privkey_function,
             ENGINE_get_load_privkey_function)
ENGINE_FIELD(ENGINE_LOAD_KEY_PTR, load_pubkey, ENGINE_set_load_pubkey_function,
             ENGINE_get_load_pubkey_function)
ENGINE_FIELD(ENGINE_SSL_CLIENT_CERT_PTR, load_ssl_client_cert,
             ENGINE_set_load_ssl_client_cert_function, ENGINE_get_ssl_client_cert_function)
ENGINE_FIELD(const RSA_METHOD*, rsa_meth, ENGINE_set_RSA, ENGINE_get_RSA)
ENGINE_FIELD(const DSA_METHOD*, dsa_meth, ENGINE_set_DSA, ENGINE_get_DSA)
ENGINE_FIELD(const DH_METHOD*, dh_meth, ENGINE_set_DH, ENGINE_get_DH)
ENGINE_FIELD(const EC_KEY_METHOD*, ec_meth, ENGINE_set_EC, ENGINE_get_EC)
ENGINE_FIELD(const RAND_METHOD*, rand_meth, ENGINE_set_RAND, ENGINE_get_RAND)
ENGINE_FIELD(ENGINE_CIPHERS_PTR, ciphers, ENGINE_set_ciphers, ENGINE_get_ciphers)
ENGINE_FIELD(ENGINE_DIGESTS_PTR, digests, ENGINE_set_digests, ENGINE_get_digests)
ENGINE_FIELD(ENGINE_PKEY_METHS_PTR, pkey_meths, ENGINE_set_pkey_meths, ENGINE_get_pkey_meths)
ENGINE_FIELD(ENGINE_PKEY_ASN1_METHS_PTR, pkey_asn1_meths, ENGINE_set_pkey_asn1_meths,
             ENGINE_get_pkey_asn1_meths)

#undef ENGINE_FIELD

extern "C" int ENGINE_set_ex_data(ENGINE* e, int idx, void* arg) {
  return CRYPTO_set_ex_data(&e->ex_data, idx, arg);
}

extern "C" void* ENGINE_get_ex_data(const ENGINE* e, int idx) {
  return CRYPTO_get_ex_data(&e->ex_data, idx);
}

extern "C" void* ENGINE_get_static_state(void) { return &*internal_static_state; }

bool engine_cleanup_add_first(void (*cb)()) { return cleanup_add(cb, true); }

bool engine_cleanup_add_last(void (*cb)()) { return cleanup_add(cb, false); }

void engine_cleanup_int() {
  if (*cleanup_stack != nullptr) {
    // Front first: the tables' clean-ups come before the engine list's.
    for (int i = 0; i < TOLVANE_sk_num(*cleanup_stack); ++i) {
      auto* item = static_cast<ENGINE_CLEANUP_ITEM*>(TOLVANE_sk_value(*cleanup_stack, i));
      item->cb();
      CRYPTO_free(item, source_path, __LINE__);
    }
    TOLVANE_sk_free(*cleanup_stack);
    *cleanup_stack = nullptr;
  }
  CRYPTO_THREAD_lock_free(*global_engine_lock);
  *global_engine_lock = nullptr;
}
