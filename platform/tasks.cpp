// Tasks are host threads. A thread's Task record is made at its first
// FindTask and kept for the life of the program, so that no two tasks,
// even ones that have ended, ever share an address.
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/exec_calls.h"

namespace standin {
namespace {

std::mutex tasks_lock;
std::deque<Task> tasks;
thread_local Task* current_task = nullptr;

}  // namespace

// Tasks have no names here: only FindTask(NULL) finds one.
Task* exec_find_task(ExecIFace*, CONST_STRPTR name) {
  if (name != nullptr) {
    return nullptr;
  }
  if (current_task == nullptr) {
    std::lock_guard guard(tasks_lock);
    current_task = &tasks.emplace_back(Task{{nullptr, nullptr, NT_TASK, 0, nullptr}, nullptr});
  }
  return current_task;
}

uint32 exec_atomic_add(ExecIFace*, uint32* word, int32 amount) {
  return std::atomic_ref(*word).fetch_add(static_cast<uint32>(amount)) + static_cast<uint32>(amount);
}

}  // namespace standin
