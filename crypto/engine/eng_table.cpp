// Engine tables: for each identifier the engines registered for it, in
// priority order, and the engine chosen last, kept with a functional
// reference until a registration changes the pile.
#include "crypto/engine/eng_local.h"

namespace {

// Keeps a hash of piles keyed by identifier and answers which engine to use for one. Registration
// appends the engine to each pile and marks the pile stale; selection then tries the pile in order
// and caches the first engine that initialises. The table is made on the first registration, which
// also queues its clean-up callback. Register, unregister, cleanup and select take
// global_engine_lock themselves, so they must be called without it.
ENGINE_RAISER("crypto/engine/eng_table")

unsigned long pile_hash(const void* item) { return static_cast<unsigned long>(static_cast<const ENGINE_PILE*>(item)->nid); }

int pile_cmp(const void* a, const void* b) {
  return static_cast<const ENGINE_PILE*>(a)->nid - static_cast<const ENGINE_PILE*>(b)->nid;
}

ENGINE_PILE* find_pile(ENGINE_TABLE* table, int nid) {
  ENGINE_PILE key{nid, nullptr, nullptr, 0};
  return static_cast<ENGINE_PILE*>(TOLVANE_LH_retrieve(table, &key));
}

// A new pile in the table, or none.
ENGINE_PILE* add_pile(ENGINE_TABLE* table, int nid) {
  auto* pile = static_cast<ENGINE_PILE*>(CRYPTO_malloc(sizeof(ENGINE_PILE), source_path, __LINE__));
  if (pile == nullptr) return nullptr;
  pile->uptodate = 1;
  pile->nid = nid;
  pile->funct = nullptr;
  pile->sk = TOLVANE_sk_new_null();
  if (pile->sk == nullptr) {
    CRYPTO_free(pile, source_path, __LINE__);
    return nullptr;
  }
  TOLVANE_LH_insert(table, pile);
  // The insert's own result is not looked at: finding the same pile again proves that it is in the
  // table. Otherwise it still belongs to this function, which frees it.
  if (find_pile(table, nid) != pile) {
    TOLVANE_sk_free(pile->sk);
    CRYPTO_free(pile, source_path, __LINE__);
    return nullptr;
  }
  return pile;
}

// Every pile, for a walk that may change them but not the table.
void for_each_pile(ENGINE_TABLE* table, void (*fn)(ENGINE_PILE*, void*), void* arg) {
  struct walk {
    void (*fn)(ENGINE_PILE*, void*);
    void* arg;
  } w{fn, arg};
  TOLVANE_LH_doall_arg(
      table, [](void* item, void* a) {
        auto* w = static_cast<walk*>(a);
        w->fn(static_cast<ENGINE_PILE*>(item), w->arg);
      },
      &w);
}

// Runs with the lock held. The pile becomes stale only if the engine was in it, and a cached
// choice gives back the functional reference that the cache held.
void unregister_from_pile(ENGINE_PILE* pile, void* arg) {
  auto* e = static_cast<ENGINE*>(arg);
  while (TOLVANE_sk_delete_ptr(pile->sk, e) != nullptr) pile->uptodate = 0;
  if (pile->funct == e) {
    engine_unlocked_finish(e, false);
    pile->funct = nullptr;
  }
}

void free_pile(ENGINE_PILE* pile, void*) {
  TOLVANE_sk_free(pile->sk);
  if (pile->funct != nullptr) engine_unlocked_finish(pile->funct, false);
  CRYPTO_free(pile, source_path, __LINE__);
}

OPENER_GLOBAL(unsigned int, table_flags, 0);

}  // namespace

extern "C" unsigned int ENGINE_get_table_flags(void) { return *table_flags; }
extern "C" void ENGINE_set_table_flags(unsigned int flags) { *table_flags = flags; }

