// The platform source over the stand-in's timer.device and its faults.
#include "platform/timer_device.h"
#include "rand_support.h"

namespace {

using PlatformEntropyTest = rand_test::RandTest;

struct pool_deleter {
  void operator()(RAND_POOL* p) const { rand_pool_free(p); }
};
using pool_ptr = std::unique_ptr<RAND_POOL, pool_deleter>;

// With a minimum length of 0, the entropy asked for alone decides how much is gathered: at 8 bits
// per byte, 256 bits come to 32 bytes.
pool_ptr pool_wanting(std::size_t bits) {
  return pool_ptr(rand_pool_new(static_cast<int>(bits), 0, 0, RAND_POOL_MAX_LENGTH));
}

TEST_F(PlatformEntropyTest, EntropyUnitCreditsDigestBytes) {
  pool_ptr pool = pool_wanting(256);
  const auto before = standin_timer_counts();
  EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), 256u);
  EXPECT_EQ(rand_pool_length(pool.get()), 32u);  // 20 + 12 digest bytes
  // The first read gives a digest of 20 bytes, the second the 12 still short of 32. The unchanged
  // wait count shows that the jitter fallback stayed out.
  EXPECT_EQ(standin_timer_counts().entropy_reads, before.entropy_reads + 2);
  EXPECT_EQ(standin_timer_counts().waits, before.waits);
}

TEST_F(PlatformEntropyTest, FullPoolTouchesNoDevice) {
  pool_ptr pool = pool_wanting(8);
  const unsigned char byte = 1;
  // One byte credited with 8 bits already meets the request, so the acquire has nothing left to
  // gather.
  ASSERT_TRUE(rand_pool_add(pool.get(), &byte, 1, 8));
  const auto before = standin_timer_counts();
  EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), 8u);
  EXPECT_EQ(standin_timer_counts().entropy_reads, before.entropy_reads);
}

// How the fallback fills a pool when the entropy unit cannot help.
TEST_F(PlatformEntropyTest, JitterFallback) {
  struct {
    const char* fault;
    void (*arm)();
    // The length is bits / 8. In the row with one good read, that read brings 20 bytes and the
    // fallback supplies the other 12.
    std::size_t bits, want_len;
  } cases[] = {
      {"unit does not open", [] { standin_fail_timer_unit(UNIT_ENTROPY); }, 256, 32},
      {"read fails", [] { standin_fail_entropy_reads(0); }, 24, 3},
      {"read fails after one", [] { standin_fail_entropy_reads(1); }, 256, 32},
      {"reads deliver nothing", [] { standin_entropy_reads_empty(true); }, 40, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Drops the previous row's fault, so that each row runs under its own alone.
    standin_clear_failures();
    c.arm();
    pool_ptr pool = pool_wanting(c.bits);
    const auto before = standin_timer_counts();
    EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), c.bits);
    EXPECT_EQ(rand_pool_length(pool.get()), c.want_len);
    // The length alone would not tell the two sources apart; the waits show that jitter was used.
    EXPECT_GT(standin_timer_counts().waits, before.waits);
  }
}

TEST_F(PlatformEntropyTest, EmptyReadsAreBounded) {
  standin_entropy_reads_empty(true);
  pool_ptr pool = pool_wanting(40);
  const auto before = standin_timer_counts();
  EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), 40u);
  // Reads that deliver nothing bring the pool no closer to full, so they need a limit: after 8 of
  // them the fallback supplies the 5 bytes.
  EXPECT_EQ(standin_timer_counts().entropy_reads, before.entropy_reads + 8);
}

TEST_F(PlatformEntropyTest, FallbackPassesCountSixteenWaits) {
  standin_fail_timer_unit(UNIT_ENTROPY);
  pool_ptr pool = pool_wanting(256);
  const auto before = standin_timer_counts();
  rand_pool_acquire_entropy(pool.get());
  // Seven passes of 5 digest bytes (2 in the last), 16 waits each.
  EXPECT_EQ(standin_timer_counts().waits, before.waits + 7 * 16);
}

TEST_F(PlatformEntropyTest, FailedWaitKeepsEarlierPasses) {
  standin_fail_timer_unit(UNIT_ENTROPY);
  standin_fail_timer_waits(16 + 3);  // the second pass breaks off
  pool_ptr pool = pool_wanting(256);
  // The call returns the available entropy, which is all or nothing: the 40 bits of the first pass
  // are short of 256, so it reports 0 while the pool keeps them.
  EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), 0u);
  EXPECT_EQ(rand_pool_length(pool.get()), 5u);
  EXPECT_EQ(rand_pool_entropy(pool.get()), 40u);
}

TEST_F(PlatformEntropyTest, StoppedClockEndsTheFallback) {
  standin_fail_timer_unit(UNIT_ENTROPY);
  standin_stop_eclock(true);
  pool_ptr pool = pool_wanting(256);
  const auto before = standin_timer_counts();
  EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), 0u);
  EXPECT_EQ(rand_pool_length(pool.get()), 0u);
  // A clock that stands still yields no byte, so the loop needs a limit of its own and gives up
  // after 999 waits.
  EXPECT_EQ(standin_timer_counts().waits, before.waits + 999);
}

TEST_F(PlatformEntropyTest, NoTimerUnitNoEntropy) {
  // The pool has to exist before the faults are armed: with UNIT_VBLANK failing, the first
  // rand_pool_new would return null and the acquire would not be reached.
  pool_ptr pool = pool_wanting(256);
  standin_fail_timer_unit(UNIT_ENTROPY);
  standin_fail_timer_unit(UNIT_VBLANK);
  EXPECT_EQ(rand_pool_acquire_entropy(pool.get()), 0u);
  EXPECT_EQ(rand_pool_length(pool.get()), 0u);
}

TEST_F(PlatformEntropyTest, NonceAndAdditionalDataCarryNoEntropy) {
  pool_ptr pool = pool_wanting(0);
  ASSERT_TRUE(rand_pool_add_nonce_data(pool.get()));
  EXPECT_EQ(rand_pool_length(pool.get()), 16u);
  ASSERT_TRUE(rand_pool_add_additional_data(pool.get()));
  EXPECT_EQ(rand_pool_length(pool.get()), 28u);
  EXPECT_EQ(rand_pool_entropy(pool.get()), 0u);
}

TEST_F(PlatformEntropyTest, InitialisationFailsWithoutTheTimerUnit) {
  // Armed before the first random call in this opener, so that initialisation itself runs into the
  // fault.
  standin_fail_timer_unit(UNIT_VBLANK);
  EXPECT_EQ(rand_pool_new(0, 0, 0, 64), nullptr);
  EXPECT_EQ(RAND_get_rand_method(), nullptr);
}

}  // namespace
