// Threads are exec tasks, locks are exec signal semaphores (exclusive
// obtains nest for the holder), and a thread-local key is a semaphore
// object that carries a table from task to value.
#include "crypto/threads_quorza.h"

#include "crypto/lhash/lh_local.h"
#include "frame/callback.h"
#include "frame/globals.h"

namespace {

constexpr const char* source_path = "crypto/threads_quorza";

OPENER_GLOBAL(SignalSemaphore*, once_mutex, nullptr);

struct thread_key_object {
  SignalSemaphore semaphore;
  TOLVANE_LHASH* values;  // NULL while no task has a value
  Task* modifying;        // the task inside set_local, which may allocate
};

struct thread_local_entry {
  Task* task;
  void* value;
};

ExecIFace* exec() { return *frame::IExec; }

SignalSemaphore* semaphore_new(uint32 size) {
  const TagItem tags[] = {{ASOSEM_Size, size}, {TAG_DONE, 0}};
  return static_cast<SignalSemaphore*>(exec()->AllocSysObjectTags(exec(), ASOT_SEMAPHORE, tags));
}

void semaphore_free(void* semaphore) { exec()->FreeSysObject(exec(), ASOT_SEMAPHORE, semaphore); }

Task* current_task() { return exec()->FindTask(exec(), nullptr); }

thread_key_object* key_object(const CRYPTO_THREAD_LOCAL* key) {
  return reinterpret_cast<thread_key_object*>(*key);
}

unsigned long entry_hash(const void* item) {
  auto task = reinterpret_cast<std::uintptr_t>(static_cast<const thread_local_entry*>(item)->task);
  return static_cast<std::uint32_t>(task) * 13u;
}

int entry_compare(const void* stored, const void* key) {
  return static_cast<const thread_local_entry*>(stored)->task !=
         static_cast<const thread_local_entry*>(key)->task;
}

void entry_free(void* item) { CRYPTO_free(item, source_path, __LINE__); }

}  // namespace

int threads_once_mutex_create() {
  *once_mutex = semaphore_new(sizeof(SignalSemaphore));
  return *once_mutex != nullptr;
}

int threads_once_mutex_free() {
  if (*once_mutex != nullptr) {
    semaphore_free(*once_mutex);
    *once_mutex = nullptr;
  }
  return 1;
}

extern "C" CRYPTO_RWLOCK* CRYPTO_THREAD_lock_new(void) {
  return semaphore_new(sizeof(SignalSemaphore));
}

extern "C" int CRYPTO_THREAD_read_lock(CRYPTO_RWLOCK* lock) {
  exec()->ObtainSemaphoreShared(exec(), static_cast<SignalSemaphore*>(lock));
  return 1;
}

extern "C" int CRYPTO_THREAD_write_lock(CRYPTO_RWLOCK* lock) {
  exec()->ObtainSemaphore(exec(), static_cast<SignalSemaphore*>(lock));
  return 1;
}

extern "C" int CRYPTO_THREAD_unlock(CRYPTO_RWLOCK* lock) {
  exec()->ReleaseSemaphore(exec(), static_cast<SignalSemaphore*>(lock));
  return 1;
}

extern "C" void CRYPTO_THREAD_lock_free(CRYPTO_RWLOCK* lock) {
  if (lock != nullptr) semaphore_free(lock);
}

// The guarded function runs with the opener's run-once mutex held, so every
// other task that reaches any guard of this opener waits until it is done;
// guards nested in it pass because the mutex is recursive for its holder.
// Without the mutex no opener was set up (a program that links the static
// archive and calls before setting one up): the guard fails.
extern "C" int CRYPTO_THREAD_run_once(CRYPTO_ONCE* once, void (*init)(void)) {
  SignalSemaphore* mutex = *once_mutex;
  if (mutex == nullptr) return 0;
  exec()->ObtainSemaphore(exec(), mutex);
  if (*once == 0) {
    frame::invoke_callback(init);
    *once = 1;
  }
  exec()->ReleaseSemaphore(exec(), mutex);
  return 1;
}

// Values are never released when a task ends, so the release function is
// not kept: tasks release their state through TOLVANE_thread_stop.
extern "C" int CRYPTO_THREAD_init_local(CRYPTO_THREAD_LOCAL* key, void (*)(void*)) {
  auto* object = reinterpret_cast<thread_key_object*>(semaphore_new(sizeof(thread_key_object)));
  if (object == nullptr) return 0;
  object->values = nullptr;
  object->modifying = nullptr;
  *key = reinterpret_cast<CRYPTO_THREAD_LOCAL>(object);
  return 1;
}