// Returns 1 only when each identifier was registered. A failure part way leaves the piles already
// changed as they are.
int engine_table_register(ENGINE_TABLE** table, void (*cleanup)(), ENGINE* e, const int* nids,
                          int num_nids, bool setdefault) {
  int ret = 0;
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  if (*table == nullptr) {
    *table = TOLVANE_LH_new(pile_hash, pile_cmp);
    if (*table == nullptr) goto end;
    // A table is kept only if its clean-up is queued; otherwise it is dropped again, so that a
    // later call tries both steps afresh.
    if (!engine_cleanup_add_first(cleanup)) {
      TOLVANE_LH_free(*table);
      *table = nullptr;
      goto end;
    }
  }
  for (int i = 0; i < num_nids; ++i) {
    ENGINE_PILE* pile = find_pile(*table, nids[i]);
    if (pile == nullptr && (pile = add_pile(*table, nids[i])) == nullptr) goto end;
    // Removing first keeps the engine from standing twice in a pile. Registering again moves it to
    // the end: {A, B} becomes {B, A} when A comes back.
    TOLVANE_sk_delete_ptr(pile->sk, e);
    if (TOLVANE_sk_push(pile->sk, e) <= 0) goto end;
    pile->uptodate = 0;
    if (setdefault) {
      if (!engine_unlocked_init(e)) {
        raise(ENGINE_F_ENGINE_TABLE_REGISTER, ENGINE_R_INIT_FAILED);
        goto end;
      }
      // The new reference is taken before the old one is dropped, so when e is already the cached
      // engine its count does not pass through zero.
      if (pile->funct != nullptr) engine_unlocked_finish(pile->funct, false);
      pile->funct = e;
      pile->uptodate = 1;
    }
  }
  ret = 1;
end:
  CRYPTO_THREAD_unlock(*global_engine_lock);
  return ret;
}

void engine_table_unregister(ENGINE_TABLE** table, ENGINE* e) {
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  if (*table != nullptr) for_each_pile(*table, unregister_from_pile, e);
  CRYPTO_THREAD_unlock(*global_engine_lock);
}

void engine_table_cleanup(ENGINE_TABLE** table) {
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  if (*table != nullptr) {
    // The hash still points to the freed piles after this walk, so it must go next, with no
    // look-up in between.
    for_each_pile(*table, free_pile, nullptr);
    TOLVANE_LH_free(*table);
    *table = nullptr;
  }
  CRYPTO_THREAD_unlock(*global_engine_lock);
}

ENGINE* engine_table_select(ENGINE_TABLE** table, int nid) {
  if (*table == nullptr) return nullptr;
  // Candidates may raise errors while failing to initialise. The mark lets them be dropped at the
  // end, since finding no engine is an ordinary answer.
  ERR_set_mark();
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  ENGINE* ret = nullptr;
  ENGINE_PILE* pile = *table != nullptr ? find_pile(*table, nid) : nullptr;
  if (pile != nullptr) {
    if (pile->funct != nullptr && engine_unlocked_init(pile->funct)) {
      ret = pile->funct;
    } else if (pile->uptodate) {
      ret = pile->funct;
    } else {
      for (int i = 0; i < TOLVANE_sk_num(pile->sk); ++i) {
        auto* candidate = static_cast<ENGINE*>(TOLVANE_sk_value(pile->sk, i));
        // Under ENGINE_TABLE_FLAG_NOINIT an engine without a functional reference is passed over
        // rather than started.
        const bool may_init = candidate->funct_ref > 0 || !(*table_flags & ENGINE_TABLE_FLAG_NOINIT);
        // This reference is the caller's. With {A, B} where A fails to start, B is initialised
        // here for the caller and once more below for the cache.
        if (may_init && engine_unlocked_init(candidate)) {
          ret = candidate;
          break;
        }
      }
      // The cache keeps a reference of its own on a new choice.
      if (ret != nullptr && ret != pile->funct && engine_unlocked_init(ret)) {
        if (pile->funct != nullptr) engine_unlocked_finish(pile->funct, false);
        pile->funct = ret;
      }
    }
    // Set even when no candidate initialised: a pile without a cached engine then answers null at
    // once, until a change of registration marks it stale.
    pile->uptodate = 1;
  }
  CRYPTO_THREAD_unlock(*global_engine_lock);
  ERR_pop_to_mark();
  return ret;
}

// Takes no lock of its own, so keeping the table unchanged during the walk is up to the caller.
void engine_table_doall(ENGINE_TABLE* table, engine_table_doall_cb cb, void* arg) {
  struct walk {
    engine_table_doall_cb cb;
    void* arg;
  } w{cb, arg};
  for_each_pile(
      table,
      [](ENGINE_PILE* pile, void* a) {
        auto* w = static_cast<walk*>(a);
        w->cb(pile->nid, pile->sk, pile->funct, w->arg);
      },
      &w);
}
