// Where a memory pool keeps its blocks. The sanitizer build gives every
// block a host allocation of its own (so that the sanitizer sees each
// overrun and each leak); the other builds carve small blocks from puddles
// and keep freed ones for reuse, as the platform's pools do.
#pragma once

#include "platform/types.h"

#if defined(__SANITIZE_ADDRESS__)
#define QZ_POOL_BLOCKS_OF_THEIR_OWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_POOL_BLOCKS_OF_THEIR_OWN 1
#endif
#endif

namespace standin {

struct PoolBlocks;

// Blocks above threshold bytes are host allocations of their own; smaller
// ones come from puddles of puddle_size bytes. nullptr when the host
// allocation fails.
PoolBlocks* pool_blocks_create(uint32 puddle_size, uint32 threshold);
// Frees every block still taken.
void pool_blocks_delete(PoolBlocks* blocks);
// nullptr when the host allocation fails; size is not 0. The caller has
// passed the failure gate: the host allocations made here do not count
// towards it.
void* pool_blocks_take(PoolBlocks* blocks, uint32 size);
// The size that block was taken with, or 0 when it is not a block taken
// from these and not yet given back (no block is taken with 0 bytes).
uint32 pool_blocks_size(PoolBlocks* blocks, void* block);
void pool_blocks_give_back(PoolBlocks* blocks, void* block, uint32 size);

}  // namespace standin
