#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"

namespace {

using qz_test::OpenerTest;

// Per-opener words of the test itself, as the library declares its own.
OPENER_GLOBAL(CRYPTO_ONCE, test_once, 0);
OPENER_GLOBAL(CRYPTO_ONCE, inner_once, 0);
OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, test_key, 0);
OPENER_GLOBAL(int, once_calls, 0);

void count_call() { ++*once_calls; }
void nested_once() {
  ++*once_calls;
  CRYPTO_THREAD_run_once(&*inner_once, count_call);
}

using ThreadsTest = OpenerTest;

TEST_F(ThreadsTest, RunOnceRunsTheFunctionOnce) {
  EXPECT_EQ(CRYPTO_THREAD_run_once(&*test_once, count_call), 1);
  EXPECT_EQ(CRYPTO_THREAD_run_once(&*test_once, count_call), 1);
  EXPECT_EQ(*once_calls, 1);
  EXPECT_EQ(*test_once, 1u);
}

TEST_F(ThreadsTest, RunOnceOnAWordAlreadySetCallsNothing) {
  *test_once = 1;
  EXPECT_EQ(CRYPTO_THREAD_run_once(&*test_once, count_call), 1);
  EXPECT_EQ(*once_calls, 0);
}

TEST_F(ThreadsTest, GuardedFunctionMayUseAnotherGuard) {
  CRYPTO_THREAD_run_once(&*test_once, nested_once);
  EXPECT_EQ(*once_calls, 2);
  EXPECT_EQ(*inner_once, 1u);
}

std::atomic<bool> slow_function_done{false};
void slow_function() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  slow_function_done = true;
}

// A task that reaches the guard while another runs the function waits for
// the function to finish.
TEST_F(ThreadsTest, ConcurrentRunOnceWaitsForTheRunningFunction) {
  slow_function_done = false;
  std::atomic<bool> saw_done_after_return{false};
  std::thread first([this] {
    frame::opener_data_scope scope(opener().base());
    CRYPTO_THREAD_run_once(&*test_once, slow_function);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  CRYPTO_THREAD_run_once(&*test_once, count_call);
  saw_done_after_return = slow_function_done.load();
  first.join();
  EXPECT_TRUE(saw_done_after_return);
  EXPECT_EQ(*once_calls, 0);
}

TEST_F(ThreadsTest, RunOnceWordsArePerOpener) {
  CRYPTO_THREAD_run_once(&*test_once, count_call);
  other_opener().run_in_task([] {
    EXPECT_EQ(*test_once, 0u);
    CRYPTO_THREAD_run_once(&*test_once, count_call);
    EXPECT_EQ(*once_calls, 1);
  });
  EXPECT_EQ(*once_calls, 1);
}

TEST_F(ThreadsTest, ThreadLocalValuesAreKeyedByTask) {
  ASSERT_EQ(CRYPTO_THREAD_init_local(&*test_key, nullptr), 1);
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &mine), 1);
  // The second task stays alive while the third looks, so that the third
  // is a different task.
  std::atomic<bool> second_set{false};
  std::atomic<bool> third_done{false};
  std::thread second([&] {
    frame::opener_data_scope scope(opener().base());
    EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), nullptr);
    EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &theirs), 1);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), &theirs);
    second_set = true;
    while (!third_done) std::this_thread::yield();
  });
  while (!second_set) std::this_thread::yield();
  opener().run_in_task([&] { EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), nullptr); });
  third_done = true;
  second.join();
  EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), &mine);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &theirs), 1);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), &theirs);
  EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&*test_key), 1);
  EXPECT_EQ(*test_key, 0u);
  EXPECT_EQ(CRYPTO_THREAD_cleanup_local(&*test_key), 0);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), nullptr);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &mine), 0);
}

TEST_F(ThreadsTest, ClearingAValue) {
  ASSERT_EQ(CRYPTO_THREAD_init_local(&*test_key, nullptr), 1);
  int value = 1;
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, nullptr), 0);  // nothing to clear
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &value), 1);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, nullptr), 1);
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, nullptr), 0);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), nullptr);
  // The table went with the last value; a new value makes it again.
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &value), 1);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), &value);
  CRYPTO_THREAD_cleanup_local(&*test_key);
}

