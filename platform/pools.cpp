#include "platform/pools.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/exec_calls.h"
#include "platform/failures.h"
#include "platform/held.h"
#include "platform/pool_blocks.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

// A pool is its blocks' record. Like the platform's pools, it takes no lock
// of its own: its user serialises the calls (the library through its
// semaphore).
using Pool = PoolBlocks;

std::mutex pools_lock;
std::unordered_set<Pool*> pools;
// Counts the pools deleted, so that a thread's memory of the pool it last
// found stays good only while no pool has gone.
std::atomic<std::uint32_t> pools_deleted{0};

struct FoundPool {
  Pool* pool = nullptr;
  std::uint32_t deleted = 0;
};
thread_local FoundPool last_found;

Pool* pool_or_abort(const char* call, APTR pool) {
  auto* wanted = static_cast<Pool*>(pool);
  if (wanted != nullptr && wanted == last_found.pool &&
      last_found.deleted == pools_deleted.load(std::memory_order_acquire)) {
    return wanted;
  }
  std::lock_guard guard(pools_lock);
  if (pools.find(wanted) == pools.end()) {
    std::fprintf(stderr, "%s: %p is not a memory pool\n", call, pool);
    std::abort();
  }
  last_found = {wanted, pools_deleted.load(std::memory_order_relaxed)};
  return wanted;
}

}  // namespace

APTR create_pool(const TagItem* tags) {
  auto puddle_size = static_cast<uint32>(get_tag_data(ASOPOOL_Puddle, 8192, tags));
  auto threshold = static_cast<uint32>(get_tag_data(ASOPOOL_Threshold, 4096, tags));
  Pool* pool = pool_blocks_create(puddle_size, threshold);
  if (pool == nullptr) {
    return nullptr;
  }
  std::lock_guard guard(pools_lock);
  pools.insert(pool);
  count_up(Held::pool);
  return pool;
}

void delete_pool(APTR memory_pool) {
  Pool* pool = pool_or_abort("FreeSysObject", memory_pool);
  {
    std::lock_guard guard(pools_lock);
    pools.erase(pool);
    pools_deleted.fetch_add(1, std::memory_order_release);
  }
  pool_blocks_delete(pool);
  count_down(Held::pool);
}

APTR exec_alloc_pooled(ExecIFace*, APTR memory_pool, uint32 size) {
  Pool* pool = pool_or_abort("AllocPooled", memory_pool);
  // Every block passes the failure gate once, whether or not it needs a
  // new puddle, so that a test fails the library's nth allocation alike
  // in every build.
  if (size == 0 || allocation_fails()) {
    return nullptr;
  }
  return pool_blocks_take(pool, size);
}

// A block freed with another size than it was allocated with, or not
// from this pool, is a fault of the caller: stop at once.
void exec_free_pooled(ExecIFace*, APTR memory_pool, APTR memory, uint32 size) {
  Pool* pool = pool_or_abort("FreePooled", memory_pool);
  if (memory == nullptr) {
    return;
  }
  uint32 taken = pool_blocks_size(pool, memory);
  if (taken == 0) {
    std::fprintf(stderr, "FreePooled: %p is not a block of pool %p\n", memory, memory_pool);
    std::abort();
  }
  if (taken != size) {
    std::fprintf(stderr, "FreePooled: block %p of pool %p has %u bytes, freed as %u\n", memory,
                 memory_pool, static_cast<unsigned>(taken), static_cast<unsigned>(size));
    std::abort();
  }
  pool_blocks_give_back(pool, memory, size);
}

}  // namespace standin
