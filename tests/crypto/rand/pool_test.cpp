/*
 * Checks the bookkeeping of the entropy pool: how its buffer grows, how credited entropy and
 * length together decide what is available, and who holds the buffer. The tests drive a pool
 * through the rand_pool calls and look at its fields directly where no call reports them. Steps
 * within a test build on one another, because they share one pool that pool_ptr frees at the end
 * of the scope. After a call that must fail with an error, expect_error checks the queue and
 * clears it, so the next check sees only its own error.
 */
#include <cstring>

#include "rand_support.h"

namespace {

using rand_test::expect_error;
using RandPoolTest = rand_test::RandTest;

struct pool_deleter {
  void operator()(RAND_POOL* p) const { rand_pool_free(p); }
};
using pool_ptr = std::unique_ptr<RAND_POOL, pool_deleter>;

TEST_F(RandPoolTest, FirstAllocationAndBounds) {
  struct {
    int secure;
    // The first allocation is 48 bytes, or 16 for a secure pool. A larger min_len raises it (64),
    // a smaller maximum cuts it (20), and a max_len of 100000 is itself cut to
    // RAND_POOL_MAX_LENGTH.
    std::size_t min_len, max_len, want_max, want_alloc;
  } cases[] = {
      {0, 0, 100000, RAND_POOL_MAX_LENGTH, 48},
      {1, 8, 100000, RAND_POOL_MAX_LENGTH, 16},
      {0, 64, 100000, RAND_POOL_MAX_LENGTH, 64},
      {0, 0, 20, 20, 20},  // never above the maximum
  };
  for (const auto& c : cases) {
    pool_ptr pool(rand_pool_new(0, c.secure, c.min_len, c.max_len));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->max_len, c.want_max);
    EXPECT_EQ(pool->alloc_len, c.want_alloc);
    EXPECT_EQ(pool->len, 0u);
  }
}

TEST_F(RandPoolTest, GrowsByDoublingUpToTheMaximum) {
  pool_ptr pool(rand_pool_new(0, 0, 0, RAND_POOL_MAX_LENGTH));
  unsigned char data[100];
  std::memset(data, 0xA5, sizeof data);
  ASSERT_TRUE(rand_pool_add(pool.get(), data, 10, 0));
  // One doubling gives 96, still too little for 100 bytes, so a second one follows.
  ASSERT_TRUE(rand_pool_grow(pool.get(), 100));
  EXPECT_EQ(pool->alloc_len, 192u);  // 48 -> 96 -> 192
  EXPECT_EQ(pool->buffer[9], 0xA5);  // the data moved along
  pool_ptr small(rand_pool_new(0, 0, 0, 100));
  ASSERT_TRUE(rand_pool_grow(small.get(), 60));
  EXPECT_EQ(small->alloc_len, 96u);
  // Doubling 96 would give 192, above this pool's maximum of 100, so the buffer stops at 100.
  // Asking for 101 below can't be met and fails.
  ASSERT_TRUE(rand_pool_grow(small.get(), 97));
  EXPECT_EQ(small->alloc_len, 100u) << "the last step takes the maximum";
  EXPECT_FALSE(rand_pool_grow(small.get(), 101));
  expect_error(RAND_F_RAND_POOL_GROW, ERR_R_INTERNAL_ERROR);
}

TEST_F(RandPoolTest, BytesNeeded) {
  pool_ptr pool(rand_pool_new(384, 0, 48, RAND_POOL_MAX_LENGTH));
  // 384 bits at a factor of 1 are 48 bytes, which also meets the minimum length. A factor of 0 is
  // refused with an error.
  EXPECT_EQ(rand_pool_bytes_needed(pool.get(), 1), 48u);
  EXPECT_EQ(rand_pool_bytes_needed(pool.get(), 0), 0u);
  expect_error(RAND_F_RAND_POOL_BYTES_NEEDED, RAND_R_ARGUMENT_OUT_OF_RANGE);
  // Too little entropy wanted still fills the pool to its minimum length.
  pool_ptr minimum(rand_pool_new(8, 0, 32, RAND_POOL_MAX_LENGTH));
  EXPECT_EQ(rand_pool_bytes_needed(minimum.get(), 1), 32u);
  // 256 bits need 32 bytes, but the pool may hold only 16. The result is 0, and the queued error
  // tells why.
  pool_ptr tight(rand_pool_new(256, 0, 0, 16));
  EXPECT_EQ(rand_pool_bytes_needed(tight.get(), 1), 0u);
  expect_error(RAND_F_RAND_POOL_BYTES_NEEDED, RAND_R_RANDOM_POOL_OVERFLOW);
}