int inner_set_result = -1;
int inner_value = 0;
void* reentering_malloc(size_t size, const char*, int) {
  if (inner_set_result == -1) inner_set_result = CRYPTO_THREAD_set_local(&*test_key, &inner_value);
  return std::malloc(size);
}
void* plain_realloc(void* block, size_t size, const char*, int) { return std::realloc(block, size); }
void plain_free(void* block, const char*, int) { std::free(block); }

// An allocation hook that sets the same key while a set is allocating is
// refused; the outer set stands.
TEST_F(ThreadsTest, SetFromInsideASetOfTheSameKeyFails) {
  ASSERT_EQ(CRYPTO_set_mem_functions(reentering_malloc, plain_realloc, plain_free), 1);
  ASSERT_EQ(CRYPTO_THREAD_init_local(&*test_key, nullptr), 1);
  int outer_value = 0;
  inner_set_result = -1;
  EXPECT_EQ(CRYPTO_THREAD_set_local(&*test_key, &outer_value), 1);
  EXPECT_EQ(inner_set_result, 0);
  EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), &outer_value);
  CRYPTO_THREAD_cleanup_local(&*test_key);
}

TEST_F(ThreadsTest, ThreadLocalKeysArePerOpener) {
  ASSERT_EQ(CRYPTO_THREAD_init_local(&*test_key, nullptr), 1);
  int value = 1;
  CRYPTO_THREAD_set_local(&*test_key, &value);
  other_opener().run_in_task([] {
    EXPECT_EQ(*test_key, 0u);
    EXPECT_EQ(CRYPTO_THREAD_get_local(&*test_key), nullptr);
  });
  CRYPTO_THREAD_cleanup_local(&*test_key);
}

TEST_F(ThreadsTest, ExclusiveLockIsRecursiveAndExcludesOthers) {
  CRYPTO_RWLOCK* lock = CRYPTO_THREAD_lock_new();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(CRYPTO_THREAD_write_lock(lock), 1);
  EXPECT_EQ(CRYPTO_THREAD_write_lock(lock), 1);
  std::atomic<bool> other_got_it{false};
  std::thread other([&] {
    frame::opener_data_scope scope(opener().base());
    CRYPTO_THREAD_read_lock(lock);
    other_got_it = true;
    CRYPTO_THREAD_unlock(lock);
  });
  CRYPTO_THREAD_unlock(lock);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(other_got_it);  // one obtain is still held
  CRYPTO_THREAD_unlock(lock);
  other.join();
  EXPECT_TRUE(other_got_it);
  CRYPTO_THREAD_lock_free(lock);
  CRYPTO_THREAD_lock_free(nullptr);
}

TEST_F(ThreadsTest, ReadersShareALock) {
  CRYPTO_RWLOCK* lock = CRYPTO_THREAD_lock_new();
  CRYPTO_THREAD_read_lock(lock);
  std::atomic<bool> other_read{false};
  opener().run_in_task([&] {
    CRYPTO_THREAD_read_lock(lock);
    other_read = true;
    CRYPTO_THREAD_unlock(lock);
  });
  EXPECT_TRUE(other_read);
  CRYPTO_THREAD_unlock(lock);
  CRYPTO_THREAD_lock_free(lock);
}

TEST_F(ThreadsTest, AtomicAddStoresTheNewValue) {
  CRYPTO_RWLOCK* lock = CRYPTO_THREAD_lock_new();
  int count = 1;
  int result = 99;
  EXPECT_EQ(CRYPTO_atomic_add(&count, -1, &result, lock), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(result, 0);

  constexpr int per_task = 2000;
  std::thread a([&] {
    frame::opener_data_scope scope(opener().base());
    for (int i = 0; i < per_task; ++i) CRYPTO_atomic_add(&count, 1, &result, lock);
  });
  for (int i = 0; i < per_task; ++i) CRYPTO_atomic_add(&count, 1, &result, lock);
  a.join();
  EXPECT_EQ(count, 2 * per_task);
  CRYPTO_THREAD_lock_free(lock);
}

TEST_F(ThreadsTest, ThreadIdentifiers) {
  CRYPTO_THREAD_ID me = CRYPTO_THREAD_get_current_id();
  EXPECT_EQ(CRYPTO_THREAD_compare_id(me, CRYPTO_THREAD_get_current_id()), 1);
  CRYPTO_THREAD_ID other = 0;
  opener().run_in_task([&] { other = CRYPTO_THREAD_get_current_id(); });
  EXPECT_EQ(CRYPTO_THREAD_compare_id(me, other), 0);
  EXPECT_EQ(TOLVANE_issetugid(), 0);
}

}  // namespace
