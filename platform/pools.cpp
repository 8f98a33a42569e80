#include "platform/pools.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "platform/exec_calls.h"
#include "platform/held.h"

namespace standin {
namespace {

struct Pool {
  std::mutex lock;
  std::unordered_map<void*, uint32> blocks;  // block -> size
};

std::mutex pools_lock;
std::unordered_set<Pool*> pools;

Pool* pool_or_abort(const char* call, APTR pool) {
  std::lock_guard guard(pools_lock);
  auto found = pools.find(static_cast<Pool*>(pool));
  if (found == pools.end()) {
    std::fprintf(stderr, "%s: %p is not a memory pool\n", call, pool);
    std::abort();
  }
  return *found;
}

}  // namespace

APTR create_pool() {
  void* room = host_allocate(sizeof(Pool));
  if (room == nullptr) {
    return nullptr;
  }
  auto pool = new (room) Pool;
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
  }
  for (const auto& [block, size] : pool->blocks) {
    host_free(block);
  }
  pool->~Pool();
  host_free(pool);
  count_down(Held::pool);
}

APTR exec_alloc_pooled(ExecIFace*, APTR memory_pool, uint32 size) {
  Pool* pool = pool_or_abort("AllocPooled", memory_pool);
  if (size == 0) {
    return nullptr;
  }
  void* block = host_allocate(size);
  if (block == nullptr) {
    return nullptr;
  }
  std::lock_guard guard(pool->lock);
  pool->blocks.emplace(block, size);
  return block;
}

// A block freed with another size than it was allocated with, or not
// from this pool, is a fault of the caller: stop at once.
void exec_free_pooled(ExecIFace*, APTR memory_pool, APTR memory, uint32 size) {
  Pool* pool = pool_or_abort("FreePooled", memory_pool);
  if (memory == nullptr) {
    return;
  }
  {
    std::lock_guard guard(pool->lock);
    auto found = pool->blocks.find(memory);
    if (found == pool->blocks.end()) {
      std::fprintf(stderr, "FreePooled: %p is not a block of pool %p\n", memory, memory_pool);
      std::abort();
    }
    if (found->second != size) {
      std::fprintf(stderr, "FreePooled: block %p of pool %p has %u bytes, freed as %u\n", memory,
                   memory_pool, static_cast<unsigned>(found->second), static_cast<unsigned>(size));
      std::abort();
    }
    pool->blocks.erase(found);
  }
  host_free(memory);
}

}  // namespace standin
