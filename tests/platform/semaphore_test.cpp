/*
 * Checks exec's semaphores with real threads as tasks: nesting by the owner, shared and exclusive
 * holding, waiting and waking, and the stop on a wrong release. The fixture makes one semaphore
 * ready for each test, and tests read its fields directly to see the count of holders and waiters.
 * Where a thread has to reach a certain point first, the tests poll an atomic or a field, mostly
 * up to a deadline, so that a lost wake-up shows as a failed check.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform_test.h"

namespace {

using namespace std::chrono_literals;

class Semaphore : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    exec->InitSemaphore(exec, &sem);
  }

  // What AttemptSemaphore answers in another task.
  bool another_task_gets_it() {
    bool got = false;
    std::thread([&] {
      got = exec->AttemptSemaphore(exec, &sem) != 0;
      if (got) {
        exec->ReleaseSemaphore(exec, &sem);
      }
    }).join();
    return got;
  }

  SignalSemaphore sem;
};

TEST_F(Semaphore, ObtainsByTheOwnerNest) {
  exec->ObtainSemaphore(exec, &sem);
  EXPECT_EQ(exec->AttemptSemaphore(exec, &sem), 1u);
  exec->ObtainSemaphoreShared(exec, &sem);
  // Three obtains give a nest count of 3. The queue count starts at -1 for a free semaphore, so it
  // reads -1 + 3 = 2.
  EXPECT_EQ(sem.ss_NestCount, 3);
  EXPECT_EQ(sem.ss_QueueCount, 2);
  EXPECT_EQ(sem.ss_Owner, exec->FindTask(exec, nullptr));
  exec->ReleaseSemaphore(exec, &sem);
  exec->ReleaseSemaphore(exec, &sem);
  // Two of three releases are done, so the owner still holds it once and others stay out.
  EXPECT_FALSE(another_task_gets_it());
  exec->ReleaseSemaphore(exec, &sem);
  EXPECT_EQ(sem.ss_Owner, nullptr);
  EXPECT_EQ(sem.ss_QueueCount, -1);
  EXPECT_TRUE(another_task_gets_it());
}

TEST_F(Semaphore, SharedHoldersHoldItTogether) {
  constexpr int tasks = 4;
  std::atomic<int> holding{0};
  std::atomic<int> saw_all{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < tasks; ++i) {
    threads.emplace_back([&] {
      exec->ObtainSemaphoreShared(exec, &sem);
      ++holding;
      auto deadline = std::chrono::steady_clock::now() + 10s;
      // Each thread keeps its hold until all four have theirs. If shared obtains shut each other
      // out, the count could not reach four and the deadline would end the loop.
      while (holding < tasks && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      saw_all += holding == tasks ? 1 : 0;
      // The caller holds the semaphore shared itself, and its own attempt is refused too, even
      // when the other holders have already left.
      EXPECT_EQ(exec->AttemptSemaphore(exec, &sem), 0u) << "shared holders keep out an exclusive one";
      exec->ReleaseSemaphore(exec, &sem);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(saw_all, tasks);
  EXPECT_TRUE(another_task_gets_it());
}

TEST_F(Semaphore, AnExclusiveHolderKeepsSharedObtainsWaiting) {
  exec->ObtainSemaphore(exec, &sem);
  std::atomic<bool> got_shared{false};
  std::thread reader([&] {
    exec->ObtainSemaphoreShared(exec, &sem);
    got_shared = true;
    exec->ReleaseSemaphore(exec, &sem);
  });
  // Gives the reader time to reach its obtain and wait there. A reader that starts late cannot
  // fail the check below, since it has not set the flag either.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(got_shared);
  exec->ReleaseSemaphore(exec, &sem);
  reader.join();
  EXPECT_TRUE(got_shared);
}

TEST_F(Semaphore, ContendedObtainsKeepTheGuardedStateWhole) {
  constexpr int writers = 4;
  constexpr int readers = 4;
  constexpr int rounds = 2000;
  // Two plain counters that writers change together and readers compare.
  long first = 0;
  long second = 0;
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < writers; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < rounds; ++round) {
        exec->ObtainSemaphore(exec, &sem);
        ++first;
        // Offers the processor to others while the counters differ, so that a task wrongly let in
        // is likely to see or disturb the half-done change.
        std::this_thread::yield();
        ++second;
        exec->ReleaseSemaphore(exec, &sem);
      }
    });
  }
  for (int i = 0; i < readers; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < rounds; ++round) {
        exec->ObtainSemaphoreShared(exec, &sem);
        torn += first != second ? 1 : 0;
        exec->ReleaseSemaphore(exec, &sem);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // 4 writers times 2000 rounds is 8000; a lower count would mean that two writers had been inside
  // together.
  EXPECT_EQ(first, writers * rounds);
  EXPECT_EQ(second, writers * rounds);
  EXPECT_EQ(torn, 0);
}

// More semaphores than the stand-in has gates, so that some share one: a
// task waiting on one of them must sleep on through releases of the others
// and wake for its own.
TEST_F(Semaphore, WaitersOnManySemaphoresWakeEachForItsOwn) {
  constexpr int count = 65;
  std::vector<SignalSemaphore> sems(count);
  // Everything is taken by the test's own task before a waiter starts, so each waiter has to
  // sleep. The vector never grows, so the addresses stay valid for the threads.
  for (SignalSemaphore& each : sems) {
    exec->InitSemaphore(exec, &each);
    exec->ObtainSemaphore(exec, &each);
  }
  std::vector<std::atomic<bool>> got(count);
  std::vector<std::thread> waiters;
  for (int i = 0; i < count; ++i) {
    // i is copied, as the loop changes it while the threads are running.
    waiters.emplace_back([&, i] {
      exec->ObtainSemaphore(exec, &sems[i]);
      got[i] = true;
      exec->ReleaseSemaphore(exec, &sems[i]);
    });
  }
  auto deadline = std::chrono::steady_clock::now() + 20s;
  for (SignalSemaphore& each : sems) {
    // The holder alone gives a queue count of 0, and the waiter raises it to 1. The waiters change
    // this field at the same time, so it is read through atomic_ref. The deadline is one for the
    // whole test, not a new one per semaphore.
    while (std::atomic_ref(each.ss_QueueCount).load() < 1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(each.ss_QueueCount, 1) << "the holder and one waiter";
  }
  for (int i = 0; i < count; ++i) {
    exec->ReleaseSemaphore(exec, &sems[i]);
    while (!got[i] && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(got[i]) << "waiter " << i;
    // The next semaphore is still held at this point, so its waiter must be asleep even if the
    // release just made woke the gate they share. The last waiter has no successor to look at.
    if (i + 1 < count) {
      EXPECT_FALSE(got[i + 1]) << "waiter " << i + 1 << " went on while its semaphore was held";
    }
  }
  for (std::thread& waiter : waiters) {
    waiter.join();
  }
  for (SignalSemaphore& each : sems) {
    // The values of a free semaphore: -1 in the queue, no nesting and no owner.
    EXPECT_EQ(each.ss_QueueCount, -1);
    EXPECT_EQ(each.ss_NestCount, 0);
    EXPECT_EQ(each.ss_Owner, nullptr);
  }
}

TEST_F(Semaphore, ReleasingWhatTheTaskDoesNotHoldStopsTheProgram) {
  // First case: nobody holds the semaphore at all. The second, below, has a holder, but it is
  // another task.
  EXPECT_DEATH(exec->ReleaseSemaphore(exec, &sem), "is not held by the calling task");
  std::atomic<bool> held{false};
  std::atomic<bool> done{false};
  std::thread holder([&] {
    exec->ObtainSemaphore(exec, &sem);
    held = true;
    // Keeps the semaphore taken until the death test is over, then lets the same thread release
    // it, as only the holder may.
    while (!done) {
      std::this_thread::sleep_for(1ms);
    }
    exec->ReleaseSemaphore(exec, &sem);
  });
  while (!held) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_DEATH(exec->ReleaseSemaphore(exec, &sem), "is not held by the calling task");
  done = true;
  holder.join();
}

}  // namespace
