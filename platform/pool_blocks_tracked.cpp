// The sanitizer build's pool blocks: one host allocation each, listed in
// the pool.
#include "platform/pool_blocks.h"

#ifdef QZ_POOL_BLOCKS_OF_THEIR_OWN

#include <new>
#include <unordered_map>

#include "platform/held.h"

namespace standin {

struct PoolBlocks {
  std::unordered_map<void*, uint32> sizes;
};

PoolBlocks* pool_blocks_create(uint32, uint32) {
  void* room = host_allocate(sizeof(PoolBlocks));
  return room == nullptr ? nullptr : new (room) PoolBlocks;
}

void pool_blocks_delete(PoolBlocks* blocks) {
  for (const auto& [block, size] : blocks->sizes) {
    host_free(block);
  }
  blocks->~PoolBlocks();
  host_free(blocks);
}

void* pool_blocks_take(PoolBlocks* blocks, uint32 size) {
  void* block = host_allocate_ungated(size);
  if (block != nullptr) {
    blocks->sizes.emplace(block, size);
  }
  return block;
}

uint32 pool_blocks_size(PoolBlocks* blocks, void* block) {
  auto found = blocks->sizes.find(block);
  if (found == blocks->sizes.end()) {
    return 0;
  }
  return found->second;
}

void pool_blocks_give_back(PoolBlocks* blocks, void* block, uint32) {
  blocks->sizes.erase(block);
  host_free(block);
}

}  // namespace standin

#endif
