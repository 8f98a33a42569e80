/*
 * Ties each task to the socket interface, error variable and text buffer it uses with an opener.
 * The contexts of all openers that share a master sit in that master's table under one semaphore,
 * keyed by task and told apart by opener number. Initialisation inserts a context before reading
 * its tags; later calls find it through the calling task and the current opener. A context goes
 * either by its task's clean-up or by the purge of its opener, and both hand over the error
 * registration, drop the interface, remove the entry and free the memory, in that order.
 */
#include "frame/task_context.h"

#include <cstring>

#include "frame/globals.h"
#include "frame/interface_operations.h"
#include "frame/ptr_table.h"
#include "frame/runtime_memory.h"
#include "tolvane/crypto.h"

// The socket library keeps writing a task's error numbers to the address
// registered for the task, also after the context that registered it has
// gone. So the context's own error word lives outside the opener's pool,
// and before a context goes its registration is handed to another context
// of the same task or withdrawn (a NULL address). When a closing opener
// purges the context of another task, that task's registration cannot be
// changed from here: its word is left in place for the socket library.

namespace {

ExecIFace* exec() { return *frame::IExec; }
LibBase* calling_opener() { return *frame::own_base; }
LibBase* master() { return calling_opener()->master; }

class table_lock {
 public:
  // The master is remembered so that the release reaches the same semaphore that was obtained.
  table_lock() : master_(master()) { exec()->ObtainSemaphore(exec(), &master_->table_sem); }
  ~table_lock() { exec()->ReleaseSemaphore(exec(), &master_->table_sem); }
  table_lock(const table_lock&) = delete;
  table_lock& operator=(const table_lock&) = delete;

 private:
  LibBase* master_;
};

Task* calling_task() { return exec()->FindTask(exec(), nullptr); }

// The task alone does not identify a context: if openers 3 and 5 both serve one task, two entries
// share its key, and only the opener number picks the right one.
bool made_by_calling_opener(void* value) {
  return static_cast<TaskContext*>(value)->opener_number == calling_opener()->opener_number;
}

// The caller must hold the table lock.
TaskContext* find_locked(Task* task) {
  return static_cast<TaskContext*>(ptr_table_find(master()->task_table, task, made_by_calling_opener));
}

int32* new_error_word() {
  const TagItem tags[] = {{AVT_Type, MEMF_SHARED}, {AVT_ClearWithValue, 0}, {TAG_DONE, 0}};
  return static_cast<int32*>(exec()->AllocVecTags(exec(), sizeof(int32), tags));
}

// Reads through the pointer each time, so when the task handed over the address of its own
// variable, a later change to that variable takes effect at the next call.
SocketIFace* socket_iface_of(const TaskContext* context) {
  return context->socket_iface_ptr == nullptr ? nullptr : *context->socket_iface_ptr;
}

void register_error_address(SocketIFace* socket, int32* address) {
  const TagItem tags[] = {{SBTM_SETVAL_ERRNOLONGPTR, reinterpret_cast<std::uintptr_t>(address)},
                          {SBTM_SETVAL_BREAKMASK, SIGBREAKF_CTRL_C},
                          {TAG_DONE, 0}};
  socket->SocketBaseTagList(socket, tags);
}

struct successor_search {
  const TaskContext* leaving;
  int32* address;
};

// The leaving context is still in the table during this walk and has to be skipped. A visit cannot
// stop the walk, so the test for NULL keeps the first match.
void find_successor(void* key, void* value, void* arg) {
  auto* search = static_cast<successor_search*>(arg);
  auto* other = static_cast<TaskContext*>(value);
  if (key == search->leaving->task && other != search->leaving && other->errno_registered != 0 &&
      search->address == nullptr) {
    search->address = other->errno_ptr;
  }
}

// Points the calling task's registration away from the context's own word:
// to another registered context of the task (made through any opener), or
// nowhere.
void hand_over_registration(TaskContext* context) {
  SocketIFace* socket = socket_iface_of(context);
  // An errno_ptr that differs from errno_store is the caller's variable, which is not freed with
  // the context, so its registration can stay.
  if (context->errno_registered == 0 || context->errno_ptr != context->errno_store || socket == nullptr) {
    return;
  }
  successor_search search{context, nullptr};
  {
    table_lock lock;
    ptr_table_foreach(master()->task_table, find_successor, &search);
  }
  // Goes through the leaving context's interface, so this must come before
  // drop_obtained_interface.
  register_error_address(socket, search.address);
}

void drop_obtained_interface(TaskContext* context) {
  SocketIFace* socket = socket_iface_of(context);
  // A base is left in the context only when read_tags asked for the interface itself; one handed
  // over by the caller is not dropped. The second test covers a base whose interface could not be
  // obtained.
  if (context->socket_base != nullptr && socket != nullptr) {
    exec()->DropInterface(exec(), reinterpret_cast<Interface*>(socket));
  }
}

void release_context(TaskContext* context, bool error_word_still_registered) {
  frame::runtime_free(context->env_buffer);
  if (!error_word_still_registered) exec()->FreeVec(exec(), context->errno_store);
  frame::runtime_free(context);
}

// Takes over what the tags hand over; 1 when the socket interface of a
// given base cannot be obtained (the context then stays, without one).
uint32 read_tags(TaskContext* context, Interface* self, const TagItem* tags) {
  UtilityIFace* utility = *frame::IUtility;
  context->socket_base =
      reinterpret_cast<Library*>(utility->GetTagData(utility, CTX_TAG_SOCKET_BASE, 0, tags));
  context->socket_iface =
      reinterpret_cast<SocketIFace*>(utility->GetTagData(utility, CTX_TAG_SOCKET_IFACE, 0, tags));
  context->socket_iface_ptr =
      reinterpret_cast<SocketIFace**>(utility->GetTagData(utility, CTX_TAG_SOCKET_IFACE_PTR, 0, tags));
  context->base = reinterpret_cast<LibBase*>(self->Data.LibBase);
  context->iface = self;

  // The pointer wins over the interface, and the interface over the base. The losers are cleared:
  // given both a base and an interface, the base becomes NULL and nothing is dropped later.
  if (context->socket_iface_ptr != nullptr) {
    context->socket_iface = nullptr;
    context->socket_base = nullptr;
  } else if (context->socket_iface != nullptr) {
    context->socket_base = nullptr;
    context->socket_iface_ptr = &context->socket_iface;
  } else {
    context->socket_iface_ptr = &context->socket_iface;
    if (context->socket_base != nullptr) {
      context->socket_iface = reinterpret_cast<SocketIFace*>(
          exec()->GetInterface(exec(), context->socket_base, "main", 1, nullptr));
      if (context->socket_iface == nullptr) return 1;
    }
  }
  auto* errno_ptr = reinterpret_cast<int32*>(utility->GetTagData(utility, CTX_TAG_ERRNO_PTR, 0, tags));
  // Has to precede the registration, which passes on errno_ptr as it then stands.
  if (errno_ptr != nullptr) context->errno_ptr = errno_ptr;
  task_errno_register(context);
  return 0;
}

struct purge_pass {
  uint32 opener_number;
  Task* closing_task;
};

void purge_one(void* key, void* value, void* arg) {
  auto* pass = static_cast<purge_pass*>(arg);
  auto* context = static_cast<TaskContext*>(value);
  if (context->opener_number != pass->opener_number) return;
  bool own_task = context->task == pass->closing_task;
  if (own_task) hand_over_registration(context);
  drop_obtained_interface(context);
  // Both key and value are given because other openers may have entries under the same task. The
  // entry goes before the memory does, or the table would point at a freed context.
  ptr_table_remove(master()->task_table, key, context);
  bool left_registered =
      !own_task && context->errno_registered != 0 && context->errno_ptr == context->errno_store;
  release_context(context, left_registered);
}

}  // namespace

