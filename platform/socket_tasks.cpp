// A task's pending Ctrl-C break is an eventfd, readable while the break is
// pending, so that a waiting call can poll it beside its socket. The task
// or whoever signals it first makes it; it is closed when the task's thread
// ends.
#include "platform/socket_tasks.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/exec_calls.h"
#include "platform/fatal.h"
#include "platform/socket_library_calls.h"
#include "platform/socket_translation.h"
#include "platform/standin.h"
#include "platform/tag_walk.h"

namespace standin {
namespace {

std::mutex breaks_lock;
std::map<const Task*, int> break_fds;

int break_fd_locked(const Task* task) {
  auto [entry, made] = break_fds.try_emplace(task, -1);
  if (made) {
    entry->second = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (entry->second < 0) {
      fatal("socket library: no break signal for a task: %s", std::strerror(errno));
    }
  }
  return entry->second;
}

struct SocketTask {
  SocketTask() : task(exec_find_task(nullptr, nullptr)) {
    std::lock_guard guard(breaks_lock);
    break_fd = break_fd_locked(task);
  }
  ~SocketTask() {
    std::lock_guard guard(breaks_lock);
    ::close(break_fd);
    break_fds.erase(task);
  }
  SocketTask(const SocketTask&) = delete;
  SocketTask& operator=(const SocketTask&) = delete;

  const Task* const task;
  int break_fd;
  int32* error_address = nullptr;
  uint32 break_mask = SIGBREAKF_CTRL_C;
};

SocketTask& calling_task() {
  thread_local SocketTask task;
  return task;
}

}  // namespace

int32 socket_failure(int host_errno) {
  if (int32* address = calling_task().error_address) {
    *address = platform_error_number(host_errno);
  }
  return -1;
}

int interrupting_break() {
  const SocketTask& task = calling_task();
  return (task.break_mask & SIGBREAKF_CTRL_C) != 0 ? task.break_fd : -1;
}

int break_signal() { return calling_task().break_fd; }

void take_break(int break_fd) {
  eventfd_t pending;
  eventfd_read(break_fd, &pending);
}

// The tags are taken in order; the answer is 0, or the position (from 1)
// of the first tag the library does not know, where it stopped.
uint32 socket_base_tag_list(SocketIFace*, const TagItem* tags) {
  SocketTask& task = calling_task();
  uint32 position = 0;
  while (const TagItem* item = next_tag_item(&tags)) {
    ++position;
    switch (item->ti_Tag) {
      case SBTM_SETVAL_ERRNOLONGPTR:
        task.error_address = reinterpret_cast<int32*>(item->ti_Data);
        break;
      case SBTM_SETVAL_BREAKMASK:
        task.break_mask = static_cast<uint32>(item->ti_Data);
        break;
      default:
        return position;
    }
  }
  return 0;
}

}  // namespace standin

void standin_signal_break(Task* task) {
  if (task == nullptr) {
    standin::fatal("standin_signal_break: no task");
  }
  std::lock_guard guard(standin::breaks_lock);
  eventfd_write(standin::break_fd_locked(task), 1);
}
