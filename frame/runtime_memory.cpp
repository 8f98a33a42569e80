/*
 * Serves blocks from one pool per opener. The pool has to be told a block's size when it is freed,
 * so allocation writes the size down and freeing reads it back. Without a pool, before creation or
 * after deletion, allocation returns NULL. The semaphore is held around the pool calls alone;
 * resizing is built from allocate, copy and free and takes it once for each.
 */
#include "frame/runtime_memory.h"

#include <cstring>
#include <limits>

#include "frame/globals.h"
#include "frame/runtime_pool.h"

namespace frame {

OPENER_GLOBAL(APTR, memory_pool, nullptr);
OPENER_GLOBAL(SignalSemaphore, memory_pool_sem);

namespace {

// The block's size sits in front of it; the header keeps the block aligned
// for any type.
constexpr std::size_t header_size = alignof(std::max_align_t);
static_assert(header_size >= sizeof(uint32));

const TagItem pool_tags[] = {{ASOPOOL_MFlags, MEMF_PRIVATE},
                             {ASOPOOL_Puddle, 8192},
                             {ASOPOOL_Threshold, 4096},
                             {ASOPOOL_Name, reinterpret_cast<std::uintptr_t>("Quorza")},
                             {TAG_DONE, 0}};

uint32 stored_size(void* block) {
  uint32 size;
  std::memcpy(&size, static_cast<std::byte*>(block) - header_size, sizeof size);
  return size;
}

}  // namespace

void runtime_pool_create() {
  ExecIFace* exec = *IExec;
  exec->InitSemaphore(exec, &*memory_pool_sem);
  *memory_pool = exec->AllocSysObjectTags(exec, ASOT_MEMPOOL, pool_tags);
}

void runtime_pool_delete() {
  // Covers a failed creation and a repeated deletion; the pointer cleared below makes
  // runtime_malloc refuse from then on.
  if (*memory_pool == nullptr) return;
  ExecIFace* exec = *IExec;
  exec->FreeSysObject(exec, ASOT_MEMPOOL, *memory_pool);
  *memory_pool = nullptr;
}

bool runtime_pool_exists() { return *memory_pool != nullptr; }

void* runtime_malloc(std::size_t size) {
  // The limit keeps the sum below within 32 bits: with a 16-byte header the largest size let
  // through is 4294967279, for a total of 4294967295.
  if (*memory_pool == nullptr || size > std::numeric_limits<uint32>::max() - header_size) {
    return nullptr;
  }
  ExecIFace* exec = *IExec;
  auto total = static_cast<uint32>(size + header_size);
  exec->ObtainSemaphore(exec, &*memory_pool_sem);
  auto* raw = static_cast<std::byte*>(exec->AllocPooled(exec, *memory_pool, total));
  exec->ReleaseSemaphore(exec, &*memory_pool_sem);
  if (raw == nullptr) return nullptr;
  auto stored = static_cast<uint32>(size);
  std::memcpy(raw, &stored, sizeof stored);
  return raw + header_size;
}

void runtime_free(void* block) {
  if (block == nullptr) return;
  ExecIFace* exec = *IExec;
  // Must equal the size allocated: with a 16-byte header a request for 100 takes 116, stores 100
  // and frees 100 + 16.
  uint32 total = stored_size(block) + header_size;
  exec->ObtainSemaphore(exec, &*memory_pool_sem);
  exec->FreePooled(exec, *memory_pool, static_cast<std::byte*>(block) - header_size, total);
  exec->ReleaseSemaphore(exec, &*memory_pool_sem);
}

void* runtime_realloc(void* block, std::size_t size) {
  if (block == nullptr) return runtime_malloc(size);
  if (size == 0) {
    runtime_free(block);
    return nullptr;
  }
  void* moved = runtime_malloc(size);
  // On failure the old block is untouched and still belongs to the caller.
  if (moved == nullptr) return nullptr;
  uint32 old_size = stored_size(block);
  std::memcpy(moved, block, old_size < size ? old_size : size);
  runtime_free(block);
  return moved;
}

}  // namespace frame
