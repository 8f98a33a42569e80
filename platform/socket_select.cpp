// WaitSelect: the socket library's wait on several descriptors at once, over
// the host's poll. The calling task's Ctrl-C break is the one signal the
// stand-in delivers: asked for in the signal mask it ends the wait with the
// signal reported; otherwise, let through by the task's break mask, it
// interrupts the call as it interrupts every blocking call.
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/socket_descriptors.h"
#include "platform/socket_library_calls.h"
#include "platform/socket_tasks.h"
#include "platform/socket_wait.h"

namespace standin {
namespace {

bool in_set(const FdSet* set, int32 descriptor) {
  return set != nullptr && ((set->fds_bits[descriptor / 32] >> (descriptor % 32)) & 1u) != 0;
}

void add_to_set(FdSet* set, int32 descriptor) {
  set->fds_bits[descriptor / 32] |= 1u << (descriptor % 32);
}

void empty_set(FdSet* set) {
  if (set != nullptr) {
    std::memset(set, 0, sizeof *set);
  }
}

struct WatchedSocket {
  int32 descriptor;
  SocketRef socket;  // held while the call waits on it
};

// The poll limit: none for a null timeout, at once for a zero one.
std::optional<timespec> poll_limit(const TimeVal* timeout, const Deadline& deadline) {
  if (timeout == nullptr) {
    return std::nullopt;
  }
  timespec limit{};
  if (std::optional<std::chrono::nanoseconds> left = deadline.left()) {
    limit.tv_sec = static_cast<time_t>(left->count() / 1'000'000'000);
    limit.tv_nsec = static_cast<long>(left->count() % 1'000'000'000);
  }
  return limit;
}

}  // namespace

int32 socket_wait_select(SocketIFace*, int32 nfds, FdSet* read, FdSet* write, FdSet* except,
                         TimeVal* timeout, uint32* signals) {
  if (nfds < 0 || nfds > FD_SETSIZE_PLATFORM ||
      (timeout != nullptr && timeout->tv_usec >= 1'000'000)) {
    return socket_failure(EINVAL);
  }
  std::vector<WatchedSocket> watched;
  std::vector<pollfd> polled;
  for (int32 descriptor = 0; descriptor < nfds; ++descriptor) {
    short events = (in_set(read, descriptor) ? POLLIN : 0) |
                   (in_set(write, descriptor) ? POLLOUT : 0) |
                   (in_set(except, descriptor) ? POLLPRI : 0);
    if (events == 0) {
      continue;
    }
    SocketRef socket = find_socket(descriptor);
    if (!socket) {
      return socket_failure(EBADF);
    }
    polled.push_back({socket->fd, events, 0});
    watched.push_back({descriptor, std::move(socket)});
  }
  const bool break_asked = signals != nullptr && (*signals & SIGBREAKF_CTRL_C) != 0;
  const int break_fd = break_asked ? break_signal() : interrupting_break();
  polled.push_back({break_fd, POLLIN, 0});  // -1: poll passes over it

  const Deadline deadline(timeout != nullptr ? *timeout : TimeVal{0, 0});
  int ready;
  do {
    std::optional<timespec> limit = poll_limit(timeout, deadline);
    ready = ppoll(polled.data(), polled.size(), limit ? &*limit : nullptr, nullptr);
  } while (ready < 0 && errno == EINTR);  // a host signal, not a break of the task
  if (ready < 0) {
    return socket_failure(errno);
  }

  uint32 arrived = 0;
  if ((polled.back().revents & POLLIN) != 0) {
    take_break(break_fd);
    if (!break_asked) {
      return socket_failure(EINTR);
    }
    arrived = SIGBREAKF_CTRL_C;
  }
  empty_set(read);
  empty_set(write);
  empty_set(except);
  int32 count = 0;
  for (std::size_t i = 0; i < watched.size(); ++i) {
    const short seen = polled[i].revents;
    const int32 descriptor = watched[i].descriptor;
    const bool failed = (seen & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    if (read != nullptr && (polled[i].events & POLLIN) != 0 && ((seen & POLLIN) != 0 || failed)) {
      add_to_set(read, descriptor);
      ++count;
    }
    if (write != nullptr && (polled[i].events & POLLOUT) != 0 &&
        ((seen & POLLOUT) != 0 || failed)) {
      add_to_set(write, descriptor);
      ++count;
    }
    if (except != nullptr && (seen & POLLPRI) != 0) {
      add_to_set(except, descriptor);
      ++count;
    }
  }
  if (signals != nullptr) {
    *signals = arrived;
  }
  return count;
}

}  // namespace standin