uint32 task_context_init_taglist(Interface* self, const TagItem* tags) {
  auto* context = static_cast<TaskContext*>(frame::runtime_malloc(sizeof(TaskContext)));
  int32* error_word = context == nullptr ? nullptr : new_error_word();
  if (error_word == nullptr) {
    // Reached when either allocation fails; runtime_free accepts the NULL context.
    frame::runtime_free(context);
    return 1;
  }
  std::memset(context, 0, sizeof *context);
  context->task = calling_task();
  context->errno_store = error_word;
  context->errno_ptr = error_word;
  context->opener_number = calling_opener()->opener_number;
  {
    table_lock lock;
    if (ptr_table_insert(master()->task_table, context->task, context) == 0) {
      release_context(context, false);
      return 1;
    }
  }
  // Runs after the lock is released. The context is already visible to other walks, but
  // find_successor passes over it while errno_registered is 0.
  return read_tags(context, self, tags);
}

uint32 task_context_cleanup_taglist(Interface*, const TagItem*) {
  TaskContext* context = task_context_current();
  if (context == nullptr) return 0;
  hand_over_registration(context);
  drop_obtained_interface(context);
  // The context is still in the table here, so task_errno_set and the other lookups keep working
  // until the removal below.
  TOLVANE_thread_stop();
  {
    table_lock lock;
    ptr_table_remove(master()->task_table, context->task, context);
  }
  release_context(context, false);
  return 0;
}

TaskContext* task_context_current() {
  Task* task = calling_task();
  table_lock lock;
  return find_locked(task);
}

void task_errno_set(int32 number) {
  if (TaskContext* context = task_context_current()) *context->errno_ptr = number;
}

int32 task_errno_get() {
  TaskContext* context = task_context_current();
  return context == nullptr ? 0 : *context->errno_ptr;
}

void task_errno_register(TaskContext* context) {
  if (context->errno_registered != 0) return;
  context->errno_registered = 1;
  if (SocketIFace* socket = socket_iface_of(context)) register_error_address(socket, context->errno_ptr);
}

SocketIFace* task_socket_iface() {
  TaskContext* context = task_context_current();
  if (context == nullptr) return nullptr;
  // Still 0 only if read_tags returned early because it could not obtain the interface.
  if (context->errno_registered == 0) task_errno_register(context);
  return socket_iface_of(context);
}

const char* task_env_buffer_set(const char* text, std::size_t length) {
  TaskContext* context = task_context_current();
  if (context == nullptr) return nullptr;
  // The old buffer goes before the copy is made, so text must not point into it. A pointer
  // returned earlier ends here too, and if the allocation fails the context holds NULL.
  frame::runtime_free(context->env_buffer);
  context->env_buffer = static_cast<char*>(frame::runtime_malloc(length + 1));
  if (context->env_buffer != nullptr) {
    std::memcpy(context->env_buffer, text, length);
    context->env_buffer[length] = '\0';
  }
  return context->env_buffer;
}

void purge_opener_contexts(LibBase* copy) {
  LibBase* owner = copy->master;
  if (owner == nullptr || owner->task_table == nullptr) return;
  purge_pass pass{copy->opener_number, calling_task()};
  // Takes the semaphore from the copy's master directly, while purge_one removes through the
  // calling opener's master; the two must be the same. It stays held for the whole walk, and
  // hand_over_registration obtains it again inside, which exec semaphores allow to the task that
  // holds them.
  exec()->ObtainSemaphore(exec(), &owner->table_sem);
  ptr_table_foreach(owner->task_table, purge_one, &pass);
  exec()->ReleaseSemaphore(exec(), &owner->table_sem);
}
