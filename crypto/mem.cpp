#include <atomic>
#include <cstring>

#include "frame/callback.h"
#include "frame/opener_data.h"
#include "frame/runtime_memory.h"
#include "tolvane/crypto.h"

namespace {

// A hook counts as the default when it is NULL or the entry point itself.
OPENER_GLOBAL(CRYPTO_malloc_fn, malloc_hook, CRYPTO_malloc);
OPENER_GLOBAL(CRYPTO_realloc_fn, realloc_hook, CRYPTO_realloc);
OPENER_GLOBAL(CRYPTO_free_fn, free_hook, CRYPTO_free);
// Closed by the first block the default allocator is asked for, in any
// task, while the set-up calls may read it in others: an atomic word.
OPENER_GLOBAL(int, allow_customize, 1);
OPENER_GLOBAL(int, mem_debug_flag, 0);

bool customizing_allowed() {
  return std::atomic_ref<int>(*allow_customize).load(std::memory_order_relaxed) != 0;
}

bool is_default(CRYPTO_malloc_fn hook) { return hook == nullptr || hook == CRYPTO_malloc; }
bool is_default(CRYPTO_realloc_fn hook) { return hook == nullptr || hook == CRYPTO_realloc; }
bool is_default(CRYPTO_free_fn hook) { return hook == nullptr || hook == CRYPTO_free; }

}  // namespace

extern "C" void* CRYPTO_malloc(size_t size, const char* file, int line) {
  CRYPTO_malloc_fn hook = *malloc_hook;
  if (!is_default(hook)) return frame::invoke_callback(hook, size, file, line);
  if (size == 0) return nullptr;
  if (customizing_allowed()) std::atomic_ref<int>(*allow_customize).store(0, std::memory_order_relaxed);
  return frame::runtime_malloc(size);
}

extern "C" void* CRYPTO_zalloc(size_t size, const char* file, int line) {
  void* block = CRYPTO_malloc(size, file, line);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

extern "C" void* CRYPTO_realloc(void* block, size_t size, const char* file, int line) {
  CRYPTO_realloc_fn hook = *realloc_hook;
  if (!is_default(hook)) return frame::invoke_callback(hook, block, size, file, line);
  if (block == nullptr) return CRYPTO_malloc(size, file, line);
  if (size == 0) {
    CRYPTO_free(block, file, line);
    return nullptr;
  }
  return frame::runtime_realloc(block, size);
}

extern "C" void CRYPTO_free(void* block, const char* file, int line) {
  CRYPTO_free_fn hook = *free_hook;
  if (!is_default(hook)) {
    frame::invoke_callback(hook, block, file, line);
    return;
  }
  frame::runtime_free(block);
}

extern "C" void* CRYPTO_clear_realloc(void* block, size_t old_size, size_t new_size,
                                      const char* file, int line) {
  if (block == nullptr) return CRYPTO_malloc(new_size, file, line);
  if (new_size == 0) {
    CRYPTO_clear_free(block, old_size, file, line);
    return nullptr;
  }
  // Shrinking keeps the block: only the dropped tail is wiped.
  if (new_size < old_size) {
    TOLVANE_cleanse(static_cast<unsigned char*>(block) + new_size, old_size - new_size);
    return block;
  }
  // Growing moves to a new block so that no copy is left behind unwiped.
  void* moved = CRYPTO_malloc(new_size, file, line);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_size);
  CRYPTO_clear_free(block, old_size, file, line);
  return moved;
}

extern "C" void CRYPTO_clear_free(void* block, size_t size, const char* file, int line) {
  if (block == nullptr) return;
  if (size != 0) TOLVANE_cleanse(block, size);
  CRYPTO_free(block, file, line);
}

extern "C" int CRYPTO_set_mem_functions(CRYPTO_malloc_fn m, CRYPTO_realloc_fn r,
                                        CRYPTO_free_fn f) {
  if (!customizing_allowed()) return 0;
  if (m != nullptr) *malloc_hook = m;
  if (r != nullptr) *realloc_hook = r;
  if (f != nullptr) *free_hook = f;
  return 1;
}

extern "C" void CRYPTO_get_mem_functions(CRYPTO_malloc_fn* m, CRYPTO_realloc_fn* r,
                                         CRYPTO_free_fn* f) {
  if (m != nullptr) *m = *malloc_hook;
  if (r != nullptr) *r = *realloc_hook;
  if (f != nullptr) *f = *free_hook;
}

// Kept for the interface only: there is no memory debugging.
extern "C" int CRYPTO_set_mem_debug(int flag) {
  if (!customizing_allowed()) return 0;
  *mem_debug_flag = flag;
  return 1;
}

extern "C" int CRYPTO_mem_ctrl(int) { return 0; }
