/*
 * Blocks a task until its socket is ready, its deadline passes or a break arrives, by polling the
 * socket and the break descriptor together. A Deadline is fixed once, at the start of a call, and
 * wait_ready asks it for the remaining time.
 */
#include "platform/socket_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/socket_tasks.h"

namespace standin {

Deadline::Deadline(TimeVal timeout) {
  if (timeout.tv_sec != 0 || timeout.tv_usec != 0) {
    at_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeout.tv_sec) +
          std::chrono::microseconds(timeout.tv_usec);
  }
}

std::optional<std::chrono::nanoseconds> Deadline::left() const {
  if (!at_) {
    return std::nullopt;
  }
  // Clamped because ppoll rejects a negative timeout; 0 makes it look once and return.
  return std::max(std::chrono::nanoseconds(0), *at_ - std::chrono::steady_clock::now());
}

int wait_ready(const HostSocket& socket, short events, const Deadline& deadline) {
  if (socket.non_blocking) {
    return EWOULDBLOCK;
  }
  int break_fd = interrupting_break();  // -1: poll passes over it
  pollfd watched[2] = {{socket.fd, events, 0}, {break_fd, POLLIN, 0}};
  for (;;) {
    // Worked out anew in each round, so host signals cannot stretch the wait.
    std::optional<std::chrono::nanoseconds> left = deadline.left();
    timespec limit{};
    if (left) {
      limit.tv_sec = static_cast<time_t>(left->count() / 1'000'000'000);
      limit.tv_nsec = static_cast<long>(left->count() % 1'000'000'000);
    }
    int ready = ppoll(watched, 2, left ? &limit : nullptr, nullptr);
    if (ready < 0 && errno == EINTR) {
      continue;  // a host signal, not a break of the task
    }
    if (ready < 0) {
      return errno;
    }
    if (ready == 0) {
      return EWOULDBLOCK;
    }
    // Looked at before the socket: when both are ready, the break wins.
    if ((watched[1].revents & POLLIN) != 0) {
      take_break(break_fd);
      return EINTR;
    }
    if (watched[0].revents != 0) {
      return 0;
    }
  }
}

}  // namespace standin
