// The socket library's descriptors: small numbers, the lowest free one
// first, each naming a host socket. A call holds its host socket while it
// runs, so that a descriptor closed by one task never lets another task's
// call reach a host descriptor that the host has given out again.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/socket.h"

namespace standin {

class HostSocket {
 public:
  explicit HostSocket(int fd) : fd(fd) {}
  ~HostSocket();
  HostSocket(const HostSocket&) = delete;
  HostSocket& operator=(const HostSocket&) = delete;

  TimeVal send_timeout() const;
  TimeVal receive_timeout() const;
  void set_send_timeout(TimeVal timeout);
  void set_receive_timeout(TimeVal timeout);

  // Non-blocking on the host always: waiting, with its timeouts and breaks,
  // is the library's own.
  const int fd;
  std::atomic<bool> non_blocking{false};

 private:
  mutable std::mutex timeouts_lock_;
  TimeVal send_timeout_{};
  TimeVal receive_timeout_{};
};

using SocketRef = std::shared_ptr<HostSocket>;

// A descriptor for a new host socket, which it takes over.
int32 add_socket(int host_fd);
// The socket of a descriptor, or nullptr when the number is not in use.
SocketRef find_socket(int32 descriptor);
// False when the number is not in use.
bool remove_socket(int32 descriptor);

}  // namespace standin
