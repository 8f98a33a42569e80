// Extra data: per kind of object, a registry of indexes with callbacks; per
// object, a stack of the application's values by index.
#include <array>

#include "crypto/err/err_raise.h"
#include "crypto/threads_quorza.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/ex_data";

// One registered index. free_func comes before dup_func here, while CRYPTO_get_ex_new_index takes
// them the other way round; its brace initialiser follows this order.
struct EX_CALLBACK {
  long argl;
  void* argp;
  CRYPTO_EX_new* new_func;
  CRYPTO_EX_free* free_func;
  CRYPTO_EX_dup* dup_func;
};

// Index 0 of every kind is a NULL placeholder: free for the kind's own use.
using registry = std::array<TOLVANE_STACK*, CRYPTO_EX_INDEX__COUNT>;
OPENER_GLOBAL(registry, ex_data, {});
// Guards the lists and not the objects' values. Null after clean-up, which get_and_lock takes as
// the sign that the registry is gone.
OPENER_GLOBAL(CRYPTO_RWLOCK*, ex_data_lock, nullptr);
OPENER_GLOBAL(CRYPTO_ONCE, ex_data_init, 0);
OPENER_GLOBAL(int, ex_data_init_result, 0);

// Runs once. If it fails, the result stays 0 and later registry calls keep failing, as there is no
// second attempt.
void do_ex_data_init() {
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  *ex_data_lock = CRYPTO_THREAD_lock_new();
  *ex_data_init_result = *ex_data_lock != nullptr;
}

// The kind's list slot with the registry lock held, or NULL.
TOLVANE_STACK** get_and_lock(int class_index) {
  if (class_index < 0 || class_index >= CRYPTO_EX_INDEX__COUNT) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_GET_AND_LOCK, ERR_R_PASSED_INVALID_ARGUMENT, source_path);
    return nullptr;
  }
  CRYPTO_THREAD_run_once(&*ex_data_init, do_ex_data_init);
  if (!*ex_data_init_result) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_GET_AND_LOCK, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Gone after clean-up: every registry operation then fails quietly.
  if (*ex_data_lock == nullptr) return nullptr;
  CRYPTO_THREAD_write_lock(*ex_data_lock);
  // Gives the address of the slot, so that the caller can create the list in place. The caller
  // must call unlock() after a non-null result and must not after null.
  return &(*ex_data)[class_index];
}

void unlock() { CRYPTO_THREAD_unlock(*ex_data_lock); }

void dummy_new(void*, void*, CRYPTO_EX_DATA*, int, long, void*) {}
void dummy_free(void*, void*, CRYPTO_EX_DATA*, int, long, void*) {}
// Must return 1: a 0 would make CRYPTO_dup_ex_data fail for each object with a value slot at a
// retired index.
int dummy_dup(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void**, int, long, void*) { return 1; }

void cleanup_cb(void* callback) { CRYPTO_free(callback, source_path, __LINE__); }

// The callbacks of a kind, copied under the lock so that they can run
// without it (and use the registry themselves). Short lists stay local.
class callback_snapshot {
 public:
  // Counts the placeholder, so up to nine registered indexes need no allocation.
  static constexpr int local_size = 10;

  // Copies at most limit entries of list; the lock is held by the caller.
  callback_snapshot(TOLVANE_STACK* list, int limit) {
    int count = TOLVANE_sk_num(list);
    // A negative stack count is taken as an empty list.
    if (count < 0) count = 0;
    // A negative limit means no limit. With five entries, -1 copies all five and 3 copies indexes
    // 0 to 2.
    if (limit >= 0 && limit < count) count = limit;
    count_ = count;
    entries_ = local_.data();
    if (count > local_size) {
      entries_ = static_cast<EX_CALLBACK**>(
          CRYPTO_malloc(sizeof(EX_CALLBACK*) * static_cast<size_t>(count), source_path, __LINE__));
    }
    if (entries_ == nullptr) return;
    for (int i = 0; i < count; ++i) {
      // Copies pointers, not records. They stay valid after the unlock because
      // CRYPTO_free_ex_index changes a record in place and records are freed only at clean-up.
      entries_[i] = static_cast<EX_CALLBACK*>(TOLVANE_sk_value(list, i));
    }
  }
  ~callback_snapshot() {
    if (entries_ != local_.data()) CRYPTO_free(entries_, source_path, __LINE__);
  }
  callback_snapshot(const callback_snapshot&) = delete;
  callback_snapshot& operator=(const callback_snapshot&) = delete;

