// Signal semaphores. The state lives in the record's own fields, as the
// platform keeps it: the owner is the exclusive holder, the nest count the
// holders' obtains, the queue count every outstanding obtain minus one
// (-1: free), and a task that has to wait stands in the wait queue. The
// fields may lie off their natural alignment on the platform, so they are
// changed under one lock of the stand-in (the platform's Forbid) rather
// than by atomic operations; waiters sleep on one condition.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/exec_calls.h"
#include "platform/lists.h"

namespace standin {
namespace {

std::mutex semaphores_lock;
std::condition_variable semaphores_changed;

Task* current_task() { return exec_find_task(nullptr, nullptr); }

bool free_for_exclusive(const SignalSemaphore* sem) { return sem->ss_NestCount == 0; }
bool free_for_shared(const SignalSemaphore* sem) { return sem->ss_Owner == nullptr; }

// Waits in the semaphore's queue until the condition holds.
template <class Condition>
void wait_in_queue(std::unique_lock<std::mutex>& lock, SignalSemaphore* sem, Task* me, Condition free) {
  SemaphoreRequest request{{nullptr, nullptr}, me};
  add_min_tail(&sem->ss_WaitQueue, &request.sr_Link);
  semaphores_changed.wait(lock, [&] { return free(sem); });
  remove_min_node(&request.sr_Link);
}

void release_one(SignalSemaphore* sem) {
  --sem->ss_QueueCount;
  if (--sem->ss_NestCount == 0) {
    sem->ss_Owner = nullptr;
    if (!min_list_empty(&sem->ss_WaitQueue)) {
      semaphores_changed.notify_all();
    }
  }
}

[[noreturn]] void not_held(SignalSemaphore* sem) {
  std::fprintf(stderr, "ReleaseSemaphore: %p is not held by the calling task\n", static_cast<void*>(sem));
  std::abort();
}

}  // namespace

void exec_init_semaphore(ExecIFace*, SignalSemaphore* sem) {
  std::lock_guard guard(semaphores_lock);
  sem->ss_Link = {};
  sem->ss_NestCount = 0;
  new_min_list(&sem->ss_WaitQueue);
  sem->ss_MultipleLink = {};
  sem->ss_Owner = nullptr;
  sem->ss_QueueCount = -1;
}

void exec_obtain_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  std::unique_lock lock(semaphores_lock);
  ++sem->ss_QueueCount;
  if (sem->ss_Owner != me && !free_for_exclusive(sem)) {
    wait_in_queue(lock, sem, me, free_for_exclusive);
  }
  sem->ss_Owner = me;
  ++sem->ss_NestCount;
}

// The exclusive holder's shared obtains nest like its exclusive ones.
void exec_obtain_semaphore_shared(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  std::unique_lock lock(semaphores_lock);
  ++sem->ss_QueueCount;
  if (sem->ss_Owner != me && !free_for_shared(sem)) {
    wait_in_queue(lock, sem, me, free_for_shared);
  }
  ++sem->ss_NestCount;
}

uint32 exec_attempt_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  std::lock_guard guard(semaphores_lock);
  if (sem->ss_Owner != me && !free_for_exclusive(sem)) {
    return 0;
  }
  ++sem->ss_QueueCount;
  sem->ss_Owner = me;
  ++sem->ss_NestCount;
  return 1;
}

// A shared holder is not recorded by task: any task that is not the
// exclusive owner may release a shared obtain while one is outstanding.
void exec_release_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  std::lock_guard guard(semaphores_lock);
  bool held = sem->ss_Owner == me || (sem->ss_Owner == nullptr && sem->ss_NestCount > 0);
  if (!held) {
    not_held(sem);
  }
  release_one(sem);
}

}  // namespace standin
