// Signal semaphores. All state lives in the record itself (a semaphore in a
// library base is never freed): ss_State holds the exclusive bit and the
// number of shared holders; waiters sleep on ss_State with atomic wait,
// which is a futex on the word, and ss_Waiters spares a wake-up when no one
// waits. The exclusive owner's further obtains, shared or not, only nest.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/exec_calls.h"

namespace standin {
namespace {

constexpr uint32 exclusive = 0x80000000u;

std::atomic_ref<Task*> owner_of(SignalSemaphore* sem) { return std::atomic_ref(sem->ss_Owner); }

Task* current_task() { return exec_find_task(nullptr, nullptr); }

void wait_for_change(SignalSemaphore* sem, uint32 seen) {
  ++sem->ss_Waiters;
  sem->ss_State.wait(seen);
  --sem->ss_Waiters;
}

void wake_waiters(SignalSemaphore* sem) {
  if (sem->ss_Waiters.load() != 0) {
    sem->ss_State.notify_all();
  }
}

bool take_exclusive(SignalSemaphore* sem, Task* me) {
  uint32 free = 0;
  if (!sem->ss_State.compare_exchange_strong(free, exclusive)) {
    return false;
  }
  owner_of(sem).store(me);
  sem->ss_NestCount = 1;
  return true;
}

[[noreturn]] void not_held(SignalSemaphore* sem) {
  std::fprintf(stderr, "ReleaseSemaphore: %p is not held by the calling task\n", static_cast<void*>(sem));
  std::abort();
}

}  // namespace

void exec_init_semaphore(ExecIFace*, SignalSemaphore* sem) {
  sem->ss_Link = {};
  sem->ss_NestCount = 0;
  sem->ss_Owner = nullptr;
  new (&sem->ss_State) std::atomic<uint32>(0);
  new (&sem->ss_Waiters) std::atomic<uint32>(0);
}

void exec_obtain_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  if (owner_of(sem).load() == me) {
    ++sem->ss_NestCount;
    return;
  }
  while (!take_exclusive(sem, me)) {
    uint32 seen = sem->ss_State.load();
    if (seen != 0) {
      wait_for_change(sem, seen);
    }
  }
}

void exec_obtain_semaphore_shared(ExecIFace*, SignalSemaphore* sem) {
  if (owner_of(sem).load() == current_task()) {
    ++sem->ss_NestCount;
    return;
  }
  uint32 seen = sem->ss_State.load();
  for (;;) {
    if ((seen & exclusive) != 0) {
      wait_for_change(sem, seen);
      seen = sem->ss_State.load();
    } else if (sem->ss_State.compare_exchange_weak(seen, seen + 1)) {
      return;
    }
  }
}

uint32 exec_attempt_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  if (owner_of(sem).load() == me) {
    ++sem->ss_NestCount;
    return 1;
  }
  return take_exclusive(sem, me) ? 1 : 0;
}

void exec_release_semaphore(ExecIFace*, SignalSemaphore* sem) {
  if (owner_of(sem).load() == current_task()) {
    if (--sem->ss_NestCount == 0) {
      owner_of(sem).store(nullptr);
      sem->ss_State.store(0);
      wake_waiters(sem);
    }
    return;
  }
  uint32 seen = sem->ss_State.load();
  do {
    if ((seen & exclusive) != 0 || seen == 0) {
      not_held(sem);
    }
  } while (!sem->ss_State.compare_exchange_weak(seen, seen - 1));
  if (seen == 1) {
    wake_waiters(sem);
  }
}

}  // namespace standin
