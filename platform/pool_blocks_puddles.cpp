// Pool blocks carved from puddles. Every block has a header in front of it
// (its pool, its size, whether it is taken), so that freeing checks the
// caller in constant time. Small blocks are rounded up to a multiple of
// the header's size and, when freed, kept on a list per rounded size for
// the next block of that size; puddles go back to the host only with the
// pool. Blocks above the threshold are host allocations of their own,
// linked so that deleting the pool finds them.
#include "platform/pool_blocks.h"

#ifndef QZ_POOL_BLOCKS_OF_THEIR_OWN

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/held.h"

namespace standin {
namespace {

constexpr std::size_t unit = alignof(std::max_align_t);
constexpr uint32 taken_mark = 0x51A7B10C;
constexpr uint32 free_mark = 0xF2EEB10C;

struct BlockHeader {
  PoolBlocks* pool;
  uint32 size;
  uint32 mark;
};
static_assert(sizeof(BlockHeader) <= unit);

// In front of the header of a block above the threshold.
struct LargeLink {
  LargeLink* previous;
  LargeLink* next;
};
static_assert(sizeof(LargeLink) <= unit);

struct Puddle {
  Puddle* next;
};
static_assert(sizeof(Puddle) <= unit);

struct FreeBlock {
  FreeBlock* next;
};

std::size_t rounded(uint32 size) { return (std::size_t{size} + unit - 1) / unit * unit; }

BlockHeader* header_of(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<std::byte*>(block) - unit);
}

}  // namespace

struct PoolBlocks {
  uint32 puddle_size;
  uint32 threshold;
  Puddle* puddles = nullptr;
  std::byte* cursor = nullptr;  // free room of the newest puddle
  std::byte* room_end = nullptr;
  LargeLink large{nullptr, nullptr};  // list head
  FreeBlock** free_lists = nullptr;   // one per rounded size, by size / unit

  void* mark_taken(std::byte* at, uint32 size) {
    auto* header = reinterpret_cast<BlockHeader*>(at);
    *header = {this, size, taken_mark};
    return at + unit;
  }

  void* take_small(uint32 size) {
    std::size_t index = rounded(size) / unit;
    if (FreeBlock* reused = free_lists[index]) {
      free_lists[index] = reused->next;
      return mark_taken(reinterpret_cast<std::byte*>(reused) - unit, size);
    }
    std::size_t need = unit + rounded(size);
    if (cursor == nullptr || static_cast<std::size_t>(room_end - cursor) < need) {
      std::size_t puddle_bytes = unit + (need > puddle_size ? need : puddle_size);
      auto* fresh = static_cast<std::byte*>(host_allocate_ungated(puddle_bytes));
      if (fresh == nullptr) {
        return nullptr;
      }
      reinterpret_cast<Puddle*>(fresh)->next = puddles;
      puddles = reinterpret_cast<Puddle*>(fresh);
      cursor = fresh + unit;
      room_end = fresh + puddle_bytes;
    }
    std::byte* at = cursor;
    cursor += need;
    return mark_taken(at, size);
  }

  void* take_large(uint32 size) {
    auto* room = static_cast<std::byte*>(host_allocate_ungated(2 * unit + std::size_t{size}));
    if (room == nullptr) {
      return nullptr;
    }
    auto* link = reinterpret_cast<LargeLink*>(room);
    *link = {&large, large.next};
    if (large.next != nullptr) {
      large.next->previous = link;
    }
    large.next = link;
    return mark_taken(room + unit, size);
  }
};

PoolBlocks* pool_blocks_create(uint32 puddle_size, uint32 threshold) {
  if (threshold > puddle_size) {
    threshold = puddle_size;
  }
  std::size_t lists = rounded(threshold) / unit + 1;
  void* room = host_allocate(sizeof(PoolBlocks) + lists * sizeof(FreeBlock*));
  if (room == nullptr) {
    return nullptr;
  }
  auto* blocks = new (room) PoolBlocks{puddle_size, threshold};
  blocks->free_lists = reinterpret_cast<FreeBlock**>(static_cast<std::byte*>(room) + sizeof(PoolBlocks));
  for (std::size_t i = 0; i < lists; ++i) {
    blocks->free_lists[i] = nullptr;
  }
  return blocks;
}

void pool_blocks_delete(PoolBlocks* blocks) {
  for (Puddle* puddle = blocks->puddles; puddle != nullptr;) {
    Puddle* next = puddle->next;
    host_free(puddle);
    puddle = next;
  }
  for (LargeLink* link = blocks->large.next; link != nullptr;) {
    LargeLink* next = link->next;
    host_free(link);
    link = next;
  }
  blocks->~PoolBlocks();
  host_free(blocks);
}

void* pool_blocks_take(PoolBlocks* blocks, uint32 size) {
  return size <= blocks->threshold ? blocks->take_small(size) : blocks->take_large(size);
}

uint32 pool_blocks_size(PoolBlocks* blocks, void* block) {
  const BlockHeader* header = header_of(block);
  if (header->pool != blocks || header->mark != taken_mark) {
    return 0;
  }
  return header->size;
}

void pool_blocks_give_back(PoolBlocks* blocks, void* block, uint32 size) {
  BlockHeader* header = header_of(block);
  header->mark = free_mark;
  if (size > blocks->threshold) {
    auto* link = reinterpret_cast<LargeLink*>(reinterpret_cast<std::byte*>(header) - unit);
    link->previous->next = link->next;
    if (link->next != nullptr) {
      link->next->previous = link->previous;
    }
    host_free(link);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  std::size_t index = rounded(size) / unit;
  freed->next = blocks->free_lists[index];
  blocks->free_lists[index] = freed;
}

}  // namespace standin

#endif
