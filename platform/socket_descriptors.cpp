/*
 * Keeps the table that turns the library's descriptor numbers into shared host sockets, under one
 * lock for all tasks. find_socket hands out a shared reference, so remove_socket only empties the
 * slot, and the destructor closes the host descriptor once the table and the running calls have
 * let go. Each socket guards its timeouts with a lock of its own.
 */
#include "platform/socket_descriptors.h"

#include <unistd.h>

#include <vector>

#include "platform/held.h"

namespace standin {
namespace {

std::mutex descriptors_lock;
std::vector<SocketRef> descriptors;  // indexed by descriptor; nullptr: free

// The caller holds descriptors_lock. The sign is tested before the cast, which would turn -1 into
// a huge index.
bool in_use(int32 descriptor) {
  return descriptor >= 0 && static_cast<std::size_t>(descriptor) < descriptors.size() &&
         descriptors[static_cast<std::size_t>(descriptor)] != nullptr;
}

}  // namespace

HostSocket::~HostSocket() { ::close(fd); }

TimeVal HostSocket::send_timeout() const {
  std::lock_guard guard(timeouts_lock_);
  return send_timeout_;
}

TimeVal HostSocket::receive_timeout() const {
  std::lock_guard guard(timeouts_lock_);
  return receive_timeout_;
}

void HostSocket::set_send_timeout(TimeVal timeout) {
  std::lock_guard guard(timeouts_lock_);
  send_timeout_ = timeout;
}

void HostSocket::set_receive_timeout(TimeVal timeout) {
  std::lock_guard guard(timeouts_lock_);
  receive_timeout_ = timeout;
}

int32 add_socket(int host_fd) {
  auto socket = std::make_shared<HostSocket>(host_fd);
  std::lock_guard guard(descriptors_lock);
  count_up(Held::socket);
  // With 0 and 2 in use the next socket gets 1; with 0, 1 and 2 in use it gets 3.
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (descriptors[i] == nullptr) {
      descriptors[i] = std::move(socket);
      return static_cast<int32>(i);
    }
  }
  descriptors.push_back(std::move(socket));
  return static_cast<int32>(descriptors.size() - 1);
}

SocketRef find_socket(int32 descriptor) {
  std::lock_guard guard(descriptors_lock);
  return in_use(descriptor) ? descriptors[static_cast<std::size_t>(descriptor)] : nullptr;
}

bool remove_socket(int32 descriptor) {
  // Declared before the guard and so destroyed after it; the other way round, the host's close
  // could run with the table locked.
  SocketRef leaving;  // closed after the lock is given up
  std::lock_guard guard(descriptors_lock);
  if (!in_use(descriptor)) {
    return false;
  }
  leaving = std::move(descriptors[static_cast<std::size_t>(descriptor)]);
  count_down(Held::socket);
  return true;
}

}  // namespace standin
