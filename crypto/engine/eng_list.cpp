// The engine list: adding and removing, walking it with a reference at each
// step, and finding an engine by its identifier (with the dynamic engine as
// the fallback).
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "crypto/getenv.h"

namespace {

ENGINE_RAISER("crypto/engine/eng_list")

// Where ENGINE_by_id lets the dynamic engine look when no directory is set.
constexpr const char* default_engines_dir = "Quorza:engines";

OPENER_GLOBAL(ENGINE*, engine_list_head, nullptr);
OPENER_GLOBAL(ENGINE*, engine_list_tail, nullptr);

void engine_list_cleanup() {
  while (*engine_list_head != nullptr) ENGINE_remove(*engine_list_head);
}

// With the lock held.
bool engine_list_add(ENGINE* e) {
  if (*engine_list_head == nullptr) {
    if (*engine_list_tail != nullptr) {
      raise(ENGINE_F_ENGINE_LIST_ADD, ENGINE_R_INTERNAL_LIST_ERROR);
      return false;
    }
    if (!engine_cleanup_add_last(engine_list_cleanup)) return false;
    *engine_list_head = e;
    e->prev = nullptr;
  } else {
    for (ENGINE* it = *engine_list_head; it != nullptr; it = it->next) {
      if (std::strcmp(it->id, e->id) == 0) {
        raise(ENGINE_F_ENGINE_LIST_ADD, ENGINE_R_CONFLICTING_ENGINE_ID);
        return false;
      }
    }
    if (*engine_list_tail == nullptr || (*engine_list_tail)->next != nullptr) {
      raise(ENGINE_F_ENGINE_LIST_ADD, ENGINE_R_INTERNAL_LIST_ERROR);
      return false;
    }
    (*engine_list_tail)->next = e;
    e->prev = *engine_list_tail;
  }
  e->struct_ref++;
  *engine_list_tail = e;
  e->next = nullptr;
  return true;
}

// With the lock held.
bool engine_list_remove(ENGINE* e) {
  ENGINE* it = *engine_list_head;
  while (it != nullptr && it != e) it = it->next;
  if (it == nullptr) {
    raise(ENGINE_F_ENGINE_LIST_REMOVE, ENGINE_R_ENGINE_IS_NOT_IN_LIST);
    return false;
  }
  if (e->next != nullptr) e->next->prev = e->prev;
  if (e->prev != nullptr) e->prev->next = e->next;
  if (*engine_list_head == e) *engine_list_head = e->next;
  if (*engine_list_tail == e) *engine_list_tail = e->prev;
  engine_free_util(e, false);
  return true;
}

// The copy that ENGINE_by_id hands out for an engine flagged so: its own
// counts, ex_data and links; no key-encoding selector or client-cert loader.
ENGINE* engine_cpy(const ENGINE* src) {
  ENGINE* dest = ENGINE_new();
  if (dest == nullptr) return nullptr;
  dest->id = src->id;
  dest->name = src->name;
  dest->rsa_meth = src->rsa_meth;
  dest->dsa_meth = src->dsa_meth;
  dest->dh_meth = src->dh_meth;
  dest->ec_meth = src->ec_meth;
  dest->rand_meth = src->rand_meth;
  dest->ciphers = src->ciphers;
  dest->digests = src->digests;
  dest->pkey_meths = src->pkey_meths;
  dest->destroy = src->destroy;
  dest->init = src->init;
  dest->finish = src->finish;
  dest->ctrl = src->ctrl;
  dest->load_privkey = src->load_privkey;
  dest->load_pubkey = src->load_pubkey;
  dest->cmd_defns = src->cmd_defns;
  dest->flags = src->flags;
  return dest;
}

// Asks the dynamic engine to load the engine from the engines directory;
// on this platform the load fails and so does the look-up.
ENGINE* load_through_dynamic(const char* id) {
  if (std::strcmp(id, "dynamic") == 0) return nullptr;
  const char* dir = tolv_safe_getenv("TOLVANE_ENGINES");
  if (dir == nullptr) dir = default_engines_dir;
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  if (dynamic == nullptr) return nullptr;
  if (ENGINE_ctrl_cmd_string(dynamic, "ID", id, 0) && ENGINE_ctrl_cmd_string(dynamic, "DIR_LOAD", "2", 0) &&
      ENGINE_ctrl_cmd_string(dynamic, "DIR_ADD", dir, 0) &&
      ENGINE_ctrl_cmd_string(dynamic, "LIST_ADD", "1", 0) &&
      ENGINE_ctrl_cmd_string(dynamic, "LOAD", nullptr, 0)) {
    return dynamic;
  }
  ENGINE_free(dynamic);
  return nullptr;
}

}  // namespace

extern "C" ENGINE* ENGINE_get_first(void) {
  if (!engine_lock_ready()) {
    raise(ENGINE_F_ENGINE_GET_FIRST, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  ENGINE* e = *engine_list_head;
  if (e != nullptr) e->struct_ref++;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return e;
}

extern "C" ENGINE* ENGINE_get_last(void) {
  if (!engine_lock_ready()) {
    raise(ENGINE_F_ENGINE_GET_LAST, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  ENGINE* e = *engine_list_tail;
  if (e != nullptr) e->struct_ref++;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return e;
}

extern "C" ENGINE* ENGINE_get_next(ENGINE* e) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_GET_NEXT, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  ENGINE* next = e->next;
  if (next != nullptr) next->struct_ref++;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  ENGINE_free(e);
  return next;
}

extern "C" ENGINE* ENGINE_get_prev(ENGINE* e) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_GET_PREV, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  ENGINE* prev = e->prev;
  if (prev != nullptr) prev->struct_ref++;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  ENGINE_free(e);
  return prev;
}

extern "C" int ENGINE_add(ENGINE* e) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_ADD, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (e->id == nullptr || e->name == nullptr) {
    raise(ENGINE_F_ENGINE_ADD, ENGINE_R_ID_OR_NAME_MISSING);
    return 0;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  const bool added = engine_list_add(e);
  if (!added) raise(ENGINE_F_ENGINE_ADD, ENGINE_R_INTERNAL_LIST_ERROR);
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return added ? 1 : 0;
}

extern "C" int ENGINE_remove(ENGINE* e) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_REMOVE, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  const bool removed = engine_list_remove(e);
  if (!removed) raise(ENGINE_F_ENGINE_REMOVE, ENGINE_R_INTERNAL_LIST_ERROR);
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return removed ? 1 : 0;
}

extern "C" ENGINE* ENGINE_by_id(const char* id) {
  if (id == nullptr) {
    raise(ENGINE_F_ENGINE_BY_ID, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (!engine_lock_ready()) {
    raise(ENGINE_F_ENGINE_BY_ID, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  ENGINE* found = *engine_list_head;
  while (found != nullptr && std::strcmp(id, found->id) != 0) found = found->next;
  if (found != nullptr) {
    if (found->flags & ENGINE_FLAGS_BY_ID_COPY) {
      found = engine_cpy(found);
    } else {
      found->struct_ref++;
    }
  }
  CRYPTO_THREAD_unlock(*global_engine_lock);
  if (found == nullptr) found = load_through_dynamic(id);
  if (found == nullptr) {
    raise(ENGINE_F_ENGINE_BY_ID, ENGINE_R_NO_SUCH_ENGINE);
    ERR_add_error_data(2, "id=", id);
  }
  return found;
}
