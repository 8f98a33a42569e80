/*
 * Fills an ExecIFace table with functions that run on ordinary threads, so code that calls exec
 * through the table can be tested. One mutex and one condition variable serve every semaphore, and
 * a thread's own Task marks it as owner. System objects sit in a set from allocation to release,
 * so a test can count those still held.
 */
#include "support/minimal_exec.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

namespace qz_test {

namespace {

std::mutex state_mutex;
std::condition_variable state_changed;
std::set<void*> objects;
uint32 cpu_family = 0;
uint32 cpu_vector_unit = 0;

// One per thread; its address, not its content, tells tasks apart in ss_Owner.
thread_local Task this_task{};

Task* find_task(ExecIFace*, CONST_STRPTR) { return &this_task; }

void init_semaphore(ExecIFace*, SignalSemaphore* sem) {
  sem->ss_NestCount = 0;
  sem->ss_Owner = nullptr;
  sem->ss_State.store(0);
  sem->ss_Waiters.store(0);
}

// Exclusive obtains nest for the owner; a shared obtain by the owner nests
// as well.
void obtain(ExecIFace*, SignalSemaphore* sem) {
  std::unique_lock hold(state_mutex);
  state_changed.wait(hold, [sem] {
    // ss_State counts shared holders, so exclusive access needs it at zero as well as no owner. A
    // task that holds the semaphore shared must release it first, or it waits for its own count.
    return sem->ss_Owner == &this_task || (sem->ss_Owner == nullptr && sem->ss_State.load() == 0);
  });
  sem->ss_Owner = &this_task;
  ++sem->ss_NestCount;
}

void obtain_shared(ExecIFace*, SignalSemaphore* sem) {
  std::unique_lock hold(state_mutex);
  if (sem->ss_Owner == &this_task) {
    ++sem->ss_NestCount;
    return;
  }
  state_changed.wait(hold, [sem] { return sem->ss_Owner == nullptr; });
  sem->ss_State.fetch_add(1);
}

void release(ExecIFace*, SignalSemaphore* sem) {
  std::unique_lock hold(state_mutex);
  // The owner's shared obtains went into ss_NestCount, so they are undone here too: obtain and
  // then obtain_shared give 2, and the second release clears the owner.
  if (sem->ss_Owner == &this_task) {
    if (--sem->ss_NestCount == 0) sem->ss_Owner = nullptr;
  } else {
    sem->ss_State.fetch_sub(1);
  }
  // Waiters for all semaphores and both modes share this condition, so waking just one could pick
  // a task that still cannot proceed.
  state_changed.notify_all();
}

struct pool {
  std::set<void*> blocks;
};

APTR alloc_sys_object(ExecIFace* exec, uint32 type, const TagItem* tags) {
  std::size_t size = sizeof(SignalSemaphore);
  for (const TagItem* tag = tags; tag != nullptr && tag->ti_Tag != TAG_DONE; ++tag) {
    // A larger size serves a record that begins with a SignalSemaphore; a smaller one would let
    // init_semaphore write past the block.
    if (type == ASOT_SEMAPHORE && tag->ti_Tag == ASOSEM_Size) size = tag->ti_Data;
  }
  void* object;
  if (type == ASOT_SEMAPHORE) {
    object = std::calloc(1, size);
    init_semaphore(exec, static_cast<SignalSemaphore*>(object));
  } else if (type == ASOT_MEMPOOL) {
    object = new pool;
  } else {
    return nullptr;
  }
  std::lock_guard hold(state_mutex);
  objects.insert(object);
  return object;
}

void free_sys_object(ExecIFace*, uint32 type, APTR object) {
  if (object == nullptr) return;
  {
    std::lock_guard hold(state_mutex);
    objects.erase(object);
  }
  // The type must be the one given at allocation, as it chooses between delete and free.
  if (type == ASOT_MEMPOOL) {
    auto* p = static_cast<pool*>(object);
    for (void* block : p->blocks) std::free(block);
    delete p;
  } else {
    std::free(object);
  }
}

APTR alloc_pooled(ExecIFace*, APTR pool_object, uint32 size) {
  void* block = std::malloc(size);
  if (block != nullptr) static_cast<pool*>(pool_object)->blocks.insert(block);
  return block;
}

void free_pooled(ExecIFace*, APTR pool_object, APTR memory, uint32) {
  // Taken out of the set first, or freeing the pool would free this block again.
  static_cast<pool*>(pool_object)->blocks.erase(memory);
  std::free(memory);
}

Library* open_library(ExecIFace*, CONST_STRPTR, uint32) { return nullptr; }

void get_cpu_info(ExecIFace*, const TagItem* tags) {
  for (const TagItem* tag = tags; tag->ti_Tag != TAG_DONE; ++tag) {
    auto* answer = reinterpret_cast<uint32*>(tag->ti_Data);
    if (tag->ti_Tag == GCIT_Family) *answer = cpu_family;
    if (tag->ti_Tag == GCIT_VectorUnit) *answer = cpu_vector_unit;
  }
}

ExecIFace make_exec() {
  ExecIFace exec{};
  exec.OpenLibrary = open_library;
  exec.InitSemaphore = init_semaphore;
  exec.ObtainSemaphore = obtain;
  exec.ObtainSemaphoreShared = obtain_shared;
  exec.ReleaseSemaphore = release;
  exec.AllocSysObjectTags = alloc_sys_object;
  exec.FreeSysObject = free_sys_object;
  exec.AllocPooled = alloc_pooled;
  exec.FreePooled = free_pooled;
  exec.FindTask = find_task;
  exec.GetCPUInfoTags = get_cpu_info;
  exec.IsNative = [](ExecIFace*, CONST_APTR) -> int32 { return 1; };
  return exec;
}

ExecIFace the_exec = make_exec();

}  // namespace

ExecIFace* minimal_exec() { return &the_exec; }

void minimal_exec_set_cpu(uint32 family, uint32 vector_unit) {
  cpu_family = family;
  cpu_vector_unit = vector_unit;
}

std::size_t minimal_exec_objects_held() {
  std::lock_guard hold(state_mutex);
  // A pool counts as one, however many blocks its own set holds.
  return objects.size();
}

}  // namespace qz_test
