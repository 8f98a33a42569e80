#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pool_blocks.h"

#include "platform_test.h"

namespace {

class Memory : public PlatformTest {
 protected:
  // The sizes in the tests are picked around this threshold of 4096 and this puddle size of 8192,
  // so a change here calls for a look at them. The caller checks for null and frees the pool with
  // FreeSysObject.
  APTR new_pool() {
    const TagItem tags[] = {{ASOPOOL_MFlags, MEMF_PRIVATE},
                            {ASOPOOL_Puddle, 8192},
                            {ASOPOOL_Threshold, 4096},
                            {ASOPOOL_Name, reinterpret_cast<std::uintptr_t>("test")},
                            {TAG_DONE, 0}};
    return exec->AllocSysObjectTags(exec, ASOT_MEMPOOL, tags);
  }
};

// Holds the block to the strictest alignment of the scalar types, whatever its size. A null
// pointer would pass as well, so callers check for null first.
bool aligned_for_any_type(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

TEST_F(Memory, FreeingAPoolFreesTheBlocksStillInIt) {
  APTR pool = new_pool();
  ASSERT_NE(pool, nullptr);
  APTR blocks[3];
  for (uint32 i = 0; i < 3; ++i) {
    // The sizes are 10, 11 and 12 bytes, so the middle block has to be freed below with exactly
    // 11.
    blocks[i] = exec->AllocPooled(exec, pool, 10 + i);
    ASSERT_NE(blocks[i], nullptr);
    EXPECT_TRUE(aligned_for_any_type(blocks[i]));
    std::memset(blocks[i], 0xEE, 10 + i);
  }
  exec->FreePooled(exec, pool, blocks[1], 11);
  StandinCounts held = standin_counts();
  EXPECT_EQ(held.pools, at_start().pools + 1);
#ifdef QZ_POOL_BLOCKS_OF_THEIR_OWN
  // One pool and three blocks make four, less the block just freed: three.
  EXPECT_EQ(held.allocations, at_start().allocations + 3) << "the pool and two blocks";
#else
  // The three small blocks share one puddle, and freeing one of them does not give the puddle
  // back.
  EXPECT_EQ(held.allocations, at_start().allocations + 2) << "the pool and one puddle";
#endif
  // Blocks 0 and 2 are still taken here; that they go with the pool is what the comparison of
  // counts in TearDown shows.
  exec->FreeSysObject(exec, ASOT_MEMPOOL, pool);
}

// Blocks of sizes around the threshold and past the puddle size, taken,
// partly freed and taken again, keep their own bytes: no two overlap,
// whichever puddle or free list they came from. Freeing the pool with
// blocks still in it gives everything back.
TEST_F(Memory, PooledBlocksKeepTheirBytesThroughReuse) {
  APTR pool = new_pool();
  ASSERT_NE(pool, nullptr);
  const uint32 sizes[] = {1, 15, 16, 17, 100, 4095, 4096, 4097, 8191, 8192, 20000};
  struct Taken {
    unsigned char* block;
    uint32 size;
    unsigned char fill;
  };
  std::vector<Taken> taken;
  // A failed ASSERT returns from this lambda only, so a block that was not given is not recorded
  // and the loop around it goes on.
  auto take = [&](uint32 size) {
    auto* block = static_cast<unsigned char*>(exec->AllocPooled(exec, pool, size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_TRUE(aligned_for_any_type(block)) << size;
    // Block n is filled with n * 37 + 1 cut to a byte: block 0 gets 1, block 7 gets 260 - 256 = 4.
    // As 37 is odd, the values repeat only after 256 blocks, and 44 are taken here, so bytes from
    // any other block are noticed.
    auto fill = static_cast<unsigned char>(taken.size() * 37 + 1);
    std::memset(block, fill, size);
    taken.push_back({block, size, fill});
  };
  for (int round = 0; round < 3; ++round) {
    for (uint32 size : sizes) take(size);
  }
  // Frees 17 of the 33 blocks. A round has 11 sizes, an odd number, so the even indices fall on
  // other sizes in the next round, and each size is both freed and kept at least once.
  for (std::size_t i = 0; i < taken.size(); i += 2) {
    exec->FreePooled(exec, pool, taken[i].block, taken[i].size);
    // The entry stays with a null block: the check below skips it, and taken.size() goes on giving
    // new fills.
    taken[i].block = nullptr;
  }
  for (uint32 size : sizes) take(size);
  for (const Taken& t : taken) {
    if (t.block == nullptr) continue;
    for (uint32 i = 0; i < t.size; ++i) {
      ASSERT_EQ(t.block[i], t.fill) << "byte " << i << " of a block of " << t.size;
    }
  }
  exec->FreeSysObject(exec, ASOT_MEMPOOL, pool);
  EXPECT_EQ(standin_counts().allocations, at_start().allocations);
}

TEST_F(Memory, FreeingAPooledBlockWronglyStopsTheProgram) {
  APTR pool = new_pool();
  // The second pool is there only so that a block can be handed to a pool it did not come from.
  APTR other_pool = new_pool();
  APTR block = exec->AllocPooled(exec, pool, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_DEATH(exec->FreePooled(exec, pool, block, 25), "has 24 bytes, freed as 25");
  EXPECT_DEATH(exec->FreePooled(exec, other_pool, block, 24), "is not a block of pool");
  // A taken block stands in for the pool, so the pool argument itself has to be checked before it
  // is used.
  EXPECT_DEATH(exec->FreePooled(exec, block, block, 24), "is not a memory pool");
  // 5000 bytes lie above the pool's threshold of 4096, so the size check is tried on a large block
  // as well as a small one.
  APTR large = exec->AllocPooled(exec, pool, 5000);
  ASSERT_NE(large, nullptr);
  EXPECT_DEATH(exec->FreePooled(exec, pool, large, 24), "has 5000 bytes, freed as 24");
  // The calls that died did so in child processes, so both blocks are still taken here and are now
  // freed with their right sizes.
  exec->FreePooled(exec, pool, block, 24);
  exec->FreePooled(exec, pool, large, 5000);
  // The same arguments succeeded two calls before; now the block is no longer taken.
  EXPECT_DEATH(exec->FreePooled(exec, pool, block, 24), "is not a block of pool");
#ifdef QZ_POOL_BLOCKS_OF_THEIR_OWN
  // A large block's memory is back with the host: only the build that
  // lists every block can tell it from a block still taken.
  EXPECT_DEATH(exec->FreePooled(exec, pool, large, 5000), "is not a block of pool");
#endif
  exec->FreeSysObject(exec, ASOT_MEMPOOL, pool);
  exec->FreeSysObject(exec, ASOT_MEMPOOL, other_pool);
}

TEST_F(Memory, AllocVecTagsClearsWithTheValueAsked) {
  const TagItem tags[] = {{AVT_Type, MEMF_SHARED}, {AVT_ClearWithValue, 0xA5}, {TAG_DONE, 0}};
  // 33 is no multiple of a word size, so a fill done in whole words alone would miss the last
  // byte.
  auto block = static_cast<unsigned char*>(exec->AllocVecTags(exec, 33, tags));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(aligned_for_any_type(block));
  for (int i = 0; i < 33; ++i) {
    EXPECT_EQ(block[i], 0xA5) << "byte " << i;
  }
  exec->FreeVec(exec, block);
  int not_a_block = 0;
  EXPECT_DEATH(exec->FreeVec(exec, &not_a_block), "was not allocated by AllocVecTags");
}

TEST_F(Memory, OnlyTheNthAllocationFromNowFails) {
  // The pool is the first allocation, the memory behind the pooled block the second, the first
  // vector block the third, which fails. The fourth succeeds, so the armed failure strikes once
  // and is then spent.
  standin_fail_allocation(3);
  APTR pool = new_pool();
  APTR pooled = exec->AllocPooled(exec, pool, 8);
  APTR failing = exec->AllocVecTags(exec, 8, nullptr);
  APTR after = exec->AllocVecTags(exec, 8, nullptr);
  EXPECT_NE(pool, nullptr);
  EXPECT_NE(pooled, nullptr);
  EXPECT_EQ(failing, nullptr);
  EXPECT_NE(after, nullptr);
  exec->FreeVec(exec, after);
  exec->FreeSysObject(exec, ASOT_MEMPOOL, pool);
}

TEST_F(Memory, ASemaphoreObjectLeavesTheRoomBehindItZeroed) {
  constexpr std::size_t room = 40;
  // The size asked for covers the structure itself and 40 bytes more.
  const TagItem tags[] = {{ASOSEM_Size, sizeof(SignalSemaphore) + room}, {TAG_DONE, 0}};
  auto sem = static_cast<SignalSemaphore*>(exec->AllocSysObjectTags(exec, ASOT_SEMAPHORE, tags));
  ASSERT_NE(sem, nullptr);
  EXPECT_EQ(standin_counts().semaphores, at_start().semaphores + 1);
  // sem + 1 is the first byte past the structure, where the extra room begins.
  auto behind = reinterpret_cast<unsigned char*>(sem + 1);
  for (std::size_t i = 0; i < room; ++i) {
    EXPECT_EQ(behind[i], 0) << "byte " << i;
  }
  // No InitSemaphore comes first: the object must arrive ready for use.
  exec->ObtainSemaphore(exec, sem);
  EXPECT_EQ(sem->ss_Owner, exec->FindTask(exec, nullptr));
  exec->ReleaseSemaphore(exec, sem);
  exec->FreeSysObject(exec, ASOT_SEMAPHORE, sem);
}

}  // namespace
