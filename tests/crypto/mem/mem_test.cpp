/*
 * Tests the CRYPTO_ allocation functions: the replaceable hooks, the rule that closes their
 * replacement, the wiping and copying helpers, and the cleanse and compare routines. MemTest gives
 * each test its own hook_log and points the global log_ at it, and the logging hooks write there
 * what they were asked. A test that wants hooks must install them before its first default
 * allocation, because such a block closes customisation for that opener. The cleanse and compare
 * tests work on plain buffers and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using qz_test::OpenerTest;

// Hooks that serve from the C run-time and record what they were asked.
struct hook_log {
  // The three malloc vectors run in parallel: entry i of each describes the same request.
  std::vector<std::size_t> malloc_sizes;
  std::vector<std::string> malloc_files;
  std::vector<int> malloc_lines;
  std::vector<void*> freed;
  // Copied just before the release, since a block cannot be read afterwards to see whether it was
  // wiped.
  std::vector<std::vector<unsigned char>> freed_contents;  // of blocks the log knows the size of
  // Address and requested size of the blocks from logging_malloc; logging_free searches it to
  // learn how many bytes to copy.
  std::vector<std::pair<void*, std::size_t>> live;
};
// The hook signatures carry no user pointer, so the hooks find the current log here. It is set
// only between SetUp and TearDown, and the hooks dereference it unchecked and without a lock.
hook_log* log_ = nullptr;

void* logging_malloc(size_t size, const char* file, int line) {
  log_->malloc_sizes.push_back(size);
  log_->malloc_files.push_back(file);
  log_->malloc_lines.push_back(line);
  // std::malloc(0) may return null, so one byte is requested to keep the result distinct from a
  // failure. The log still records the size 0 that was asked for.
  void* block = std::malloc(size == 0 ? 1 : size);
  log_->live.push_back({block, size});
  return block;
}

// Records nothing; the tests that read the log use paths that go through the malloc and free
// hooks.
void* logging_realloc(void* block, size_t size, const char*, int) { return std::realloc(block, size); }

void logging_free(void* block, const char*, int) {
  log_->freed.push_back(block);
  for (auto& [live_block, size] : log_->live) {
    // The contents must be taken before std::free below, as reading them later would be undefined.
    if (live_block == block) {
      auto* bytes = static_cast<unsigned char*>(block);
      log_->freed_contents.emplace_back(bytes, bytes + size);
    }
  }
  std::free(block);
}

class MemTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    log_ = &log;
  }
  void TearDown() override {
    // The base teardown runs while log_ is still set, so a hook called during it would still find
    // a log.
    OpenerTest::TearDown();
    log_ = nullptr;
  }
  void install_logging_hooks() {
    // Needs customisation to be open, so it has to come before any default allocation. A fatal
    // failure here returns only from this helper, not from the calling test.
    ASSERT_EQ(CRYPTO_set_mem_functions(logging_malloc, logging_realloc, logging_free), 1);
  }
  hook_log log;
};

TEST_F(MemTest, ZeroSizeWithDefaultAllocatorLeavesCustomisationOpen) {
  // The default allocator answers a zero size with null and hands out no block, so there is
  // nothing that a later release hook could receive without having allocated it.
  EXPECT_EQ(CRYPTO_malloc(0, "t", 1), nullptr);
  // Three nulls replace nothing, so this call serves as a probe: 1 means customisation is still
  // open, 0 that it is closed.
  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, nullptr), 1);
}

// Once a default block exists, new hooks could be asked to resize or release memory they never
// allocated. Both setters must therefore refuse, and the getter must still report the defaults.
TEST_F(MemTest, FirstDefaultBlockClosesCustomisation) {
  void* block = CRYPTO_malloc(8, "t", 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CRYPTO_set_mem_functions(logging_malloc, logging_realloc, logging_free), 0);
  EXPECT_EQ(CRYPTO_set_mem_debug(1), 0);
  CRYPTO_malloc_fn m;
  CRYPTO_realloc_fn r;
  CRYPTO_free_fn f;
  CRYPTO_get_mem_functions(&m, &r, &f);
  EXPECT_EQ(m, CRYPTO_malloc);
  EXPECT_EQ(r, CRYPTO_realloc);
  EXPECT_EQ(f, CRYPTO_free);
  CRYPTO_free(block, "t", 2);
}

// One task's allocations close customisation while another asks whether it
// is still open: the flag is read and written as an atomic word, which
// ThreadSanitizer checks; the answer ends as "closed".
TEST_F(MemTest, CustomisationFlagIsSharedBetweenTasks) {
  std::thread allocating([this] {
    // The new thread enters the fixture's opener, so that its allocations act on the same flag
    // that the main thread is asking about.
    frame::opener_data_scope scope(opener().base());
    for (int i = 0; i < 2000; ++i) CRYPTO_free(CRYPTO_malloc(16, "t", 1), "t", 2);
  });
  int last = 1;
  // Ends at the first 0. How many answers were 1 depends on scheduling and is not checked; the
  // sure result is the one read after the join.
  for (int i = 0; i < 2000 && last != 0; ++i) last = CRYPTO_set_mem_debug(0);
  allocating.join();
  EXPECT_EQ(CRYPTO_set_mem_debug(0), 0);
  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, nullptr), 0);
}

// With hooks installed, a zero size is passed on instead of being answered with null as the
// default allocator does.
TEST_F(MemTest, HooksReceiveEveryRequestWithPathAndLine) {
  install_logging_hooks();
  void* block = CRYPTO_malloc(0, "crypto/x", 42);
  EXPECT_NE(block, nullptr);  // whatever the hook returns
  ASSERT_EQ(log.malloc_sizes.size(), 1u);
  EXPECT_EQ(log.malloc_sizes[0], 0u);
  EXPECT_EQ(log.malloc_files[0], "crypto/x");
  EXPECT_EQ(log.malloc_lines[0], 42);
  CRYPTO_free(block, "crypto/x", 43);
  EXPECT_EQ(log.freed, std::vector<void*>{block});
  // Served by hooks, so still open.
  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, nullptr), 1);
}

TEST_F(MemTest, OnlyAReleaseHookKeepsTheOtherDefaults) {
  ASSERT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, logging_free), 1);
  CRYPTO_malloc_fn m;
  CRYPTO_realloc_fn r;
  CRYPTO_free_fn f;
  CRYPTO_get_mem_functions(&m, &r, &f);
  EXPECT_EQ(m, CRYPTO_malloc);
  EXPECT_EQ(r, CRYPTO_realloc);
  EXPECT_EQ(f, logging_free);
  // Null is accepted for each result; the check is simply that the call returns.
  CRYPTO_get_mem_functions(nullptr, nullptr, nullptr);
}

TEST_F(MemTest, ReallocToZeroReleasesThroughTheReleaseHook) {
  // The null keeps the default resize function, which must then hand a block resized to zero to
  // the installed release hook rather than to its own.
  ASSERT_EQ(CRYPTO_set_mem_functions(logging_malloc, nullptr, logging_free), 1);
  void* block = CRYPTO_malloc(16, "t", 1);
  EXPECT_EQ(CRYPTO_realloc(block, 0, "t", 2), nullptr);
  EXPECT_EQ(log.freed, std::vector<void*>{block});
}

TEST_F(MemTest, ClearReallocShrinksInPlaceAndWipesTheTail) {
  auto* block = static_cast<unsigned char*>(CRYPTO_malloc(16, "t", 1));
  std::memset(block, 0xAA, 16);
  auto* same = static_cast<unsigned char*>(CRYPTO_clear_realloc(block, 16, 10, "t", 2));
  EXPECT_EQ(same, block);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(same[i], 0xAA);
  // Bytes 10 to 15 may still be read because the block was not reallocated and keeps its 16 bytes.
  for (int i = 10; i < 16; ++i) EXPECT_EQ(same[i], 0);
  CRYPTO_free(same, "t", 3);
}

// Equal sizes do not count as shrinking, so the data goes to a new block, and the old one is wiped
// and then released. The log is what makes the wiped contents visible.
TEST_F(MemTest, ClearReallocToTheSameSizeMovesAndWipesTheOldBlock) {
  install_logging_hooks();
  auto* block = static_cast<unsigned char*>(CRYPTO_malloc(16, "t", 1));
  std::memset(block, 0xAA, 16);
  auto* moved = static_cast<unsigned char*>(CRYPTO_clear_realloc(block, 16, 16, "t", 2));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, block);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(moved[i], 0xAA);
  ASSERT_EQ(log.freed, std::vector<void*>{block});
  EXPECT_EQ(log.freed_contents[0], std::vector<unsigned char>(16, 0));
  CRYPTO_free(moved, "t", 3);
}

TEST_F(MemTest, ClearFreeWipesBeforeRelease) {
  install_logging_hooks();
  void* block = CRYPTO_malloc(24, "t", 1);
  std::memset(block, 0x55, 24);
  CRYPTO_clear_free(block, 24, "t", 2);
  ASSERT_EQ(log.freed_contents.size(), 1u);
  EXPECT_EQ(log.freed_contents[0], std::vector<unsigned char>(24, 0));
  // A null block must not reach the release hook, so the count of releases stays at 1.
  CRYPTO_clear_free(nullptr, 24, "t", 3);
  EXPECT_EQ(log.freed.size(), 1u);
}

TEST_F(MemTest, DefaultBlocksAreAlignedForAnyType) {
  std::vector<void*> blocks;
  for (std::size_t size : {1u, 3u, 7u, 8u, 13u, 16u, 31u, 100u, 4097u}) {
    void* block = CRYPTO_malloc(size, "t", 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
    // Tripling, for example 4097 to 12291 bytes, may move the block, so the alignment has to hold
    // again for the new address.
    block = CRYPTO_realloc(block, size * 3, "t", 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
    blocks.push_back(block);
  }
  for (void* block : blocks) CRYPTO_free(block, "t", 3);
}

TEST_F(MemTest, ZallocZeroes) {
  auto* block = static_cast<unsigned char*>(CRYPTO_zalloc(64, "t", 1));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  CRYPTO_free(block, "t", 2);
}

TEST_F(MemTest, MemdupRaisesOnlyWhenTheAllocatorFails) {
  EXPECT_EQ(CRYPTO_memdup(nullptr, 4, "t", 1), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  const char data[] = "abc";
  // A length of 0 makes the default allocator return null, which memdup takes as a failed
  // allocation. This reaches the error path without a failing hook.
  EXPECT_EQ(CRYPTO_memdup(data, 0, "t", 2), nullptr);
  const char* file;
  int line;
  unsigned long code = ERR_get_error_line(&file, &line);
  EXPECT_EQ(code, ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_MEMDUP, ERR_R_MALLOC_FAILURE));
  EXPECT_STREQ(file, "crypto/o_str");  // its own path, not the caller's

  // The length 4 takes in the terminating zero, without which the string comparison would run past
  // the copy.
  auto* copy = static_cast<char*>(CRYPTO_memdup(data, 4, "t", 3));
  EXPECT_STREQ(copy, "abc");
  CRYPTO_free(copy, "t", 4);
}

TEST_F(MemTest, StrdupAndStrndup) {
  EXPECT_EQ(CRYPTO_strdup(nullptr, "t", 1), nullptr);
  EXPECT_EQ(CRYPTO_strndup(nullptr, 3, "t", 1), nullptr);
  char* whole = CRYPTO_strdup("abcdef", "t", 1);
  char* cut = CRYPTO_strndup("abcdef", 3, "t", 2);
  // The limit of 100 is an upper bound; copying stops at the terminator after six characters.
  char* all = CRYPTO_strndup("abcdef", 100, "t", 3);
  EXPECT_STREQ(whole, "abcdef");
  EXPECT_STREQ(cut, "abc");
  EXPECT_STREQ(all, "abcdef");
  for (char* text : {whole, cut, all}) CRYPTO_free(text, "t", 4);
}

// The allocation succeeds, yet the block is not reported as secure, its secure size is 0 and
// initialisation is refused with 0.
TEST_F(MemTest, SecureHeapIsThePlainHeap) {
  void* block = CRYPTO_secure_malloc(32, "t", 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CRYPTO_secure_allocated(block), 0);
  EXPECT_EQ(CRYPTO_secure_actual_size(block), 0u);
  EXPECT_EQ(CRYPTO_secure_malloc_initialized(), 0);
  EXPECT_EQ(CRYPTO_secure_malloc_init(4096, 32), 0);
  CRYPTO_secure_clear_free(block, 32, "t", 2);
}

TEST_F(MemTest, HooksAndCustomisationArePerOpener) {
  install_logging_hooks();
  // The other opener still has the default allocator, and its first block closes customisation
  // there only: the probe gives 0 inside the task and 1 back in this one.
  other_opener().run_in_task([] {
    CRYPTO_malloc_fn m;
    CRYPTO_get_mem_functions(&m, nullptr, nullptr);
    EXPECT_EQ(m, CRYPTO_malloc);
    void* block = CRYPTO_malloc(8, "other", 1);
    CRYPTO_free(block, "other", 2);
    EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, nullptr), 0);
  });
  EXPECT_TRUE(log.malloc_sizes.empty());
  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, nullptr, nullptr), 1);
}

TEST(CleanseTest, WipesExactlyTheRangeFromAnyAlignment) {
  // The fixed alignment makes offset the true misalignment. The furthest range ends at 7 + 33 =
  // 40, so at least 24 bytes remain behind it to reveal an overrun.
  alignas(16) unsigned char buffer[64];
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length : {0u, 1u, 6u, 7u, 8u, 9u, 31u, 32u, 33u}) {
      std::memset(buffer, 0xFF, sizeof buffer);
      TOLVANE_cleanse(buffer + offset, length);
      for (std::size_t i = 0; i < sizeof buffer; ++i) {
        bool inside = i >= offset && i < offset + length;
        EXPECT_EQ(buffer[i], inside ? 0 : 0xFF) << offset << " " << length << " " << i;
      }
    }
  }
}

TEST(MemcmpTest, ConstantTimeComparisonResults) {
  unsigned char a[32];
  unsigned char b[32];
  std::memset(a, 7, sizeof a);
  std::memcpy(b, a, sizeof b);
  EXPECT_EQ(CRYPTO_memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(CRYPTO_memcmp(a, b, 0), 0);
  // Only the top bit of the last byte differs, so the result must be exactly 1 rather than the raw
  // difference, and a length of 31 must not see it.
  b[31] ^= 0x80;
  EXPECT_EQ(CRYPTO_memcmp(a, b, sizeof a), 1);
  EXPECT_EQ(CRYPTO_memcmp(a, b, 31), 0);
  b[0] ^= 1;
  EXPECT_EQ(CRYPTO_memcmp(a, b, 1), 1);
}

}  // namespace