  int count() const { return count_; }
  // Tells a failed allocation from an empty list, for which count() is 0 and there is nothing to
  // run.
  bool failed() const { return count_ > 0 && entries_ == nullptr; }
  EX_CALLBACK* operator[](int i) const { return entries_[i]; }

 private:
  std::array<EX_CALLBACK*, local_size> local_{};
  EX_CALLBACK** entries_ = nullptr;
  int count_ = 0;
};

}  // namespace

extern "C" int CRYPTO_get_ex_new_index(int class_index, long argl, void* argp,
                                       CRYPTO_EX_new* new_func, CRYPTO_EX_dup* dup_func,
                                       CRYPTO_EX_free* free_func) {
  TOLVANE_STACK** list = get_and_lock(class_index);
  if (list == nullptr) return -1;
  int index = -1;
  if (*list == nullptr) {
    *list = TOLVANE_sk_new_null();
    // Puts the placeholder at index 0, so the first index handed out is 1. If that fails the list
    // is dropped, and the next call starts afresh instead of giving out 0.
    if (*list != nullptr && TOLVANE_sk_push(*list, nullptr) <= 0) {
      TOLVANE_sk_free(*list);
      *list = nullptr;
    }
  }
  // Allocated before the list grows, so running out of memory here uses up no index.
  auto* callback = *list == nullptr ? nullptr
                                    : static_cast<EX_CALLBACK*>(CRYPTO_malloc(
                                          sizeof(EX_CALLBACK), source_path, __LINE__));
  if (callback == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_GET_EX_NEW_INDEX, ERR_R_MALLOC_FAILURE, source_path);
  } else if (TOLVANE_sk_push(*list, nullptr) <= 0) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_GET_EX_NEW_INDEX, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(callback, source_path, __LINE__);
  } else {
    *callback = {argl, argp, new_func, free_func, dup_func};
    // The position just pushed: a new list holds the placeholder and this slot, so the count is 2
    // and the index 1.
    index = TOLVANE_sk_num(*list) - 1;
    TOLVANE_sk_set(*list, index, callback);
  }
  unlock();
  return index;
}

// The index is never handed out again; values already stored are left to
// their owners.
extern "C" int CRYPTO_free_ex_index(int class_index, int index) {
  TOLVANE_STACK** list = get_and_lock(class_index);
  if (list == nullptr) return 0;
  int result = 0;
  auto* callback = static_cast<EX_CALLBACK*>(TOLVANE_sk_value(*list, index));
  if (callback != nullptr) {
    // The record keeps its place with harmless callbacks, so later indexes do not shift and
    // snapshots taken earlier still point to live memory.
    callback->new_func = dummy_new;
    callback->dup_func = dummy_dup;
    callback->free_func = dummy_free;
    result = 1;
  }
  unlock();
  return result;
}

extern "C" int CRYPTO_new_ex_data(int class_index, void* object, CRYPTO_EX_DATA* ad) {
  TOLVANE_STACK** list = get_and_lock(class_index);
  if (list == nullptr) return 0;
  // Drops whatever pointer was there without freeing it, so ad must be new or already released.
  ad->sk = nullptr;
  callback_snapshot callbacks(*list, -1);
  unlock();
  if (callbacks.failed()) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_NEW_EX_DATA, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  for (int i = 0; i < callbacks.count(); ++i) {
    EX_CALLBACK* callback = callbacks[i];
    if (callback != nullptr && callback->new_func != nullptr) {
      // The current value is null unless an earlier callback already stored one at this index. The
      // lock is free, so the callback may call CRYPTO_set_ex_data or register indexes.
      frame::invoke_callback(callback->new_func, object, CRYPTO_get_ex_data(ad, i), ad, i,
                             callback->argl, callback->argp);
    }
  }
  return 1;
}

