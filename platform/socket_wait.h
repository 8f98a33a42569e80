// Waiting for a host socket on behalf of a blocking call: until the socket
// is ready, the call's timeout runs out, or a break interrupts the task.
#pragma once

#include <chrono>
#include <optional>

#include "platform/socket_descriptors.h"

namespace standin {

// When a call that started now with this timeout gives up (0/0: never).
class Deadline {
 public:
  explicit Deadline(TimeVal timeout);
  static Deadline none() { return Deadline(TimeVal{0, 0}); }
  // The time left, not below 0; nullopt without a deadline.
  std::optional<std::chrono::nanoseconds> left() const;

 private:
  std::optional<std::chrono::steady_clock::time_point> at_;
};

// 0 once the socket shows one of the poll events; otherwise the host errno
// the call fails with: EWOULDBLOCK on a non-blocking socket and when the
// deadline passes, EINTR when the task takes a break.
int wait_ready(const HostSocket& socket, short events, const Deadline& deadline);

}  // namespace standin
