// Signal semaphores. The state lives in the record's own fields, as the
// platform keeps it: the owner is the exclusive holder, the nest count the
// holders' obtains, the queue count every outstanding obtain minus one
// (-1: free), and a task that has to wait stands in the wait queue. The
// fields may lie off their natural alignment on the platform, so they are
// not changed by atomic operations: each semaphore's fields are changed
// under a gate of the stand-in's own, an aligned word picked by the
// record's address. An uncontended call takes its gate with one atomic
// exchange and opens it with a plain store; a task that has to wait
// sleeps on its gate's change count. While the process has one thread
// (the C library's own test, which it flips before a second thread
// starts), no other task can be at a gate, and the gates are left alone.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/single_threaded.h>

#include "platform/exec_calls.h"
#include "platform/lists.h"

namespace standin {
namespace {

// A gate is held only while a call changes the fields, never while a task
// holds the semaphore, so semaphores that share one do not wait on each
// other. Each has a cache line of its own.
struct alignas(64) Gate {
  std::atomic<uint32> closed{0};
  std::atomic<uint32> changes{0};
};

constexpr int gate_bits = 6;
std::array<Gate, std::size_t{1} << gate_bits> gates;

// Fibonacci hashing: the product's top bits depend on every address bit.
Gate& gate_of(const SignalSemaphore* sem) {
  auto address = static_cast<uint32>(reinterpret_cast<std::uintptr_t>(sem) >> 1);
  return gates[(address * 0x9E3779B1u) >> (32 - gate_bits)];
}

class GateGuard {
 public:
  explicit GateGuard(const SignalSemaphore* sem) : gate_(gate_of(sem)) { close(); }
  ~GateGuard() { open(); }
  GateGuard(const GateGuard&) = delete;
  GateGuard& operator=(const GateGuard&) = delete;

  // Opens the gate and sleeps until another call has changed a semaphore
  // of this gate since `seen`, then closes it again.
  void wait_for_change(uint32 seen) {
    open();
    gate_.changes.wait(seen, std::memory_order_acquire);
    close();
  }
  uint32 changes() const { return gate_.changes.load(std::memory_order_relaxed); }
  // Called with the gate closed; the sleepers wake once it is open.
  void announce_change() {
    gate_.changes.fetch_add(1, std::memory_order_release);
    wake_after_open_ = true;
  }

 private:
  void close() {
    taken_ = __libc_single_threaded == 0;
    if (!taken_) {
      return;
    }
    while (gate_.closed.exchange(1, std::memory_order_acquire) != 0) {
      while (gate_.closed.load(std::memory_order_relaxed) != 0) {
        std::this_thread::yield();
      }
    }
  }
  void open() {
    if (!taken_) {
      return;
    }
    gate_.closed.store(0, std::memory_order_release);
    if (wake_after_open_) {
      wake_after_open_ = false;
      gate_.changes.notify_all();
    }
  }

  Gate& gate_;
  bool taken_ = false;
  bool wake_after_open_ = false;
};

Task* current_task() { return exec_find_task(nullptr, nullptr); }

bool free_for_exclusive(const SignalSemaphore* sem) { return sem->ss_NestCount == 0; }
bool free_for_shared(const SignalSemaphore* sem) { return sem->ss_Owner == nullptr; }

// Waits in the semaphore's queue until the condition holds.
template <class Condition>
void wait_in_queue(GateGuard& guard, SignalSemaphore* sem, Task* me, Condition free) {
  SemaphoreRequest request{{nullptr, nullptr}, me};
  add_min_tail(&sem->ss_WaitQueue, &request.sr_Link);
  while (!free(sem)) {
    guard.wait_for_change(guard.changes());
  }
  remove_min_node(&request.sr_Link);
}

void release_one(GateGuard& guard, SignalSemaphore* sem) {
  --sem->ss_QueueCount;
  if (--sem->ss_NestCount == 0) {
    sem->ss_Owner = nullptr;
    if (!min_list_empty(&sem->ss_WaitQueue)) {
      guard.announce_change();
    }
  }
}

[[noreturn]] void not_held(SignalSemaphore* sem) {
  std::fprintf(stderr, "ReleaseSemaphore: %p is not held by the calling task\n", static_cast<void*>(sem));
  std::abort();
}

}  // namespace

void exec_init_semaphore(ExecIFace*, SignalSemaphore* sem) {
  GateGuard guard(sem);
  sem->ss_Link = {};
  sem->ss_NestCount = 0;
  new_min_list(&sem->ss_WaitQueue);
  sem->ss_MultipleLink = {};
  sem->ss_Owner = nullptr;
  sem->ss_QueueCount = -1;
}

void exec_obtain_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  GateGuard guard(sem);
  ++sem->ss_QueueCount;
  if (sem->ss_Owner != me && !free_for_exclusive(sem)) {
    wait_in_queue(guard, sem, me, free_for_exclusive);
  }
  sem->ss_Owner = me;
  ++sem->ss_NestCount;
}

// The exclusive holder's shared obtains nest like its exclusive ones.
void exec_obtain_semaphore_shared(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  GateGuard guard(sem);
  ++sem->ss_QueueCount;
  if (sem->ss_Owner != me && !free_for_shared(sem)) {
    wait_in_queue(guard, sem, me, free_for_shared);
  }
  ++sem->ss_NestCount;
}

uint32 exec_attempt_semaphore(ExecIFace*, SignalSemaphore* sem) {
  Task* me = current_task();
  GateGuard guard(sem);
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
  GateGuard guard(sem);
  bool held = sem->ss_Owner == me || (sem->ss_Owner == nullptr && sem->ss_NestCount > 0);
  if (!held) {
    not_held(sem);
  }
  release_one(guard, sem);
}

}  // namespace standin
