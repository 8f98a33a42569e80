/*
 * Exercises the error queue through raises whose packed code can be predicted from one number:
 * raise(n) puts an entry in and code(n) is what the getters must hand back. Entries come out
 * oldest first, and a full queue loses its oldest. The queue belongs to one task in one opener, so
 * bodies given to run_in_task start with an empty one. The closing tests swap the allocation
 * functions to watch the queue's own work: the caller's errno must survive it, and a raise made
 * during queue creation must not recurse.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "crypto/err/err_local.h"
#include "frame/arglist_operations.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using ErrQueueTest = qz_test::OpenerTest;

// n serves as function and reason alike, and must stay within 12 bits for different numbers to
// give different codes. With library 15, code(3) is 0x0F003003.
unsigned long code(int n) { return ERR_PACK(ERR_LIB_CRYPTO, n, n); }
void raise(int n) { ERR_put_error(ERR_LIB_CRYPTO, n, n, "crypto/test", n); }

TEST_F(ErrQueueTest, TheSixteenthRaiseDropsTheOldest) {
  for (int n = 1; n <= 16; ++n) raise(n);
  for (int n = 2; n <= 16; ++n) EXPECT_EQ(ERR_get_error(), code(n));
  EXPECT_EQ(ERR_get_error(), 0u);
}

// Random raises and gets against a queue that keeps the newest 15.
TEST_F(ErrQueueTest, TheRingBehavesAsABoundedQueue) {
  std::deque<unsigned long> model;
  // A fixed seed makes the run repeatable. Two of three draws raise, so the queue tends to stay
  // full and the dropping of old entries is tried often.
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    int n = static_cast<int>(random() % 4000) + 1;
    switch (random() % 3) {
      case 0:
      case 1:
        raise(n);
        model.push_back(code(n));
        if (model.size() > 15) model.pop_front();
        break;
      default:
        EXPECT_EQ(ERR_peek_last_error(), model.empty() ? 0 : model.back());
        EXPECT_EQ(ERR_get_error(), model.empty() ? 0 : model.front());
        if (!model.empty()) model.pop_front();
    }
  }
}

TEST_F(ErrQueueTest, OldestAndNewest) {
  raise(1);
  raise(2);
  EXPECT_EQ(ERR_peek_last_error(), code(2));
  EXPECT_EQ(ERR_peek_error(), code(1));
  EXPECT_EQ(ERR_get_error(), code(1));
  EXPECT_EQ(ERR_get_error(), code(2));
}

TEST_F(ErrQueueTest, EmptyQueueLeavesTheOutParametersAlone) {
  const char* file = "keep";
  int line = 77;
  const char* data = "keep";
  int flags = 5;
  EXPECT_EQ(ERR_get_error_line_data(&file, &line, &data, &flags), 0u);
  EXPECT_STREQ(file, "keep");
  EXPECT_EQ(line, 77);
  EXPECT_STREQ(data, "keep");
  EXPECT_EQ(flags, 5);
}

TEST_F(ErrQueueTest, MissingPathAndData) {
  // Without a path the line is dropped too: 12 was given, 0 is read back. Missing data reads as an
  // empty string with flags 0, so a caller gets no null pointer.
  ERR_put_error(ERR_LIB_CRYPTO, 1, 1, nullptr, 12);
  const char* file;
  int line;
  const char* data;
  int flags = 9;
  EXPECT_EQ(ERR_peek_error_line_data(&file, &line, &data, &flags), code(1));
  EXPECT_STREQ(file, "NA");
  EXPECT_EQ(line, 0);
  EXPECT_STREQ(data, "");
  EXPECT_EQ(flags, 0);
}

TEST_F(ErrQueueTest, PathNeedsTheLineAddressToo) {
  raise(3);
  const char* file = "keep";
  EXPECT_EQ(ERR_get_error_line(&file, nullptr), code(3));
  EXPECT_STREQ(file, "keep");
}

TEST_F(ErrQueueTest, PathAndLineOfTheRaise) {
  raise(4);
  const char* file;
  int line;
  EXPECT_EQ(ERR_peek_last_error_line(&file, &line), code(4));
  EXPECT_STREQ(file, "crypto/test");
  EXPECT_EQ(line, 4);
}

TEST_F(ErrQueueTest, OnlyTheLowBitsOfEachPartCount) {
  // The library keeps 8 bits and the other parts 12: 300 - 256 = 44, 0x1234 becomes 0x234 and
  // 0x5678 becomes 0x678.
  ERR_put_error(300, 0x1234, 0x5678, "t", 1);
  unsigned long c = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(c), 44);
  EXPECT_EQ(ERR_GET_FUNC(c), 0x234);
  EXPECT_EQ(ERR_GET_REASON(c), 0x678);
}

TEST_F(ErrQueueTest, PopToMark) {
  raise(1);
  // The mark sits on entry 1, so the pop removes 3 and 2 and stops there.
  EXPECT_EQ(ERR_set_mark(), 1);
  raise(2);
  raise(3);
  EXPECT_EQ(ERR_pop_to_mark(), 1);
  EXPECT_EQ(ERR_peek_last_error(), code(1));
  // The mark is gone: a second pop empties the queue.
  EXPECT_EQ(ERR_pop_to_mark(), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(ERR_set_mark(), 0);
}

TEST_F(ErrQueueTest, ClearLastMarkKeepsTheEntries) {
  raise(1);
  ERR_set_mark();
  raise(2);
  // Takes the mark off entry 1 but removes nothing. With no mark left, the pop below runs through
  // the whole queue.
  EXPECT_EQ(ERR_clear_last_mark(), 1);
  EXPECT_EQ(ERR_clear_last_mark(), 0);
  EXPECT_EQ(ERR_pop_to_mark(), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ErrQueueTest, ConstantTimeClearOfTheNewestEntry) {
  raise(1);
  err_clear_last_constant_time(0);
  EXPECT_EQ(ERR_peek_error(), code(1));
  err_clear_last_constant_time(1);
  EXPECT_EQ(ERR_get_error(), 0u);

  raise(1);
  raise(2);
  // A nonzero value counts as true even when it is not 1; entry 2 goes and entry 1 stays.
  err_clear_last_constant_time(-5);
  EXPECT_EQ(ERR_get_error(), code(1));
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(ErrQueueTest, AddedDataIsJoinedInFull) {
  raise(1);
  ERR_add_error_data(2, "ab", static_cast<const char*>(nullptr));
  const char* data;
  int flags;
  ERR_peek_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_STREQ(data, "ab<NULL>");
  EXPECT_EQ(flags, ERR_TXT_MALLOCED | ERR_TXT_STRING);

  std::string long_text(50, 'x');
  std::string other(45, 'y');
  // Replaces the earlier data of the same entry, which the peek left in place; all 50 + 45 + 50 =
  // 145 characters must arrive.
  ERR_add_error_data(3, long_text.c_str(), other.c_str(), long_text.c_str());
  ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(std::string(data), long_text + other + long_text);

  raise(2);
  ERR_add_error_data(0);
  ERR_get_error_line_data(nullptr, nullptr, &data, nullptr);
  EXPECT_STREQ(data, "");
}

TEST_F(ErrQueueTest, DataFromAnArrayArgumentList) {
  raise(1);
  const char* first = "left";
  const char* second = "right";
  const std::uintptr_t words[] = {reinterpret_cast<std::uintptr_t>(first),
                                  reinterpret_cast<std::uintptr_t>(second)};
  ArgListRecord args{};
  args.list.array = words;
  args.mode = ARGLIST_ARRAY;
  // The record makes the function read its strings from words, one pointer per word, instead of
  // from variable arguments; the count must match the array.
  ERR_add_error_vdata_arglist(2, &args);
  const char* data;
  ERR_get_error_line_data(nullptr, nullptr, &data, nullptr);
  EXPECT_STREQ(data, "leftright");
}

TEST_F(ErrQueueTest, DataOnAnEmptyQueueIsKeptOutOfSight) {
  char* text = static_cast<char*>(CRYPTO_malloc(8, "t", 1));
  std::strcpy(text, "hidden");
  // ERR_TXT_MALLOCED passes ownership to the queue, so text must come from CRYPTO_malloc and is
  // not freed here. Eight bytes hold the six letters and the terminator.
  ERR_set_error_data(text, ERR_TXT_MALLOCED | ERR_TXT_STRING);
  const char* data = nullptr;
  EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, nullptr), 0u);
  EXPECT_EQ(data, nullptr);
  // Released with the slot's next use.
  raise(1);
  EXPECT_EQ(ERR_get_error(), code(1));
}

TEST_F(ErrQueueTest, ClearErrorEmptiesTheQueue) {
  raise(1);
  ERR_add_error_data(1, "text");
  raise(2);
  ERR_clear_error();
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
}

TEST_F(ErrQueueTest, EachTaskHasItsOwnQueue) {
  raise(1);
  opener().run_in_task([] {
    EXPECT_EQ(ERR_peek_error(), 0u);
    raise(2);
    EXPECT_EQ(ERR_get_error(), code(2));
  });
  EXPECT_EQ(ERR_get_error(), code(1));
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(ErrQueueTest, EachOpenerHasItsOwnQueue) {
  raise(1);
  other_opener().run_in_task([] {
    EXPECT_EQ(ERR_peek_error(), 0u);
    raise(2);
  });
  EXPECT_EQ(ERR_get_error(), code(1));
  EXPECT_EQ(ERR_get_error(), 0u);
}

// Changes errno even on success, so an allocation that the queue makes without restoring it shows
// as EINTR.
void* errno_changing_malloc(size_t size, const char*, int) {
  errno = EINTR;
  return std::malloc(size);
}
void* errno_changing_realloc(void* block, size_t size, const char*, int) {
  errno = EINTR;
  return std::realloc(block, size);
}
void errno_changing_free(void* block, const char*, int) {
  errno = EINTR;
  std::free(block);
}

// The queue's own work (making the queue, loading the texts, data) must not
// change the number that a later reason is read from.
TEST_F(ErrQueueTest, QueueAccessKeepsTheErrorNumber) {
  ASSERT_EQ(CRYPTO_set_mem_functions(errno_changing_malloc, errno_changing_realloc,
                                     errno_changing_free),
            1);
  errno = ENOENT;
  raise(1);
  EXPECT_EQ(errno, ENOENT);
  ERR_add_error_data(2, "some", "text");
  EXPECT_EQ(errno, ENOENT);
  ERR_get_error();
  raise(2);
  ERR_clear_error();
  EXPECT_EQ(errno, ENOENT);
  // A new task has no queue yet, so its creation runs under the hooks as well; EACCES tells this
  // check from the outer ENOENT.
  opener().run_in_task([] {
    errno = EACCES;
    raise(3);
    EXPECT_EQ(errno, EACCES);
  });
}

bool raise_from_hook = false;
void* raising_malloc(size_t size, const char*, int) {
  if (raise_from_hook) {
    // Cleared before the raise, or allocations made by that raise would enter this branch again.
    raise_from_hook = false;
    raise(9);
  }
  return std::malloc(size);
}
void* plain_realloc(void* block, size_t size, const char*, int) { return std::realloc(block, size); }
void plain_free(void* block, const char*, int) { std::free(block); }

// An error raised while the task's queue is being made (here by an
// allocation hook) is dropped rather than recursing.
TEST_F(ErrQueueTest, RaiseDuringQueueCreationIsDropped) {
  ASSERT_EQ(CRYPTO_set_mem_functions(raising_malloc, plain_realloc, plain_free), 1);
  // Gets the library's own setup done while the flag is off, so that the hook fires for the raise
  // inside the task.
  ASSERT_EQ(TOLVANE_init_crypto(0, nullptr), 1);
  opener().run_in_task([] {
    raise_from_hook = true;
    raise(1);
    EXPECT_FALSE(raise_from_hook);
    EXPECT_EQ(ERR_get_error(), code(1));
    EXPECT_EQ(ERR_get_error(), 0u);
  });
}

}  // namespace