TEST_F(RandPoolTest, FailedGrowLeavesThePoolUnusable) {
  pool_ptr pool(rand_pool_new(1024, 0, 0, RAND_POOL_MAX_LENGTH));
  // Armed only once the pool exists, since creating it allocates too. 1024 bits need 128 bytes,
  // more than the first 48, so the call below has to grow the buffer and meets the failure.
  standin_fail_allocation(1);
  EXPECT_EQ(rand_pool_bytes_needed(pool.get(), 1), 0u);
  expect_error(RAND_F_RAND_POOL_GROW, ERR_R_MALLOC_FAILURE);
  // A maximum of 0 marks the pool as unusable: even one byte is refused from here on, although the
  // first buffer had room for it.
  EXPECT_EQ(pool->max_len, 0u);
  const unsigned char byte = 1;
  EXPECT_FALSE(rand_pool_add(pool.get(), &byte, 1, 8));
  expect_error(RAND_F_RAND_POOL_ADD, RAND_R_ENTROPY_INPUT_TOO_LONG);
}

TEST_F(RandPoolTest, AddAccountsEntropyAndAvailability) {
  pool_ptr pool(rand_pool_new(64, 0, 16, RAND_POOL_MAX_LENGTH));
  unsigned char data[16] = {1, 2, 3};
  ASSERT_TRUE(rand_pool_add(pool.get(), data, 8, 64));
  EXPECT_EQ(rand_pool_entropy(pool.get()), 64u);
  EXPECT_EQ(rand_pool_entropy_needed(pool.get()), 0u);
  // Both conditions must hold before entropy is reported: the 64 bits are there, but only 8 of the
  // 16 bytes. The next add brings no entropy, yet its 8 bytes release the 64 bits.
  EXPECT_EQ(rand_pool_entropy_available(pool.get()), 0u) << "short of the minimum length";
  ASSERT_TRUE(rand_pool_add(pool.get(), data, 8, 0));
  EXPECT_EQ(rand_pool_entropy_available(pool.get()), 64u);
  EXPECT_TRUE(rand_pool_add(pool.get(), data, 0, 0));
  EXPECT_EQ(rand_pool_length(pool.get()), 16u);
  // The free space is filled through add_begin and add_end only.
  EXPECT_FALSE(rand_pool_add(pool.get(), pool->buffer + pool->len, 1, 0));
  expect_error(RAND_F_RAND_POOL_ADD, ERR_R_INTERNAL_ERROR);
}

TEST_F(RandPoolTest, AddBeginAndEnd) {
  pool_ptr pool(rand_pool_new(0, 0, 0, 64));
  // A request for 0 bytes gives null without an error, so null alone does not mean failure.
  EXPECT_EQ(rand_pool_add_begin(pool.get(), 0), nullptr);
  rand_test::expect_no_error();
  // 60 bytes exceed the first allocation of 48, so this call also grows the buffer. The bytes
  // count only once add_end commits them, here with 60 * 8 = 480 bits.
  unsigned char* room = rand_pool_add_begin(pool.get(), 60);
  ASSERT_NE(room, nullptr);
  std::memset(room, 7, 60);
  EXPECT_TRUE(rand_pool_add_end(pool.get(), 60, 480));
  EXPECT_EQ(rand_pool_entropy(pool.get()), 480u);
  // 4 of the 64 bytes are left, so 5 are refused by add_begin and add_end alike.
  EXPECT_EQ(rand_pool_add_begin(pool.get(), 5), nullptr);
  expect_error(RAND_F_RAND_POOL_ADD_BEGIN, RAND_R_RANDOM_POOL_OVERFLOW);
  EXPECT_FALSE(rand_pool_add_end(pool.get(), 5, 0));
  expect_error(RAND_F_RAND_POOL_ADD_END, RAND_R_RANDOM_POOL_OVERFLOW);
}

TEST_F(RandPoolTest, AttachedPoolKeepsTheCallersBuffer) {
  unsigned char caller[32];
  std::memset(caller, 0x3C, sizeof caller);
  pool_ptr pool(rand_pool_attach(caller, sizeof caller, 256));
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(rand_pool_buffer(pool.get()), caller);
  // An attached buffer counts as filled from the start, with the entropy the caller states, which
  // is why the add below finds no room.
  EXPECT_EQ(rand_pool_entropy_available(pool.get()), 256u);
  const unsigned char byte = 0;
  EXPECT_FALSE(rand_pool_add(pool.get(), &byte, 1, 0));
  expect_error(RAND_F_RAND_POOL_ADD, RAND_R_ENTROPY_INPUT_TOO_LONG);
  // Freed by hand, so that the caller's bytes can be checked after the pool is gone.
  pool.reset();
  EXPECT_EQ(caller[31], 0x3C) << "freeing the pool leaves the buffer alone";
}

TEST_F(RandPoolTest, DetachAndReattachWipe) {
  pool_ptr pool(rand_pool_new(0, 0, 0, 64));
  const unsigned char data[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(rand_pool_add(pool.get(), data, sizeof data, 0));
  // Detaching hands the buffer out with its bytes intact and leaves the pool with none.
  // Reattaching gives the same pointer back to the pool, so the later reads through out are valid
  // only while the pool lives.
  unsigned char* out = rand_pool_detach(pool.get());
  EXPECT_EQ(rand_pool_buffer(pool.get()), nullptr);
  EXPECT_EQ(out[11], 9);
  rand_pool_reattach(pool.get(), out);
  EXPECT_EQ(rand_pool_length(pool.get()), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[11], 0);
}

}  // namespace