extern "C" void* CRYPTO_THREAD_get_local(CRYPTO_THREAD_LOCAL* key) {
  thread_key_object* object = key_object(key);
  if (object == nullptr) return nullptr;
  thread_local_entry probe{current_task(), nullptr};
  void* value = nullptr;
  exec()->ObtainSemaphoreShared(exec(), &object->semaphore);
  if (object->values != nullptr) {
    auto* entry = static_cast<thread_local_entry*>(TOLVANE_LH_retrieve(object->values, &probe));
    if (entry != nullptr) value = entry->value;
  }
  exec()->ReleaseSemaphore(exec(), &object->semaphore);
  return value;
}

namespace {

// The table goes again when it holds nothing, so that a failed first set
// leaves the key as it was.
void drop_table_if_empty(thread_key_object* object) {
  if (TOLVANE_LH_num_items(object->values) == 0) {
    TOLVANE_LH_free(object->values);
    object->values = nullptr;
  }
}

int add_entry(thread_key_object* object, Task* task, void* value) {
  auto* entry = static_cast<thread_local_entry*>(
      CRYPTO_malloc(sizeof(thread_local_entry), source_path, __LINE__));
  if (entry == nullptr) return 0;
  *entry = {task, value};
  TOLVANE_LH_insert(object->values, entry);
  if (TOLVANE_LH_error(object->values) != 0) {
    CRYPTO_free(entry, source_path, __LINE__);
    return 0;
  }
  return 1;
}

int set_value(thread_key_object* object, Task* task, void* value) {
  if (object->values == nullptr) {
    object->values = TOLVANE_LH_new(entry_hash, entry_compare);
    if (object->values == nullptr) return 0;
  }
  thread_local_entry probe{task, nullptr};
  auto* entry = static_cast<thread_local_entry*>(TOLVANE_LH_retrieve(object->values, &probe));
  if (entry != nullptr) {
    entry->value = value;
    return 1;
  }
  int added = add_entry(object, task, value);
  if (added == 0) drop_table_if_empty(object);
  return added;
}

int remove_value(thread_key_object* object, Task* task) {
  if (object->values == nullptr) return 0;
  thread_local_entry probe{task, nullptr};
  void* entry = TOLVANE_LH_delete(object->values, &probe);
  if (entry == nullptr) return 0;
  CRYPTO_free(entry, source_path, __LINE__);
  drop_table_if_empty(object);
  return 1;
}

}  // namespace

extern "C" int CRYPTO_THREAD_set_local(CRYPTO_THREAD_LOCAL* key, void* value) {
  thread_key_object* object = key_object(key);
  if (object == nullptr) return 0;
  Task* task = current_task();
  exec()->ObtainSemaphore(exec(), &object->semaphore);
  // Setting a value allocates, and an allocation hook may come back here
  // for the same key (an error raised while the task's error queue is being
  // made): that inner set fails rather than change the table under the
  // outer one.
  int result = 0;
  if (object->modifying != task) {
    object->modifying = task;
    result = value != nullptr ? set_value(object, task, value) : remove_value(object, task);
    object->modifying = nullptr;
  }
  exec()->ReleaseSemaphore(exec(), &object->semaphore);
  return result;
}

extern "C" int CRYPTO_THREAD_cleanup_local(CRYPTO_THREAD_LOCAL* key) {
  thread_key_object* object = key_object(key);
  if (object == nullptr) return 0;
  TOLVANE_LH_doall(object->values, entry_free);
  TOLVANE_LH_free(object->values);
  semaphore_free(object);
  *key = 0;
  return 1;
}

extern "C" CRYPTO_THREAD_ID CRYPTO_THREAD_get_current_id(void) {
  return reinterpret_cast<CRYPTO_THREAD_ID>(current_task());
}

extern "C" int CRYPTO_THREAD_compare_id(CRYPTO_THREAD_ID a, CRYPTO_THREAD_ID b) { return a == b; }

// Always under the lock: every caller passes the lock of the object whose
// count it changes.
extern "C" int CRYPTO_atomic_add(int* value, int amount, int* result, CRYPTO_RWLOCK* lock) {
  CRYPTO_THREAD_write_lock(lock);
  *value += amount;
  *result = *value;
  CRYPTO_THREAD_unlock(lock);
  return 1;
}

int tolvane_init_fork_handlers() { return 0; }

int tolvane_get_fork_id() { return 0; }

extern "C" int TOLVANE_issetugid(void) { return 0; }
