// AllocSysObjectTags and FreeSysObject for the kinds the library uses:
// semaphores, memory pools, message ports and I/O requests (the last two in
// timer_device.cpp). A pool's tags (memory type, puddle size,
// threshold, name) make no difference on the host.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/exec_calls.h"
#include "platform/held.h"
#include "platform/pools.h"
#include "platform/tag_walk.h"
#include "platform/timer_device.h"

namespace standin {
namespace {

std::mutex semaphores_lock;
std::unordered_set<void*> semaphores;

// The room behind the semaphore record is the caller's.
APTR allocate_semaphore(const TagItem* tags) {
  std::size_t size = get_tag_data(ASOSEM_Size, sizeof(SignalSemaphore), tags);
  if (size < sizeof(SignalSemaphore)) {
    size = sizeof(SignalSemaphore);
  }
  void* room = host_allocate(size);
  if (room == nullptr) {
    return nullptr;
  }
  std::memset(room, 0, size);
  exec_init_semaphore(nullptr, static_cast<SignalSemaphore*>(room));
  std::lock_guard guard(semaphores_lock);
  semaphores.insert(room);
  count_up(Held::semaphore);
  return room;
}

void free_semaphore(APTR semaphore) {
  {
    std::lock_guard guard(semaphores_lock);
    if (semaphores.erase(semaphore) == 0) {
      std::fprintf(stderr, "FreeSysObject: %p is not a semaphore\n", semaphore);
      std::abort();
    }
  }
  host_free(semaphore);
  count_down(Held::semaphore);
}

}  // namespace

APTR exec_alloc_sys_object_tags(ExecIFace*, uint32 type, const TagItem* tags) {
  switch (type) {
    case ASOT_SEMAPHORE:
      return allocate_semaphore(tags);
    case ASOT_MEMPOOL:
      return create_pool();
    case ASOT_PORT:
      return allocate_port();
    case ASOT_IOREQUEST:
      return allocate_io_request(tags);
    default:
      return nullptr;
  }
}

void exec_free_sys_object(ExecIFace*, uint32 type, APTR object) {
  if (object == nullptr) {
    return;
  }
  switch (type) {
    case ASOT_SEMAPHORE:
      free_semaphore(object);
      break;
    case ASOT_MEMPOOL:
      delete_pool(object);
      break;
    case ASOT_PORT:
      free_port(object);
      break;
    case ASOT_IOREQUEST:
      free_io_request(object);
      break;
    default:
      std::fprintf(stderr, "FreeSysObject: unknown object type %u\n", static_cast<unsigned>(type));
      std::abort();
  }
}

}  // namespace standin
