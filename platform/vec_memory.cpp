// AllocVecTags and FreeVec. Blocks are remembered, so that freeing one that
// was not allocated (or twice) stops the program at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/exec_calls.h"
#include "platform/held.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

std::mutex vec_lock;
std::unordered_set<void*> vec_blocks;

}  // namespace

// The memory type (MEMF_SHARED or MEMF_PRIVATE) makes no difference on the host.
APTR exec_alloc_vec_tags(ExecIFace*, uint32 size, const TagItem* tags) {
  if (size == 0) {
    return nullptr;
  }
  void* block = host_allocate(size);
  if (block == nullptr) {
    return nullptr;
  }
  if (const TagItem* clear = find_tag_item(AVT_ClearWithValue, tags)) {
    std::memset(block, static_cast<int>(clear->ti_Data & 0xFF), size);
  }
  std::lock_guard guard(vec_lock);
  vec_blocks.insert(block);
  return block;
}

void exec_free_vec(ExecIFace*, APTR memory) {
  if (memory == nullptr) {
    return;
  }
  {
    std::lock_guard guard(vec_lock);
    if (vec_blocks.erase(memory) == 0) {
      std::fprintf(stderr, "FreeVec: %p was not allocated by AllocVecTags\n", memory);
      std::abort();
    }
  }
  host_free(memory);
}

}  // namespace standin