extern "C" int CRYPTO_dup_ex_data(int class_index, CRYPTO_EX_DATA* to,
                                  const CRYPTO_EX_DATA* from) {
  // With no values stored there is nothing to duplicate; to is left as it is.
  if (from->sk == nullptr) return 1;
  TOLVANE_STACK** list = get_and_lock(class_index);
  if (list == nullptr) return 0;
  // Indexes beyond the source's stack hold no value. If from has three slots and the kind five
  // entries, just 0 to 2 are visited.
  int limit = sk_void_num(from->sk);
  callback_snapshot callbacks(*list, limit);
  unlock();
  int count = callbacks.count();
  if (count == 0) return 1;
  if (callbacks.failed()) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_DUP_EX_DATA, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // Makes room for all values at once.
  if (!CRYPTO_set_ex_data(to, count - 1, CRYPTO_get_ex_data(to, count - 1))) return 0;
  for (int i = 0; i < count; ++i) {
    // The callback gets the address of this local and may replace it with a copy of its own.
    // Without a dup_func both objects end up with the same pointer.
    void* value = CRYPTO_get_ex_data(from, i);
    EX_CALLBACK* callback = callbacks[i];
    if (callback != nullptr && callback->dup_func != nullptr &&
        !frame::invoke_callback(callback->dup_func, to, from, &value, i, callback->argl,
                                callback->argp)) {
      return 0;
    }
    // Needs no result check: the stack already reaches count - 1, so this call does not allocate.
    CRYPTO_set_ex_data(to, i, value);
  }
  return 1;
}

namespace {

// Runs even when the value is null, so a free_func must cope with that.
void call_free(EX_CALLBACK* callback, void* object, CRYPTO_EX_DATA* ad, int i) {
  if (callback != nullptr && callback->free_func != nullptr) {
    frame::invoke_callback(callback->free_func, object, CRYPTO_get_ex_data(ad, i), ad, i,
                           callback->argl, callback->argp);
  }
}

// Without room for a snapshot, each callback is fetched under the lock.
void free_one_by_one(int class_index, void* object, CRYPTO_EX_DATA* ad, int count) {
  // Keeps freeing possible when memory is short. The lock is released before each callback, which
  // may therefore use the registry.
  for (int i = 0; i < count; ++i) {
    TOLVANE_STACK** list = get_and_lock(class_index);
    if (list == nullptr) return;
    auto* callback = static_cast<EX_CALLBACK*>(TOLVANE_sk_value(*list, i));
    unlock();
    call_free(callback, object, ad, i);
  }
}

}  // namespace

extern "C" void CRYPTO_free_ex_data(int class_index, void* object, CRYPTO_EX_DATA* ad) {
  TOLVANE_STACK** list = get_and_lock(class_index);
  if (list != nullptr) {
    callback_snapshot callbacks(*list, -1);
    int listed = TOLVANE_sk_num(*list);
    unlock();
    if (callbacks.failed()) {
      free_one_by_one(class_index, object, ad, listed);
    } else {
      for (int i = 0; i < callbacks.count(); ++i) call_free(callbacks[i], object, ad, i);
    }
  }
  // Done even when the registry is gone, in which case no callback has run. It releases the stack
  // alone; the values themselves are the callbacks' business.
  sk_void_free(ad->sk);
  ad->sk = nullptr;
}

// A negative index stores nothing and fails.
extern "C" int CRYPTO_set_ex_data(CRYPTO_EX_DATA* ad, int index, void* value) {
  if (index < 0) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_SET_EX_DATA, ERR_R_PASSED_INVALID_ARGUMENT,
              source_path);
    return 0;
  }
  if (ad->sk == nullptr) {
    ad->sk = sk_void_new_null();
    if (ad->sk == nullptr) {
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_SET_EX_DATA, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  // Fills the gap with nulls: on an empty stack, index 2 pushes three entries and the last is then
  // set.
  for (int count = sk_void_num(ad->sk); count <= index; ++count) {
    if (sk_void_push(ad->sk, nullptr) <= 0) {
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_SET_EX_DATA, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  sk_void_set(ad->sk, index, value);
  return 1;
}

extern "C" void* CRYPTO_get_ex_data(const CRYPTO_EX_DATA* ad, int index) {
  // Null stands both for a value never stored and for a stored null; no error is raised for a bad
  // index.
  if (ad->sk == nullptr || index < 0 || index >= sk_void_num(ad->sk)) return nullptr;
  return sk_void_value(ad->sk, index);
}

// Takes no lock and then frees it, so no other thread may be using the registry. The once flag is
// not reset, so the registry does not come back; values already held by objects can still be read
// and set.
void crypto_cleanup_all_ex_data_int() {
  for (TOLVANE_STACK*& list : *ex_data) {
    TOLVANE_sk_pop_free(list, cleanup_cb);
    list = nullptr;
  }
  CRYPTO_THREAD_lock_free(*ex_data_lock);
  *ex_data_lock = nullptr;
}
