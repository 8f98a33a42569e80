#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform_test.h"

namespace {

class Memory : public PlatformTest {
 protected:
  APTR new_pool() {
    const TagItem tags[] = {{ASOPOOL_MFlags, MEMF_PRIVATE},
                            {ASOPOOL_Puddle, 8192},
                            {ASOPOOL_Threshold, 4096},
                            {ASOPOOL_Name, reinterpret_cast<std::uintptr_t>("test")},
                            {TAG_DONE, 0}};
    return exec->AllocSysObjectTags(exec, ASOT_MEMPOOL, tags);
  }
};

bool aligned_for_any_type(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

TEST_F(Memory, FreeingAPoolFreesTheBlocksStillInIt) {
  APTR pool = new_pool();
  ASSERT_NE(pool, nullptr);
  APTR blocks[3];
  for (uint32 i = 0; i < 3; ++i) {
    blocks[i] = exec->AllocPooled(exec, pool, 10 + i);
    ASSERT_NE(blocks[i], nullptr);
    EXPECT_TRUE(aligned_for_any_type(blocks[i]));
    std::memset(blocks[i], 0xEE, 10 + i);
  }
  exec->FreePooled(exec, pool, blocks[1], 11);
  StandinCounts held = standin_counts();
  EXPECT_EQ(held.pools, at_start().pools + 1);
  EXPECT_EQ(held.allocations, at_start().allocations + 3) << "the pool and two blocks";
  exec->FreeSysObject(exec, ASOT_MEMPOOL, pool);
}

TEST_F(Memory, FreeingAPooledBlockWronglyStopsTheProgram) {
  APTR pool = new_pool();
  APTR other_pool = new_pool();
  APTR block = exec->AllocPooled(exec, pool, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_DEATH(exec->FreePooled(exec, pool, block, 25), "has 24 bytes, freed as 25");
  EXPECT_DEATH(exec->FreePooled(exec, other_pool, block, 24), "is not a block of pool");
  EXPECT_DEATH(exec->FreePooled(exec, block, block, 24), "is not a memory pool");
  exec->FreeSysObject(exec, ASOT_MEMPOOL, pool);
  exec->FreeSysObject(exec, ASOT_MEMPOOL, other_pool);
}

TEST_F(Memory, AllocVecTagsClearsWithTheValueAsked) {
  const TagItem tags[] = {{AVT_Type, MEMF_SHARED}, {AVT_ClearWithValue, 0xA5}, {TAG_DONE, 0}};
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
  const TagItem tags[] = {{ASOSEM_Size, sizeof(SignalSemaphore) + room}, {TAG_DONE, 0}};
  auto sem = static_cast<SignalSemaphore*>(exec->AllocSysObjectTags(exec, ASOT_SEMAPHORE, tags));
  ASSERT_NE(sem, nullptr);
  EXPECT_EQ(standin_counts().semaphores, at_start().semaphores + 1);
  auto behind = reinterpret_cast<unsigned char*>(sem + 1);
  for (std::size_t i = 0; i < room; ++i) {
    EXPECT_EQ(behind[i], 0) << "byte " << i;
  }
  exec->ObtainSemaphore(exec, sem);
  EXPECT_EQ(sem->ss_Owner, exec->FindTask(exec, nullptr));
  exec->ReleaseSemaphore(exec, sem);
  exec->FreeSysObject(exec, ASOT_SEMAPHORE, sem);
}

}  // namespace
